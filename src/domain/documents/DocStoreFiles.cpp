/*
 * Supplies the steps the store services chain together: reading and checking a Folders row,
 * joining the storage root and a folder's storage name into a directory, testing a user's right
 * into the context, and durable file operations (exclusive synced copy, fsync of files and
 * directories, non-replacing rename, guarded removal). Two comparisons test stored content, one
 * byte for byte and one by unpacking the stored file against the original. A new file is copied
 * with copyFileSynced and its directory synced with syncDirShared before the rows naming it are
 * committed; syncDirShared keeps per-directory state in a process-wide map. Failures are raised as
 * StoreError, and noteFailure turns the active exception into LastErrorText and log lines.
 */
#include "domain/documents/DocStoreFiles.h"

#include "library/TDGCompressor.h"
#include "library/Tx11AdoConnection.h"
#include "platform/db/ErrorText.h"
#include "platform/db/QueryResult.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

namespace docstore {

namespace {

// Gives text such as open "<path>": No such file or directory; err is a parameter so callers can
// pass an errno they saved before a close.
std::string sysText(const std::string& what, const std::string& path, int err)
{
    return what + " \"" + path + "\": " + std::strerror(err);
}

std::tm localNow()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's tm, so concurrent sessions do not share the static buffer
    // that localtime uses.
    localtime_r(&t, &tm);
    return tm;
}

} // namespace

int todayInt()
{
    std::tm tm = localNow();
    // Packs the local date as YYYYMMDD; tm_year counts from 1900 and tm_mon from 0, hence the
    // +1900 and +1.
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

int nowTimeInt()
{
    std::tm tm = localNow();
    // HHMM as one integer with seconds dropped: 14:07 gives 14*100 + 7 = 1407.
    return tm.tm_hour * 100 + tm.tm_min;
}

FolderRow readFolder(TStoreContext& ctx, int folderId)
{
    auto r = ctx.Conn.query(
        "Select Folder_id, Parent_id, Map, Class_ID, Folder_Code From Folders Where Folder_id=?",
        {folderId});
    // A missing row throws instead of returning a default FolderRow, so no caller builds a path
    // from an empty map by accident.
    if (r.rowCount() == 0)
        throw StoreError(ctx.text("المجلد (" + std::to_string(folderId) + ") غير موجود",
                                  "The folder (" + std::to_string(folderId) + ") does not exist"));
    FolderRow f;
    f.id = folderId;
    // NULL or empty columns become 0 or ''; an empty map means the folder's files sit directly in
    // the root (see folderDir).
    f.parentId = r.value(0, 1).isNullOrEmpty() ? 0 : r.value(0, 1).toInt();
    f.map = r.value(0, 2).isNullOrEmpty() ? std::string() : r.value(0, 2).toString();
    f.classId = r.value(0, 3).isNullOrEmpty() ? 0 : r.value(0, 3).toInt();
    f.code = r.value(0, 4).isNullOrEmpty() ? std::string() : r.value(0, 4).toString();
    // The map becomes a path component, so a name IsFolderMapName rejects is refused before any
    // path is built from it.
    if (!f.map.empty() && !IsFolderMapName(f.map))
        throw StoreError(
            ctx.text("اسم مجلد التخزين للمجلد (" + std::to_string(folderId) + ") غير صالح",
                     "The storage name of folder (" + std::to_string(folderId) + ") is not valid"));
    return f;
}

std::string folderDir(const std::string& root, const std::string& map)
{
    // root must already end in '/', which storageRoot ensures; root R/ with map M gives R/M/, and
    // an empty map gives R/.
    return map.empty() ? root : root + map + "/";
}

std::string storageRoot(TStoreContext& ctx)
{
    std::string root = ctx.StorageRoot();
    // Backslashes become '/' so a root written with Windows separators still joins with the '/'
    // appended below.
    for (char& c : root)
        if (c == '\\')
            c = '/';
    if (root.empty())
        throw StoreError(ctx.text("مسار التخزين غير محدد", "The storage path is not set"));
    // The trailing '/' lets folderDir and the services append names by plain concatenation.
    if (root.back() != '/')
        root += '/';
    std::error_code ec;
    // The error_code overload does not throw, and an existing root is not an error.
    std::filesystem::create_directories(root, ec);
    if (ec)
        throw StoreError(ec.message() + ": " + root);
    return root;
}

bool allowDoc(TStoreContext& ctx, int userId, int folderId, int docId, TCurrencyId treatmentId,
              bool TzSecDocPreviliges::*flag)
{
    // The permissions stay in the context even on refusal, so later steps of the same service can
    // read them.
    ctx.ActingUserInfo =
        ctx.Rights.GetUserFolderDocPermissions(userId, folderId, docId, treatmentId);
    // flag is a member pointer choosing the right to test, e.g. &TzSecDocPreviliges::CanAdd.
    if (ctx.ActingUserInfo.secDoc.*flag)
        return true;
    // A refusal is a false return rather than a StoreError, so the caller returns its own failure
    // value with this text already set.
    ctx.LastErrorText =
        ctx.text("ليس لديك الصلاحية لتنفيذ هذا الامر", "You have no premission to do this task");
    return false;
}

bool allowFolder(TStoreContext& ctx, int userId, int folderId, bool TzSecFolderPreviliges::*flag)
{
    // Folder rights are asked with doc and treatment 0.
    ctx.ActingUserInfo = ctx.Rights.GetUserFolderDocPermissions(userId, folderId, 0, 0);
    if (ctx.ActingUserInfo.secFolder.*flag)
        return true;
    ctx.LastErrorText =
        ctx.text("ليس لديك الصلاحية لتنفيذ هذا الامر", "You have no premission to do this task");
    return false;
}

std::string notFoundText(int docId)
{
    return "The required document (" + std::to_string(docId) + ") not found in database!.";
}

void syncFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw StoreError(sysText("open", path, errno));
    int r = ::fsync(fd);
    // errno is saved before close, which may overwrite it.
    int err = errno;
    ::close(fd);
    if (r != 0)
        throw StoreError(sysText("sync", path, err));
}

