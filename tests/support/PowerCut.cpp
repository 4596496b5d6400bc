/*
 * Hooks into SQLite's file calls, logs those that change a watched folder, and replays the log to
 * build the folder a power cut could leave. watch() installs the hooks once and starts a fresh
 * log. Each hooked call then runs the real operation and, if it succeeded, appends an Op, both
 * under the I/O mutex so that the log has the order of the real calls. image() replays the first
 * operations into a synced and an unsynced part per file, then uses seeded random draws to decide
 * what survives. Locks are taken in one order: the I/O mutex first, then the mutex that guards the
 * log.
 */
#include "support/PowerCut.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>

namespace gira::testing {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kSector = 512;

// Set once by watch() before the hooks are registered, so every hook may use it without a null
// check.
PowerCut* layer = nullptr;
sqlite3_vfs* realVfs = nullptr;

// SQLite hands over raw memory for this, so watchedOpen must set every field. The base member has
// to stay first, because of() casts SQLite's own pointer to this type.
struct WatchedFile {
    sqlite3_file base;
    sqlite3_file* real;  // the real file's state, in the same allocation after this one
    std::string* path;   // null when the file is not watched
    bool syncFolder;     // a new log or journal: its first sync also syncs its folder
};

WatchedFile& of(sqlite3_file* f) {
    return *reinterpret_cast<WatchedFile*>(f);
}
sqlite3_file* real(sqlite3_file* f) {
    return of(f).real;
}

std::string parentOf(const std::string& path) {
    return fs::path(path).parent_path().string();
}

// The path string is the only thing owned here; the real file's state lies in SQLite's allocation
// and is freed with it.
int watchedClose(sqlite3_file* f) {
    delete of(f).path;
    of(f).path = nullptr;
    return real(f)->pMethods->xClose(real(f));
}
int watchedRead(sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
    return real(f)->pMethods->xRead(real(f), out, n, at);
}
// Only a write that SQLite was told succeeded is logged. The bytes are copied into the Op, since
// the caller's buffer is its own again after the return.
int watchedWrite(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
    if (of(f).path == nullptr) return real(f)->pMethods->xWrite(real(f), data, n, at);
    std::lock_guard lock(layer->ioMutex());
    const int rc = real(f)->pMethods->xWrite(real(f), data, n, at);
    if (rc == SQLITE_OK) {
        layer->record({PowerCut::Kind::Write, *of(f).path, at,
                       std::string(static_cast<const char*>(data), static_cast<std::size_t>(n))});
    }
    return rc;
}
int watchedTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (of(f).path == nullptr) return real(f)->pMethods->xTruncate(real(f), size);
    std::lock_guard lock(layer->ioMutex());
    const int rc = real(f)->pMethods->xTruncate(real(f), size);
    if (rc == SQLITE_OK) layer->record({PowerCut::Kind::Truncate, *of(f).path, size, {}});
    return rc;
}
// The file's sync is logged before its folder's, so a point between the two has the content
// durable but the folder entry still in doubt. The flag is cleared after a successful sync only,
// so a failed first sync leaves the folder sync to the next one.
int watchedSync(sqlite3_file* f, int flags) {
    if (of(f).path == nullptr) return real(f)->pMethods->xSync(real(f), flags);
    std::lock_guard lock(layer->ioMutex());
    const int rc = real(f)->pMethods->xSync(real(f), flags);
    if (rc == SQLITE_OK) {
        layer->record({PowerCut::Kind::Sync, *of(f).path, 0, {}});
        if (of(f).syncFolder) {
            layer->record({PowerCut::Kind::SyncFolder, parentOf(*of(f).path), 0, {}});
            of(f).syncFolder = false;
        }
    }
    return rc;
}
int watchedFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int watchedLock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
int watchedUnlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
int watchedCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int watchedFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int watchedSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int watchedDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int watchedShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int watchedShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void watchedShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int watchedShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
// Reads through a memory map would pass the layer by: none are offered.
int watchedFetch(sqlite3_file* /*f*/, sqlite3_int64 /*at*/, int /*n*/, void** out) {
    *out = nullptr;
    return SQLITE_OK;
}
// watchedFetch hands out no pages, so there is nothing to give back.
int watchedUnfetch(sqlite3_file* /*f*/, sqlite3_int64 /*at*/, void* /*p*/) {
    return SQLITE_OK;
}

