#pragma once
// What the test command provides: a throwaway PostgreSQL on loopback and scratch folders.
#include <filesystem>
#include <string>

namespace testenv {

// libpq keyword/value text of the throwaway server's maintenance database
// ("host=127.0.0.1 port=N dbname=postgres user=postgres"), from QM_TEST_PG.
// Empty when the tests run without a server; database tests then fail loudly, not skip.
std::string pgConninfo();

// A fresh, empty folder removed with the object.
class TempDir {
public:
    explicit TempDir(const std::string& tag = "qm");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A name unique across concurrently running test processes (pid + counter + random).
std::string uniqueName(const std::string& prefix);

}  // namespace testenv