void syncDir(const std::string& dir)
{
    // O_DIRECTORY makes open fail when dir is not a directory; an fsync of the directory makes its
    // created, renamed or removed entries durable.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw StoreError(sysText("open", dir, errno));
    int r = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (r != 0)
        throw StoreError(sysText("sync", dir, err));
}

namespace {

struct DirSyncState {
    std::mutex m;
    std::condition_variable cv;
    // Calls are numbered; done: the last one covered by a finished sync, synced: by a
    // successful one.
    std::uint64_t asked = 0, done = 0, synced = 0;
    bool running = false;
};

} // namespace

void syncDirShared(const std::string& dir)
{
    // Entries are never erased, so st stays valid after mapLock is released.
    static std::mutex mapLock;
    static std::map<std::string, std::unique_ptr<DirSyncState>> states;
    DirSyncState* st;
    {
        std::lock_guard lock(mapLock);
        auto& p = states[dir];
        if (!p)
            p = std::make_unique<DirSyncState>();
        st = p.get();
    }
    std::unique_lock lock(st->m);
    // Each call takes a ticket; only a sync that starts after the ticket was taken covers it.
    const std::uint64_t mine = ++st->asked;
    while (st->done < mine) {
        // A sync already running may have begun before this ticket, so it cannot count; wait, then
        // recheck done.
        if (st->running) {
            st->cv.wait(lock);
            continue;
        }
        st->running = true;
        const std::uint64_t upTo = st->asked; // every call so far is covered by this sync
        // The sync runs unlocked so new callers can take tickets meanwhile: tickets 4 and 5
        // arriving during a sync up to 3 are then covered together by the next sync.
        lock.unlock();
        bool ok = true;
        try {
            syncDir(dir);
        } catch (const StoreError&) {
            ok = false;
        }
        lock.lock();
        st->running = false;
        // done advances even after a failed sync so waiters leave the loop; synced records only
        // successes.
        st->done = upTo;
        if (ok)
            st->synced = std::max(st->synced, upTo);
        st->cv.notify_all();
    }
    const bool covered = st->synced >= mine;
    lock.unlock();
    // A caller whose covering sync failed syncs again on its own, so the error it throws is its
    // own.
    if (!covered)
        syncDir(dir); // the shared sync failed: this one reports why
}

