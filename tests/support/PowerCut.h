// A file layer under SQLite that keeps, beside the real files, what a disk could hold had the
// power gone at any moment: everything synced, plus any part of what was written after the last
// sync, the last writes torn at sector boundaries. A kill keeps the page cache; a power cut does
// not, and this is how tests see the difference.
//
// Installed as SQLite's default file layer, it records every write, truncation, sync, creation
// and removal of the files in one watched folder (the rest passes through untouched), in the
// order the process made them. A sync the program makes itself on a descriptor (a log synced on
// a thread of its own, a folder synced after a file was created) is recorded through
// syncDescriptor. SQLite's own folder syncs follow its Unix layer: a new log or journal syncs its
// folder with its first sync, and a removal asked to sync its folder does.
//
// image(point, seed, into) rebuilds the watched folder as the disk could hold it after the first
// `point` operations: each file's synced content, then each later write (in order) kept whole,
// dropped, or torn (each 512-byte sector of it kept or not); a file whose creation no folder sync
// followed may be missing, a removed one whose removal no folder sync followed may be back.
// Shared-memory index files are left out (a restart rebuilds them). The same point and seed give
// the same files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace gira::testing {

// GIRA_POWERCUT_SEED, or the tests' own seed: a run repeated with the seed a failure names.
std::uint64_t powerCutSeed();
// PRAGMA integrity_check of the database at `path`, read-only: "ok", SQLite's findings, or
// "cannot open".
std::string integrityCheck(const std::string& path);

class PowerCut {
  public:
    enum class Kind { Create, Write, Truncate, Sync, SyncFolder, Remove };
    struct Op {
        Kind kind;
        std::string path;  // a file, or for SyncFolder a folder
        std::int64_t offset = 0;
        std::string data;  // Write: the bytes; Truncate: nothing (offset is the new size)
    };
    struct Counts {
        std::size_t writes = 0, syncs = 0, folderSyncs = 0, creates = 0, removes = 0;
    };

    // The process's one layer, installed as SQLite's default on first use. It records the files
    // under `folder` from now on, taking those already there as they stand as on the disk.
    static PowerCut& watch(const std::filesystem::path& folder);
    // Records nothing more (the layer stays installed and passes everything through).
    void stop();

    // Operations recorded so far: a point to rebuild the folder at.
    std::size_t now() const;
    Counts counts(std::size_t point) const;

    // fsync/fdatasync of `fd` as a program calls it, recorded as a sync of the file or folder the
    // descriptor names. 0, or -1 with errno set.
    int syncDescriptor(int fd);

    // Writes into `into` (created, emptied first) the watched folder's files as a disk could hold
    // them after the first `point` operations. `worst`: the disk holds only what was synced (no
    // unsynced write, no file whose folder was not synced since its creation): what a program
    // that answers only after its syncs must survive at every answer.
    void image(std::size_t point, std::uint64_t seed, const std::filesystem::path& into,
               bool worst = false) const;

    // Used by the layer itself.
    bool watched(const std::string& path) const;
    void record(Op op);
    std::mutex& ioMutex() { return io_; }

  private:
    PowerCut() = default;

    mutable std::mutex mutex_;
    std::mutex io_;  // held across each real operation and its record, so both keep one order
    std::filesystem::path folder_;
    bool recording_ = false;
    std::map<std::string, std::string> initial_;  // files present when watching began
    std::vector<Op> ops_;
};

}  // namespace gira::testing