const sqlite3_io_methods watchedMethods = {3,
                                           watchedClose,
                                           watchedRead,
                                           watchedWrite,
                                           watchedTruncate,
                                           watchedSync,
                                           watchedFileSize,
                                           watchedLock,
                                           watchedUnlock,
                                           watchedCheckReservedLock,
                                           watchedFileControl,
                                           watchedSectorSize,
                                           watchedDeviceCharacteristics,
                                           watchedShmMap,
                                           watchedShmLock,
                                           watchedShmBarrier,
                                           watchedShmUnmap,
                                           watchedFetch,
                                           watchedUnfetch};

// Opens the real file in the memory right behind this struct. SQLite closes a file whose pMethods
// is set even when the open failed, so the table is set exactly when the real layer set its own. A
// file keeps the choice made here: one opened while its folder was not watched is never logged.
int watchedOpen(sqlite3_vfs* /*vfs*/, const char* name, sqlite3_file* file, int flags,
                int* outFlags) {
    auto& f = of(file);
    f.real = reinterpret_cast<sqlite3_file*>(&f + 1);
    f.real->pMethods = nullptr;
    f.path = nullptr;
    f.syncFolder = false;
    // SQLite passes a null name for temporary files, which have no path to watch.
    const bool watch = name != nullptr && layer->watched(name);
    if (!watch) {
        const int rc = realVfs->xOpen(realVfs, name, f.real, flags, outFlags);
        f.base.pMethods = f.real->pMethods != nullptr ? &watchedMethods : nullptr;
        return rc;
    }
    std::lock_guard lock(layer->ioMutex());
    struct stat st {};
    // Must be asked before the open, which may create the file. Logging Create for a file already
    // there would make image() throw away its synced content.
    const bool existed = ::stat(name, &st) == 0;
    const int rc = realVfs->xOpen(realVfs, name, f.real, flags, outFlags);
    f.base.pMethods = f.real->pMethods != nullptr ? &watchedMethods : nullptr;
    if (rc == SQLITE_OK) {
        f.path = new std::string(name);
        // The mask drops the low byte, which holds access flags such as SQLITE_OPEN_CREATE, so
        // that what is left can be compared with a file type.
        const int type = flags & 0x0FFFFF00;
        const bool create = (flags & SQLITE_OPEN_CREATE) != 0;
        f.syncFolder = create && (type == SQLITE_OPEN_WAL || type == SQLITE_OPEN_MAIN_JOURNAL ||
                                  type == SQLITE_OPEN_SUPER_JOURNAL);
        if (!existed) layer->record({PowerCut::Kind::Create, name, 0, {}});
    }
    return rc;
}

int watchedDelete(sqlite3_vfs* /*vfs*/, const char* name, int syncFolder) {
    if (!layer->watched(name)) return realVfs->xDelete(realVfs, name, syncFolder);
    std::lock_guard lock(layer->ioMutex());
    const int rc = realVfs->xDelete(realVfs, name, syncFolder);
    if (rc == SQLITE_OK) {
        layer->record({PowerCut::Kind::Remove, name, 0, {}});
        if (syncFolder != 0) layer->record({PowerCut::Kind::SyncFolder, parentOf(name), 0, {}});
    }
    return rc;
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Writing past the end fills the gap with zeros, as a file system does: 2 bytes at offset 5 of a
// 3-byte content give 7 bytes, with bytes 3 and 4 zero.
void writeAt(std::string& content, std::int64_t at, std::string_view bytes) {
    const auto end = static_cast<std::size_t>(at) + bytes.size();
    if (content.size() < end) content.resize(end, '\0');
    std::copy(bytes.begin(), bytes.end(), content.begin() + at);
}

// A truncation can also grow the content, with zeros. Other kinds change no bytes and are ignored.
void apply(std::string& content, const PowerCut::Op& op) {
    if (op.kind == PowerCut::Kind::Write) {
        writeAt(content, op.offset, op.data);
    } else if (op.kind == PowerCut::Kind::Truncate) {
        content.resize(static_cast<std::size_t>(op.offset), '\0');
    }
}

bool isSharedMemory(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, "-shm") == 0;
}

}  // namespace

// An unset or empty variable gives the built-in seed; text that does not start with a number gives
// 0.
std::uint64_t powerCutSeed() {
    const char* seed = std::getenv("GIRA_POWERCUT_SEED");
    return seed != nullptr && *seed != '\0' ? std::strtoull(seed, nullptr, 10) : 20270104;
}

// Returns the first result row only. A failure to prepare or step also leaves "cannot open". The
// handle is closed even after a failed open, since SQLite usually allocates one then too.
std::string integrityCheck(const std::string& path) {
    sqlite3* c = nullptr;
    std::string verdict = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &c, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(c, "PRAGMA integrity_check", -1, &q, nullptr) == SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW) {
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        }
        sqlite3_finalize(q);
    }
    sqlite3_close(c);
    return verdict;
}