void copyFileSynced(const std::string& src, const std::string& dst)
{
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw StoreError(sysText("open", src, errno));
    // O_EXCL never overwrites an existing dst, so the guard armed next only ever removes a file
    // this call created.
    int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        int err = errno;
        ::close(in);
        throw StoreError(sysText("create", dst, err));
    }
    // The guard removes dst on every throw below and is released only after fsync and close
    // succeed.
    FileGuard guard(dst);
    // In the kernel when it can (no user buffer to clear and fill); read/write otherwise.
    bool copied = false;
    for (;;) {
        // Null offsets advance both file offsets; up to 1 GiB per call, until 0 marks end of file.
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // These errors mean the kernel cannot copy between these files; they fall back only while
        // nothing has been copied, and after that any error is thrown.
        if (n < 0 && !copied &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            break; // not between these files: the plain copy below
        }
        if (n < 0) {
            int err = errno;
            ::close(in), ::close(out);
            throw StoreError(sysText("copy", src, err));
        }
        if (n == 0) {
            copied = true;
            break;
        }
        copied = true;
    }
    // The 1 MiB buffer is allocated only when the read/write fallback will run.
    std::vector<char> buf(copied ? 0 : 1 << 20);
    while (!copied) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int err = errno;
            ::close(in), ::close(out);
            throw StoreError(sysText("read", src, err));
        }
        if (n == 0)
            break;
        // write may take fewer bytes than asked, so the loop continues until the whole chunk is
        // written.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                int err = errno;
                ::close(in), ::close(out);
                throw StoreError(sysText("write", dst, err));
            }
            done += w;
        }
    }
    ::close(in);
    int r = ::fsync(out);
    int err = errno;
    // A failing close also counts as a write failure, but an fsync error already seen is the one
    // reported.
    if (::close(out) != 0 && r == 0) {
        r = -1;
        err = errno;
    }
    if (r != 0)
        throw StoreError(sysText("write", dst, err));
    guard.release();
}

void renameFile(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw StoreError(sysText("rename", from, errno));
}

void renameNoReplace(const std::string& from, const std::string& to)
{
    // RENAME_NOREPLACE makes the call fail with EEXIST instead of overwriting the target.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        throw StoreError(sysText("rename", from, errno));
}

bool sameFileContent(const std::string& a, const std::string& b)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb)
        return false;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    for (;;) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        // Both files are read in 64 KiB chunks; chunks of different lengths mean files of
        // different lengths.
        if (fa.gcount() != fb.gcount())
            return false;
        if (std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())) != 0)
            return false;
        // At the end of either file the contents are equal only when both streams ran out
        // together.
        if (fa.gcount() == 0 || !fa || !fb)
            return (!fa && !fb) || (fa.gcount() == 0 && fb.gcount() == 0);
    }
}

