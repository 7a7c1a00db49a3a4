#pragma once
// What the database benchmarks share: skipping PostgreSQL without a server, counts taken from
// the environment, numbered rows for INSERT ... SELECT, a fresh database with the schema, a
// document store with one folder, and document-like test files.
#include "AllRights.h"
#include "domain/documents/DocStoreServices.h"
#include "domain/documents/FolderServices.h"
#include "library/Tx11AdoConnection.h"
#include "schema/SchemaInstaller.h"
#include "support/DbFixture.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace bench {

// False (and the case skipped) for PostgreSQL when no test server is configured.
inline bool haveEngine(platform::db::Engine e, benchmark::State& state)
{
    if (e == platform::db::Engine::PostgreSQL && !std::getenv("QM_TEST_PG")) {
        state.SkipWithError("QM_TEST_PG is not set");
        return false;
    }
    return true;
}

// The whole number in the environment variable `name`, else `fallback`.
inline int countFromEnv(const char* name, int fallback)
{
    const char* n = std::getenv(name);
    return n ? std::atoi(n) : fallback;
}

// Numbers 1..n as the table n(i), to put before INSERT ... SELECT on both engines.
inline std::string numbers(int n)
{
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(n) + ") ";
}

// One T per engine, made from the engine on first use and kept for the run.
template <class T> T& onePerEngine(platform::db::Engine engine)
{
    static std::map<platform::db::Engine, std::unique_ptr<T>> made;
    auto& t = made[engine];
    if (!t)
        t = std::make_unique<T>(engine);
    return *t;
}

// A fresh database on the engine with the schema installed, and an open connection to it.
struct SchemaDb {
    testenv::TestDatabase db;
    std::unique_ptr<Tx11AdoConnection> conn;

    explicit SchemaDb(platform::db::Engine engine) : db(engine)
    {
        conn = std::make_unique<Tx11AdoConnection>(db.params());
        conn->Open();
        schema::SchemaInstaller::create(*conn);
    }
};

// A database with the schema, a storage root under a temporary folder named after `tag`, and
// one folder where the acting user may do anything.
struct Store : SchemaDb {
    testenv::TempDir dir;
    std::string lastError, root;
    TzSecUserInfo acting;
    AllRights rights;
    std::unique_ptr<TStoreContext> ctx;
    int folder = 0;

    Store(platform::db::Engine engine, const std::string& tag) : SchemaDb(engine), dir(tag)
    {
        root = (dir / "Archive").string() + "/";
        ctx.reset(new TStoreContext{*conn, lastError, acting, rights, false});
        ctx->StorageRoot = [this] { return root; };
        conn->execute("Insert Into Folders (Folder_id, Parent_id, Caption, Map, Folder_Code) "
                      "Values (1, 0, 'Archive', '', '0 . 1')");
        folder = TFolderStore(*ctx).NewFolder(1, "Bench", "", 1);
        if (folder == 0)
            throw std::runtime_error(lastError);
    }
};

// `size` bytes of words (Arabic and Latin) mixed with random runs, which compress about as
// documents do; the same seed writes the same file.
inline void writeMixed(const std::string& path, std::size_t size, unsigned seed)
{
    std::mt19937_64 rng(seed);
    static const char* words[] = {"archive ",    "folder ",    "وثيقة ",   "document ",
                                  "version\r\n", "المراسلات ", "0001234 ", "<row id=\"17\"/> "};
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    std::size_t written = 0;
    while (written < size) {
        chunk.clear();
        if (rng() % 3 == 0)
            for (int i = 0; i < 4096; ++i)
                chunk += static_cast<char>(rng());
        else
            for (int i = 0; i < 600; ++i)
                chunk += words[rng() % 8];
        std::size_t n = std::min(chunk.size(), size - written);
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        written += n;
    }
}

} // namespace bench