// The static initialiser installs the layer on the first call; later calls only change the folder
// and restart the log, so points taken from an earlier watch no longer apply. Call it before
// opening the databases to be logged, and give the folder without a trailing slash, because it is
// compared with parent_path().
PowerCut& PowerCut::watch(const fs::path& folder) {
    static PowerCut* instance = [] {
        sqlite3_initialize();
        realVfs = sqlite3_vfs_find(nullptr);
        if (realVfs == nullptr || realVfs->iVersion < 2) {
            throw std::runtime_error("no default SQLite file layer to wrap");
        }
        // Static because SQLite keeps the pointer it is given. Starting from a copy leaves all
        // calls but open and delete going straight to the real layer.
        static sqlite3_vfs vfs = *realVfs;
        vfs.zName = "power-cut";
        vfs.pNext = nullptr;
        // SQLite allocates this many bytes per file: our struct, then the real layer's, which is
        // where watchedOpen puts it.
        vfs.szOsFile = static_cast<int>(sizeof(WatchedFile)) + realVfs->szOsFile;
        vfs.xOpen = watchedOpen;
        vfs.xDelete = watchedDelete;
        auto* made = new PowerCut();  // lives as long as the process: open files point at it
        layer = made;
        if (sqlite3_vfs_register(&vfs, 1) != SQLITE_OK) {
            throw std::runtime_error("cannot install the power-cut file layer");
        }
        return made;
    }();
    std::lock_guard lock(instance->mutex_);
    instance->folder_ = fs::absolute(folder).lexically_normal();
    instance->ops_.clear();
    instance->initial_.clear();
    for (const auto& entry : fs::directory_iterator(instance->folder_)) {
        if (entry.is_regular_file()) {
            instance->initial_[entry.path().string()] = readWhole(entry.path());
        }
    }
    instance->recording_ = true;
    return *instance;
}

void PowerCut::stop() {
    std::lock_guard lock(mutex_);
    recording_ = false;
}

// True only for direct children of the folder, the same files that watch() reads at the start.
bool PowerCut::watched(const std::string& path) const {
    std::lock_guard lock(mutex_);
    if (!recording_) return false;
    const fs::path p = fs::absolute(path).lexically_normal();
    return p.parent_path() == folder_;
}

// Paths are normalised so that operations on one file share one key with each other and with the
// initial contents. Takes the log mutex itself, so a caller must not hold it.
void PowerCut::record(Op op) {
    std::lock_guard lock(mutex_);
    if (!recording_) return;
    op.path = fs::absolute(op.path).lexically_normal().string();
    ops_.push_back(std::move(op));
}

std::size_t PowerCut::now() const {
    std::lock_guard lock(mutex_);
    return ops_.size();
}

// A point past the end of the log counts the whole log. Truncations have no counter.
PowerCut::Counts PowerCut::counts(std::size_t point) const {
    std::lock_guard lock(mutex_);
    Counts c;
    for (std::size_t i = 0; i < std::min(point, ops_.size()); ++i) {
        switch (ops_[i].kind) {
            case Kind::Write:
                ++c.writes;
                break;
            case Kind::Sync:
                ++c.syncs;
                break;
            case Kind::SyncFolder:
                ++c.folderSyncs;
                break;
            case Kind::Create:
                ++c.creates;
                break;
            case Kind::Remove:
                ++c.removes;
                break;
            case Kind::Truncate:
                break;
        }
    }
    return c;
}

// The descriptor's path comes from its link under /proc. If that cannot be read, the sync still
// happens but is not logged.
int PowerCut::syncDescriptor(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::error_code ec;
    const fs::path target = fs::read_symlink(link, ec);
    std::lock_guard io(io_);
    if (::fsync(fd) != 0) return -1;
    if (ec) return 0;
    const bool folder = fs::is_directory(target, ec);
    {
        // This inner scope releases the mutex before record() locks it again; it is not recursive,
        // so holding it would deadlock.
        std::lock_guard lock(mutex_);
        if (!recording_) return 0;
        const fs::path p = target.lexically_normal();
        if (folder ? p != folder_ : p.parent_path() != folder_) return 0;
    }
    record({folder ? Kind::SyncFolder : Kind::Sync, target.string(), 0, {}});
    return 0;
}