namespace {

// An output stream buffer that compares what is written with a file and fails at the first
// difference, so a mismatch stops the decoder early.
class CompareBuf : public std::streambuf {
public:
    explicit CompareBuf(const std::string& path) : in_(path, std::ios::binary) {}
    bool opened() const { return static_cast<bool>(in_); }
    // peek shows whether the original still has bytes; output that stops short of its end is not
    // the same.
    bool atEnd() { return in_.peek() == std::char_traits<char>::eof(); }
    bool same() const { return same_; }

protected:
    // The decoder's output arrives here in chunks, each compared with the next bytes of the file;
    // once a difference is found every write returns 0, so the ostream fails and the decoder can
    // stop early.
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if (!same_)
            return 0;
        buf_.resize(static_cast<std::size_t>(n));
        in_.read(buf_.data(), n);
        if (in_.gcount() != n || std::memcmp(buf_.data(), s, static_cast<std::size_t>(n)) != 0) {
            same_ = false;
            return 0;
        }
        return n;
    }
    int_type overflow(int_type ch) override
    {
        // overflow with eof is a flush request and succeeds; a single character goes through
        // xsputn.
        if (traits_type::eq_int_type(ch, traits_type::eof()))
            return traits_type::not_eof(ch);
        char c = traits_type::to_char_type(ch);
        return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
    }

private:
    std::ifstream in_;
    std::vector<char> buf_;
    bool same_ = true;
};

} // namespace

bool storedMatchesOriginal(const std::string& stored, const std::string& original)
{
    std::ifstream in(stored, std::ios::binary);
    CompareBuf cmp(original);
    if (!in || !cmp.opened())
        return false;
    std::ostream out(&cmp);
    try {
        TDGCompressor c;
        c.Threads = 1;
        c.DecompressStream(in, out);
    } catch (const std::exception&) {
        return false;
    }
    // All three are needed: no mismatch, no stream failure, and no bytes of the original left
    // over, since shorter output would otherwise pass.
    return cmp.same() && out.good() && cmp.atEnd();
}

FileGuard::~FileGuard()
{
    // An empty path means the guard was released or never armed.
    if (!path_.empty())
        ::unlink(path_.c_str());
}

std::string databaseKey(const Tx11AdoConnection& conn)
{
    const auto& p = conn.params();
    // The key starts with the engine's number; two paths to one SQLite file give one key through
    // weakly_canonical, falling back to the raw path when that fails.
    std::string key = std::to_string(static_cast<int>(p.engine)) + "|";
    if (p.engine == platform::db::Engine::SQLite) {
        std::error_code ec;
        auto c = std::filesystem::weakly_canonical(p.file, ec);
        return key + (ec ? p.file : c).string();
    }
    auto kw = p.server;
    // Sorting makes the key independent of the order the keywords were given in; \x1f separates
    // the pairs.
    std::sort(kw.begin(), kw.end());
    for (const auto& [k, v] : kw)
        key += k + "=" + v + "\x1f";
    return key;
}

std::size_t utf8Length(const std::string& s)
{
    std::size_t n = 0;
    // Counts bytes that are not continuation bytes (10xxxxxx), i.e. code points: "aé" is three
    // bytes and gives 2.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace docstore

void TStoreContext::noteFailure(std::string_view where)
{
    namespace db = platform::db;
    const std::string prefix = where.empty() ? std::string() : std::string(where) + ":";
    try {
        // Must be called inside a catch block: the bare throw rethrows the active exception so it
        // can be sorted by type.
        throw;
    } catch (const docstore::StoreError& e) {
        // A StoreError's text is already meant for the user; it is logged only when a place is
        // named.
        LastErrorText = e.what();
        if (!where.empty() && AppLog)
            AppLog(prefix + e.what());
    } catch (const std::exception& e) {
        LastErrorText = db::userText(e, Arabic);
        if (!AppLog)
            return;
        // Errors that are not user errors are always logged with their log text; user errors only
        // when where is given.
        if (!db::isUserError(e))
            AppLog(prefix + db::logText(e));
        else if (!where.empty())
            AppLog(prefix + e.what());
    } catch (...) {
        LastErrorText = db::unknownErrorText(Arabic);
        if (AppLog)
            AppLog(prefix + "a store service ended with an exception of unknown type");
    }
}
