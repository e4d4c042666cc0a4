// The program's one window onto the host: files, directories, wildcard tests, locks,
// running a command, the clock. Everything above src/platform/ reaches the host only
// through an Env, so tests can replace it (see tests/support/fault_env.h) and inject faults
// such as a full disk, a failed rename or a short read.
//
// Paths given to an Env are the program's own DOS-style paths ("log\\notefile.kob"): the
// Env maps backslashes to '/' (never a Shift-JIS trail byte) and finds existing files and
// directories whatever the ASCII case of each component, as DOS did.
//
// The host's Env asks the host for a name as given first and looks for another case of it
// only when the host answers that it is missing. For that it keeps, for the life of the
// process, the names of each directory it has read and the host form of each directory it
// has found. What must stay true for its answers: a change another program makes in a
// directory is seen at the next lookup there once it moves the directory's modification
// time; a directory kept that is renamed or removed is looked for again; and while this
// process holds a lock of lockFile, the lock's directory changes only through this Env
// (every kobs that changes the store takes the store's lock first): its names, read once,
// then answer every lookup there without a look at the directory, until the lock is
// released or a command run by runCommand (which may change anything) has ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace kobs {

// An open file. Reads and writes are positional; a File keeps no position of its own.
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at offset into buf; *got is the number read (less at end of file).
  virtual Status readAt(uint64_t offset, void* buf, size_t n, size_t* got) = 0;
  // Writes all n bytes at offset, growing the file when needed.
  virtual Status writeAt(uint64_t offset, const void* buf, size_t n) = 0;
  // Writes the pieces one after the other from offset: many small pieces in one system call
  // where the host can. The default writes them one by one with writeAt.
  virtual Status writePiecesAt(uint64_t offset, const std::vector<std::string_view>& pieces);
  // The file's size. The host's File answers the first call, made before anything was
  // written through it, with the size its open saw (callers ask right after the open).
  virtual Status size(uint64_t* bytes) = 0;
  virtual Status truncate(uint64_t bytes) = 0;
  // Flushes the file's data to the disk, with what is needed to read it back (its size and
  // where its blocks lie), before a rename makes it the real file.
  virtual Status sync() = 0;
  // Copies n bytes from offset in this file to toOffset in `to`; *copied is the number
  // copied (fewer when this file ends first). Host files copy inside the host where they
  // can; the default reads and writes through this file and `to`.
  virtual Status copyTo(uint64_t offset, uint64_t n, File& to, uint64_t toOffset, uint64_t* copied);
};

enum class OpenMode {
  kRead,             // existing file, read only
  kReadWrite,        // existing file, read and write
  kReadWriteCreate,  // read and write, created empty when missing
  kCreateTruncate,   // write (and read), created or emptied
  // As kCreateTruncate, for a file the caller has found missing whatever its case: the name
  // is taken as given, which spares the search of its directory for another case of it.
  kCreateMissing,
  // Read and write, created new and owner-only (0600): fails with EEXIST when anything has
  // that name, a symbolic link included, which is then never followed. For scratch, work
  // and screen files that someone else might have placed a link under.
  kCreateNew,
  // As kCreateNew, for a name the caller has found missing whatever its case (a look at the
  // whole directory found none): only the exact name is refused, which spares a search of
  // the directory for every file made.
  kCreateNewMissing,
};

// A file read once, from its start to its end: an ordinary file, or a pipe or FIFO that
// has no size and cannot be read at a position.
class InputStream {
 public:
  virtual ~InputStream() = default;
  // Reads up to n bytes; *got is 0 only at the end of the input. A wait for a pipe's
  // writer or its next bytes ends with EINTR once SIGINT, SIGTERM or SIGHUP has arrived.
  virtual Status read(void* buf, size_t n, size_t* got) = 0;
  // False for a pipe or FIFO, whose size is unknown; else the file's size in *bytes.
  virtual bool knownSize(uint64_t* bytes) = 0;
};

// Held while a process owns a lock file; released when destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

struct LocalTime {
  int year = 0;    // four digits
  int month = 0;   // 1 to 12
  int day = 0;     // 1 to 31
  int hour = 0;    // 0 to 23
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 0 Sunday to 6 Saturday
};

// Threads: every operation of an Env may be called from several threads at once (the
// rebuild commits, renames and closes boards' files on threads of its own while it writes
// others), so an Env, a test's too, keeps whatever state it has safe for that; Env::host()
// may be called from any thread. A File is used by one thread at a time, but may be handed
// from one thread to another (opened on one, flushed on a second, closed on a third).
// syncFiles is the one call that runs the caller's code on other threads: the host runs the
// steps that write its files (writeFirst) side by side, each on the thread that then
// flushes that file, while the caller waits for the batch. A step must therefore touch only
// what belongs to its own file (the store's: that one board's file and the files it must
// follow), and nothing that another step of the batch touches. runBehind is the other: the
// host runs the job on a thread of its own while the caller goes on, so the job and the
// caller must share nothing but the Env (and what they hand over through the job's wait)
// until the caller has waited for it.

// A job given to Env::runBehind. wait() returns once the job has run; destruction waits too.
class JobBehind {
 public:
  virtual ~JobBehind() = default;
  virtual void wait() {}
};