// Works in two passes: the log up to the point is replayed into a state per file, then each file's
// survival is drawn and written out. The target is wiped first, so it must never be the watched
// folder.
void PowerCut::image(std::size_t point, std::uint64_t seed, const fs::path& into,
                     bool worst) const {
    struct FileState {
        bool exists = false;
        bool linked = false;  // its folder entry is on the disk
        std::string durable;  // what the disk holds of it for sure
        std::vector<const Op*> pending;
        std::optional<std::string> ghost;  // a removed file the disk may still show
    };
    // Ordered by path, so the files take their random draws in the same order each time, which the
    // same-seed promise rests on.
    std::map<std::string, FileState> files;
    // Held to the end, because the pending lists point into the log and a new record could move
    // its elements.
    std::lock_guard lock(mutex_);
    for (const auto& [path, content] : initial_) {
        auto& f = files[path];
        f.exists = f.linked = true;
        f.durable = content;
    }
    const std::string folder = folder_.string();
    for (std::size_t i = 0; i < std::min(point, ops_.size()); ++i) {
        const Op& op = ops_[i];
        switch (op.kind) {
            // A ghost is kept on purpose: when a file is removed and made again with no folder
            // sync between, the disk may still show the old one.
            case Kind::Create: {
                auto& f = files[op.path];
                f.exists = true;
                f.linked = false;
                f.durable.clear();
                f.pending.clear();
                break;
            }
            case Kind::Write:
            case Kind::Truncate:
                files[op.path].pending.push_back(&op);
                break;
            // Makes the content durable but not the folder entry: a new file can be fully synced
            // and still be missing.
            case Kind::Sync: {
                auto& f = files[op.path];
                for (const Op* p : f.pending) apply(f.durable, *p);
                f.pending.clear();
                break;
            }
            case Kind::SyncFolder:
                if (op.path == folder) {
                    for (auto& [path, f] : files) {
                        f.linked = f.exists;
                        f.ghost.reset();
                    }
                }
                break;
            case Kind::Remove: {
                auto& f = files[op.path];
                // Only the synced bytes can come back; unsynced writes are dropped with the file.
                // A file whose entry never reached the disk leaves no ghost of its own.
                if (f.linked) f.ghost = f.durable;
                f.exists = f.linked = false;
                f.durable.clear();
                f.pending.clear();
                break;
            }
        }
    }

    // Mixing in the point gives each one its own draws under a single seed; the + 1 lets point 0
    // change the seed too.
    std::mt19937_64 rng(seed ^ (0x9E3779B97F4A7C15ull * (point + 1)));
    const auto coin = [&] { return (rng() & 1u) != 0; };
    fs::remove_all(into);
    fs::create_directories(into);
    for (const auto& [path, f] : files) {
        if (isSharedMemory(path)) continue;
        std::optional<std::string> content;
        // A coin is drawn only for an entry not yet synced; the worst case leaves such a file out
        // without drawing.
        if (f.exists && (f.linked || (!worst && coin()))) {
            std::string c = f.durable;
            for (const Op* op : worst ? std::vector<const Op*>{} : f.pending) {
                // One time in three each: dropped, whole or torn. A truncation cannot be torn, so
                // it is applied two times in three.
                const auto pick = rng() % 3;
                if (pick == 0) continue;  // never reached the disk
                if (pick == 1 || op->kind == Kind::Truncate) {
                    apply(c, *op);
                    continue;
                }
                // Torn: some of its sectors reached the disk, others not.
                const std::int64_t begin = op->offset;
                const auto end = begin + static_cast<std::int64_t>(op->data.size());
                // Sectors are aligned to the file, not to the write. For 1000 bytes at offset 700,
                // s starts at 512 and the pieces are 700 to 1024, 1024 to 1536 and 1536 to 1700,
                // each kept or lost by its own coin.
                for (std::int64_t s = begin - begin % kSector; s < end; s += kSector) {
                    if (!coin()) continue;
                    const std::int64_t from = std::max(s, begin);
                    const std::int64_t to = std::min(s + kSector, end);
                    writeAt(
                        c, from,
                        std::string_view(op->data).substr(static_cast<std::size_t>(from - begin),
                                                          static_cast<std::size_t>(to - from)));
                }
            }
            content = std::move(c);
        } else if (f.ghost && !worst && coin()) {
            content = f.ghost;
        }
        // No content means no file, whereas empty content still makes a file of length zero.
        if (!content) continue;
        std::ofstream out(into / fs::path(path).filename(), std::ios::binary);
        out.write(content->data(), static_cast<std::streamsize>(content->size()));
    }
}

}  // namespace gira::testing