class Env {
 public:
  virtual ~Env() = default;

  // The Env of the real host. Lives for the whole process.
  static Env& host();

  virtual Status openFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) = 0;
  // Opens a file to be read once from its start: an ordinary file, a pipe or a FIFO (whose
  // writer is then waited for without blocking signals). Anything else, a directory or a
  // device, is refused with EISDIR or ENODEV. The default reads an ordinary file opened
  // with openFile.
  virtual Status openInput(const std::string& path, std::unique_ptr<InputStream>* in);
  virtual Status removeFile(const std::string& path) = 0;
  // Replaces `to` when it exists, in one step.
  virtual Status renameFile(const std::string& from, const std::string& to) = 0;
  // Flushes every one of the files to the disk as File::sync does, as one batch: the host
  // starts writing them all out before it waits for any, and waits for several at once
  // where a wait goes to a disk (on threads of its own). Only these files are waited for,
  // never other dirty data of the file system. Fails when any of them could not be flushed,
  // with the failure of the first such file in the batch's order. The default flushes them
  // one by one.
  Status syncFiles(const std::vector<File*>& files) { return syncFiles(files, nullptr); }
  // The same, with writeFirst(i) run first for files[i] to write what that file still lacks
  // (its buffered bytes); a file whose step failed is not flushed. The host runs every step,
  // side by side on its threads where that is worth it (see the top of Env: a step touches
  // only its own file), and then flushes the files whose steps succeeded; the batch fails
  // with the first failure, of a step or of a flush, in the batch's order. Files behind a
  // failed one may thus have been written and flushed, each whole or cut back by its own
  // step. The default makes the steps one after the other and stops at the first that
  // fails, then flushes the files one after the other, stopping likewise: the same
  // operations in the same order every run, for tests.
  virtual Status syncFiles(const std::vector<File*>& files, const std::function<Status(size_t)>& writeFirst);
  // Runs the job behind the caller: the host on a thread of its own (the jobs of all callers
  // one after the other, in the order given), so that the caller goes on meanwhile and
  // waits for it through the answer; a job must not wait for another job. The host does so
  // only where its last batch of syncFiles waited for no disk (a tmpfs: there the kernel's
  // work of writes and closes is the CPU's, which a thread takes off the caller); on a disk,
  // which the job and the caller would share, it runs the job at once. The default runs the
  // job at once, in the caller, before it answers: the same operations in the same order
  // every run, for tests.
  virtual std::unique_ptr<JobBehind> runBehind(std::function<void()> job);
  // runBehind would run a job behind the caller now (the default: never), so that a caller
  // may arrange its work for that or not.
  virtual bool jobsRunBehind() { return false; }
  // Flushes the directory that holds `path` (its entries: files created, renamed or removed
  // there), so that a rename survives a power loss. The default does nothing, for Envs
  // without a disk.
  virtual Status syncDirectoryOf(const std::string& path);
  virtual bool fileExists(const std::string& path) = 0;
  // True when at least one ordinary file matches the pattern; '*' and '?' are wildcards
  // in its last component.
  virtual bool anyFileMatches(const std::string& pattern) = 0;
  virtual Status createDirectory(const std::string& path) = 0;
  // Takes an exclusive advisory lock on the file (created when missing) without waiting.
  // Fails with EWOULDBLOCK when another process holds it. While the lock is held, the names
  // in its directory are taken to change only through this Env (see the top of this file):
  // a program that changes the directory must hold the lock as well.
  virtual Status lockFile(const std::string& path, std::unique_ptr<FileLock>* lock) = 0;
  // Runs the command through the shell and waits; returns its exit status (128 + the
  // signal for a child ended by one), -1 when it could not be started. While it runs,
  // SIGINT, SIGQUIT and SIGTSTP reach only the child (kobs ignores them, the child gets
  // their default actions), and a child that is suspended stops kobs with it.
  virtual int runCommand(const std::string& command) = 0;
  // The host's form of a program path, for a command line that names the file: the path
  // of the existing file whatever its case, else the path with the case given.
  virtual std::string hostPath(const std::string& path);
  virtual LocalTime localTime() = 0;
  // Reads an environment variable; empty when unset.
  virtual std::string environmentVariable(const std::string& name) = 0;
  // The real path of the running executable, in host form ("/usr/bin/kobs").
  virtual std::string executablePath() = 0;
};

// Reads a whole file; fails when it cannot be opened or read.
Status readWholeFile(Env& env, const std::string& path, std::string* contents);
// Reads an open file whole, to its end even where a read answers with fewer bytes.
Status readWholeFile(File& file, std::string* contents);
// Writes a whole file, created or emptied first.
Status writeWholeFile(Env& env, const std::string& path, const std::string& contents);
// Replaces a whole file so that a crash leaves it as it was or with the new contents,
// never mixed: the contents go into workPath (whatever had that name is removed first; the
// file is made new and owner-only), reach the disk, and the work file is renamed over
// path. On a failure the work file is gone and the file is as it was.
Status replaceWholeFile(Env& env, const std::string& path, const std::string& workPath, std::string_view contents);

}  // namespace kobs
