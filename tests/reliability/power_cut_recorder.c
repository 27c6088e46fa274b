// The power-cut simulator's recorder, loaded into the programs under test
// with LD_PRELOAD. It writes one line per file-changing call to the log named
// by KORVELD_POWERCUT_LOG, in the order the calls happened (every process of
// the run appends to the one log): which file it changed (device and inode,
// as the kernel has them), where its name is (the directory resolved to its
// real path) and what it wrote, and every fsync, fdatasync and syncfs. From
// that log the test's model builds what a disk may hold after a power cut.
//
// So that any such state can be laid out again with the very inodes the run
// used (a journal records them), every file the run creates gets a second
// name in KORVELD_POWERCUT_KEEP: its inode stays there however the run
// removes its names.
//
// In the run after the cut, KORVELD_POWERCUT_DEV_SHIFT adds its number to
// the device of every stat, fstat, lstat, fstatat and statx: the file system
// came back under another device number, as after a reboot that ordered the
// disks otherwise.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

// The next definition of a call (the C library's), once. (The copy keeps
// the object pointer dlsym returns apart from the function pointer.)
#define REAL(type, name, args)                      \
    static type(*real_##name) args;                 \
    if (!real_##name) {                             \
        void* found = dlsym(RTLD_NEXT, #name);      \
        memcpy(&real_##name, &found, sizeof found); \
    }

static int logFd = -1;
static pid_t logPid = 0;
static __thread int inside = 0;

static long long devShift(void) {
    static int read = 0;
    static long long shift = 0;
    if (!read) {
        const char* text = getenv("KORVELD_POWERCUT_DEV_SHIFT");
        shift = text ? strtoll(text, NULL, 10) : 0;
        read = 1;
    }
    return shift;
}

static int realOpen(const char* path, int flags) {
    REAL(int, open, (const char*, int, ...));
    return real_open(path, flags, 0);
}

static int realFstat(int fd, struct stat* st) {
    REAL(int, fstat, (int, struct stat*));
    return real_fstat(fd, st);
}

static int realFstatat(int dir, const char* path, struct stat* st, int flags) {
    REAL(int, fstatat, (int, const char*, struct stat*, int));
    return real_fstatat(dir, path, st, flags);
}

// The log, opened once in each process (a child after exec opens its own).
// A process under a file size limit (an archiver that ticcmd runs) records
// nothing: the log would soon pass its limit and end it, and such a program
// writes through the C library's buffers, which no preloaded call sees.
static int logHandle(void) {
    if (logPid == getpid()) return logFd;
    logPid = getpid();
    logFd = -1;
    const char* path = getenv("KORVELD_POWERCUT_LOG");
    if (!path || !*path) return -1;
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return -1;
    logFd = realOpen(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC);
    return logFd;
}

// A growing text buffer for one log line.
struct Line {
    char* text;
    size_t length, room;
};

static void add(struct Line* line, const char* bytes, size_t count) {
    if (line->length + count + 1 > line->room) {
        size_t room = line->room ? line->room : 256;
        while (room < line->length + count + 1) room *= 2;
        char* grown = realloc(line->text, room);
        if (!grown) return;
        line->text = grown;
        line->room = room;
    }
    memcpy(line->text + line->length, bytes, count);
    line->length += count;
    line->text[line->length] = 0;
}

static void addf(struct Line* line, const char* format, ...) {
    char piece[PATH_MAX * 2 + 64];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (n > 0) add(line, piece, (size_t)n < sizeof piece ? (size_t)n : sizeof piece - 1);
}

// A path field: its length, a colon and its bytes, so that any name fits.
static void addPath(struct Line* line, const char* path) {
    addf(line, " %zu:", strlen(path));
    add(line, path, strlen(path));
}

static void addHex(struct Line* line, const unsigned char* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    add(line, " ", 1);
    for (size_t i = 0; i < count; ++i) {
        char pair[2] = {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
        add(line, pair, 2);
    }
}

static void emit(struct Line* line) {
    const int fd = logHandle();
    add(line, "\n", 1);
    if (fd >= 0 && line->text) {
        REAL(ssize_t, write, (int, const void*, size_t));
        size_t done = 0;
        while (done < line->length) {
            const ssize_t put = real_write(fd, line->text + done, line->length - done);
            if (put <= 0) break;
            done += (size_t)put;
        }
    }
    free(line->text);
}

static int recording(void) { return !inside && logHandle() >= 0; }

// The real path of the directory a descriptor (or AT_FDCWD) stands for.
static int directoryPath(int dir, char* out) {
    if (dir == AT_FDCWD) return getcwd(out, PATH_MAX) ? 0 : -1;
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", dir);
    REAL(ssize_t, readlink, (const char*, char*, size_t));
    const ssize_t n = real_readlink(self, out, PATH_MAX - 1);
    if (n <= 0) return -1;
    out[n] = 0;
    return 0;
}

// Splits `path` (relative to `dir`) into the real path of its directory and
// its last name.
static int splitPath(int dir, const char* path, char* directory, char* name) {
    char full[PATH_MAX * 2];
    if (path[0] == '/') {
        snprintf(full, sizeof full, "%s", path);
    } else {
        char base[PATH_MAX];
        if (directoryPath(dir, base) != 0) return -1;
        snprintf(full, sizeof full, "%s/%s", base, path);
    }
    size_t length = strlen(full);
    while (length > 1 && full[length - 1] == '/') full[--length] = 0;
    char* slash = strrchr(full, '/');
    if (!slash) return -1;
    snprintf(name, PATH_MAX, "%s", slash + 1);
    *slash = 0;
    const char* parent = full[0] ? full : "/";
    if (!realpath(parent, directory)) return -1;
    return 0;
}

// The second name of a new file in the keep directory.
static void keepName(const struct stat* st, char* out) {
    const char* keep = getenv("KORVELD_POWERCUT_KEEP");
    if (!keep || !*keep) {
        out[0] = 0;
        return;
    }
    snprintf(out, PATH_MAX, "%s/%llu-%llu", keep, (unsigned long long)st->st_dev, (unsigned long long)st->st_ino);
}

static void keepPath(const char* directory, const char* name, const struct stat* st) {
    char kept[PATH_MAX], path[PATH_MAX * 2];
    keepName(st, kept);
    if (!kept[0] || !S_ISREG(st->st_mode)) return;
    snprintf(path, sizeof path, "%s/%s", directory, name);
    REAL(int, linkat, (int, const char*, int, const char*, int));
    real_linkat(AT_FDCWD, path, AT_FDCWD, kept, 0);
}

static void identity(struct Line* line, const struct stat* st) {
    addf(line, " %llu %llu", (unsigned long long)st->st_dev, (unsigned long long)st->st_ino);
}

// What an open that may create or empty a file did.
static void afterOpen(int dir, const char* path, int flags, int fd, int existed) {
    if (fd < 0) return;
    struct stat st;
    if (realFstat(fd, &st) != 0) return;
    char directory[PATH_MAX], name[PATH_MAX];
    struct Line line = {0};
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        // The directory the unnamed file is in: `path` relative to `dir`
        // (a kept directory's handle opens it at ".").
        char base[PATH_MAX], joined[PATH_MAX * 2];
        if (path[0] == '/') {
            snprintf(joined, sizeof joined, "%s", path);
        } else {
            if (directoryPath(dir, base) != 0) return;
            snprintf(joined, sizeof joined, "%s/%s", base, path[0] ? path : ".");
        }
        if (!realpath(joined, directory)) return;
        addf(&line, "%d unnamed", (int)getpid());
        identity(&line, &st);
        addPath(&line, directory);
        emit(&line);
        return;
    }
    if (!S_ISREG(st.st_mode)) return;
    if (!existed && (flags & O_CREAT)) {
        if (splitPath(dir, path, directory, name) != 0) return;
        addf(&line, "%d create", (int)getpid());
        identity(&line, &st);
        addPath(&line, directory);
        addPath(&line, name);
        emit(&line);
        keepPath(directory, name, &st);
    } else if (flags & O_TRUNC) {
        addf(&line, "%d size", (int)getpid());
        identity(&line, &st);
        addf(&line, " 0 %lld %ld", (long long)st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        emit(&line);
    }
}

static int openRecorded(int dir, const char* path, int flags, mode_t mode, int at) {
    REAL(int, openat, (int, const char*, int, ...));
    const int changes = (flags & (O_CREAT | O_TRUNC)) || (flags & O_TMPFILE) == O_TMPFILE;
    if (!changes || !recording()) return real_openat(dir, path, flags, mode);
    ++inside;
    struct stat before;
    const int existed = (flags & O_TMPFILE) == O_TMPFILE ? 1 : realFstatat(dir, path, &before, 0) == 0;
    const int fd = real_openat(dir, path, flags, mode);
    const int saved = errno;
    afterOpen(at ? dir : AT_FDCWD, path, flags, fd, existed);
    --inside;
    errno = saved;
    return fd;
}

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    return openRecorded(AT_FDCWD, path, flags, mode, 0);
}
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int openat(int dir, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    return openRecorded(dir, path, flags, mode, 1);
}
int openat64(int dir, const char* path, int flags, ...) __attribute__((alias("openat")));

int creat(const char* path, mode_t mode) { return openRecorded(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode, 0); }
int creat64(const char* path, mode_t mode) __attribute__((alias("creat")));

// The bytes now at [offset, offset + count) of an open file, read through a
// descriptor of its own (the run's may be write-only).
static void addFileBytes(struct Line* line, int fd, off_t offset, size_t count) {
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const int reader = realOpen(self, O_RDONLY | O_CLOEXEC);
    unsigned char* bytes = malloc(count ? count : 1);
    ssize_t got = -1;
    if (reader >= 0 && bytes) got = pread(reader, bytes, count, offset);
    if (reader >= 0) close(reader);
    addHex(line, bytes, got > 0 ? (size_t)got : 0);
    free(bytes);
}

// A write of `count` bytes at `offset` into a regular file.
static void recordWrite(int fd, off_t offset, size_t count, const void* given) {
    struct stat st;
    if (count == 0 || realFstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    struct Line line = {0};
    addf(&line, "%d write", (int)getpid());
    identity(&line, &st);
    addf(&line, " %lld %lld %ld", (long long)offset, (long long)st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    if (given)
        addHex(&line, given, count);
    else
        addFileBytes(&line, fd, offset, count);
    emit(&line);
}

ssize_t write(int fd, const void* bytes, size_t count) {
    REAL(ssize_t, write, (int, const void*, size_t));
    if (!recording()) return real_write(fd, bytes, count);
    ++inside;
    const ssize_t put = real_write(fd, bytes, count);
    const int saved = errno;
    if (put > 0) {
        const off_t end = lseek(fd, 0, SEEK_CUR);
        if (end >= put) recordWrite(fd, end - put, (size_t)put, bytes);
    }
    --inside;
    errno = saved;
    return put;
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
    REAL(ssize_t, pwrite, (int, const void*, size_t, off_t));
    if (!recording()) return real_pwrite(fd, bytes, count, offset);
    ++inside;
    const ssize_t put = real_pwrite(fd, bytes, count, offset);
    const int saved = errno;
    if (put > 0) recordWrite(fd, offset, (size_t)put, bytes);
    --inside;
    errno = saved;
    return put;
}
ssize_t pwrite64(int fd, const void* bytes, size_t count, off_t offset) __attribute__((alias("pwrite")));

ssize_t writev(int fd, const struct iovec* pieces, int count) {
    REAL(ssize_t, writev, (int, const struct iovec*, int));
    if (!recording()) return real_writev(fd, pieces, count);
    ++inside;
    const ssize_t put = real_writev(fd, pieces, count);
    const int saved = errno;
    if (put > 0) {
        const off_t end = lseek(fd, 0, SEEK_CUR);
        if (end >= put) recordWrite(fd, end - put, (size_t)put, NULL);
    }
    --inside;
    errno = saved;
    return put;
}

ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t count, unsigned flags) {
    REAL(ssize_t, copy_file_range, (int, off_t*, int, off_t*, size_t, unsigned));
    if (!recording()) return real_copy_file_range(in, inOffset, out, outOffset, count, flags);
    ++inside;
    const off_t start = outOffset ? *outOffset : lseek(out, 0, SEEK_CUR);
    const ssize_t put = real_copy_file_range(in, inOffset, out, outOffset, count, flags);
    const int saved = errno;
    if (put > 0) recordWrite(out, start, (size_t)put, NULL);
    --inside;
    errno = saved;
    return put;
}

ssize_t sendfile(int out, int in, off_t* offset, size_t count) {
    REAL(ssize_t, sendfile, (int, int, off_t*, size_t));
    if (!recording()) return real_sendfile(out, in, offset, count);
    ++inside;
    const off_t start = lseek(out, 0, SEEK_CUR);
    const ssize_t put = real_sendfile(out, in, offset, count);
    const int saved = errno;
    if (put > 0 && start >= 0) recordWrite(out, start, (size_t)put, NULL);
    --inside;
    errno = saved;
    return put;
}
ssize_t sendfile64(int out, int in, off_t* offset, size_t count) __attribute__((alias("sendfile")));

static void recordSize(int fd) {
    struct stat st;
    if (realFstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    struct Line line = {0};
    addf(&line, "%d size", (int)getpid());
    identity(&line, &st);
    addf(&line, " %lld %lld %ld", (long long)st.st_size, (long long)st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    emit(&line);
}

int ftruncate(int fd, off_t length) {
    REAL(int, ftruncate, (int, off_t));
    if (!recording()) return real_ftruncate(fd, length);
    ++inside;
    const int result = real_ftruncate(fd, length);
    const int saved = errno;
    if (result == 0) recordSize(fd);
    --inside;
    errno = saved;
    return result;
}
int ftruncate64(int fd, off_t length) __attribute__((alias("ftruncate")));

int fallocate(int fd, int mode, off_t offset, off_t length) {
    REAL(int, fallocate, (int, int, off_t, off_t));
    if (!recording()) return real_fallocate(fd, mode, offset, length);
    ++inside;
    const int result = real_fallocate(fd, mode, offset, length);
    const int saved = errno;
    if (result == 0) recordSize(fd);
    --inside;
    errno = saved;
    return result;
}
int fallocate64(int fd, int mode, off_t offset, off_t length) __attribute__((alias("fallocate")));

int futimens(int fd, const struct timespec times[2]) {
    REAL(int, futimens, (int, const struct timespec*));
    if (!recording()) return real_futimens(fd, times);
    ++inside;
    const int result = real_futimens(fd, times);
    const int saved = errno;
    struct stat st;
    if (result == 0 && realFstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        struct Line line = {0};
        addf(&line, "%d mtime", (int)getpid());
        identity(&line, &st);
        addf(&line, " %lld %ld", (long long)st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        emit(&line);
    }
    --inside;
    errno = saved;
    return result;
}

int utimensat(int dir, const char* path, const struct timespec times[2], int flags) {
    REAL(int, utimensat, (int, const char*, const struct timespec*, int));
    if (!recording()) return real_utimensat(dir, path, times, flags);
    ++inside;
    const int result = real_utimensat(dir, path, times, flags);
    const int saved = errno;
    struct stat st;
    if (result == 0 && realFstatat(dir, path, &st, flags & AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
        struct Line line = {0};
        addf(&line, "%d mtime", (int)getpid());
        identity(&line, &st);
        addf(&line, " %lld %ld", (long long)st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        emit(&line);
    }
    --inside;
    errno = saved;
    return result;
}

#define RENAME_EXCHANGE_FLAG (1 << 1)

static int renameRecorded(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    REAL(int, renameat2, (int, const char*, int, const char*, unsigned));
    if (!recording()) return real_renameat2(fromDir, from, toDir, to, flags);
    ++inside;
    char fromDirectory[PATH_MAX], fromName[PATH_MAX], toDirectory[PATH_MAX], toName[PATH_MAX];
    const int resolved =
        splitPath(fromDir, from, fromDirectory, fromName) == 0 && splitPath(toDir, to, toDirectory, toName) == 0;
    const int result = real_renameat2(fromDir, from, toDir, to, flags);
    const int saved = errno;
    if (result == 0 && resolved) {
        struct Line line = {0};
        addf(&line, "%d %s", (int)getpid(), flags & RENAME_EXCHANGE_FLAG ? "exchange" : "rename");
        addPath(&line, fromDirectory);
        addPath(&line, fromName);
        addPath(&line, toDirectory);
        addPath(&line, toName);
        emit(&line);
    }
    --inside;
    errno = saved;
    return result;
}

int rename(const char* from, const char* to) { return renameRecorded(AT_FDCWD, from, AT_FDCWD, to, 0); }
int renameat(int fromDir, const char* from, int toDir, const char* to) {
    return renameRecorded(fromDir, from, toDir, to, 0);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    return renameRecorded(fromDir, from, toDir, to, flags);
}

// A new name for a file: a hard link, the link of an unnamed file through
// AT_EMPTY_PATH or /proc/self/fd. The name is looked at once it is there.
static int linkRecorded(int fromDir, const char* from, int toDir, const char* to, int flags) {
    REAL(int, linkat, (int, const char*, int, const char*, int));
    if (!recording()) return real_linkat(fromDir, from, toDir, to, flags);
    ++inside;
    const int result = real_linkat(fromDir, from, toDir, to, flags);
    const int saved = errno;
    char directory[PATH_MAX], name[PATH_MAX];
    struct stat st;
    if (result == 0 && splitPath(toDir, to, directory, name) == 0 &&
        realFstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        struct Line line = {0};
        addf(&line, "%d link", (int)getpid());
        identity(&line, &st);
        addPath(&line, directory);
        addPath(&line, name);
        emit(&line);
        keepPath(directory, name, &st);
    }
    --inside;
    errno = saved;
    return result;
}

int link(const char* from, const char* to) { return linkRecorded(AT_FDCWD, from, AT_FDCWD, to, 0); }
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    return linkRecorded(fromDir, from, toDir, to, flags);
}

static int unlinkRecorded(int dir, const char* path, int flags) {
    REAL(int, unlinkat, (int, const char*, int));
    if (!recording()) return real_unlinkat(dir, path, flags);
    ++inside;
    char directory[PATH_MAX], name[PATH_MAX];
    const int resolved = splitPath(dir, path, directory, name) == 0;
    const int result = real_unlinkat(dir, path, flags);
    const int saved = errno;
    if (result == 0 && resolved) {
        struct Line line = {0};
        addf(&line, "%d %s", (int)getpid(), flags & AT_REMOVEDIR ? "rmdir" : "unlink");
        addPath(&line, directory);
        addPath(&line, name);
        emit(&line);
    }
    --inside;
    errno = saved;
    return result;
}

int unlink(const char* path) { return unlinkRecorded(AT_FDCWD, path, 0); }
int unlinkat(int dir, const char* path, int flags) { return unlinkRecorded(dir, path, flags); }
int rmdir(const char* path) { return unlinkRecorded(AT_FDCWD, path, AT_REMOVEDIR); }

static int mkdirRecorded(int dir, const char* path, mode_t mode) {
    REAL(int, mkdirat, (int, const char*, mode_t));
    if (!recording()) return real_mkdirat(dir, path, mode);
    ++inside;
    char directory[PATH_MAX], name[PATH_MAX];
    const int resolved = splitPath(dir, path, directory, name) == 0;
    const int result = real_mkdirat(dir, path, mode);
    const int saved = errno;
    if (result == 0 && resolved) {
        struct Line line = {0};
        addf(&line, "%d mkdir", (int)getpid());
        addPath(&line, directory);
        addPath(&line, name);
        emit(&line);
    }
    --inside;
    errno = saved;
    return result;
}

int mkdir(const char* path, mode_t mode) { return mkdirRecorded(AT_FDCWD, path, mode); }
int mkdirat(int dir, const char* path, mode_t mode) { return mkdirRecorded(dir, path, mode); }

// A commit of one file (its data and size), of a directory (its names), or
// of the whole file system that holds the descriptor's file.
static void recordCommit(const char* what, int fd, int result) {
    struct stat st;
    if (realFstat(fd, &st) != 0) return;
    struct Line line = {0};
    addf(&line, "%d %s %d", (int)getpid(), what, result == 0 ? 0 : errno);
    identity(&line, &st);
    char path[PATH_MAX];
    if (directoryPath(fd, path) != 0) strcpy(path, "?");
    addPath(&line, S_ISDIR(st.st_mode) ? path : "");
    addf(&line, " %d", S_ISDIR(st.st_mode) ? 1 : 0);
    emit(&line);
}

// A commit call (fsync, fdatasync, syncfs) done by the real one and
// recorded with its result; errno stays as the real call left it.
static int recordedCommit(const char* what, int fd, int (*real)(int)) {
    ++inside;
    const int result = real(fd);
    const int saved = errno;
    recordCommit(what, fd, result);
    --inside;
    errno = saved;
    return result;
}

int fsync(int fd) {
    REAL(int, fsync, (int));
    return recording() ? recordedCommit("fsync", fd, real_fsync) : real_fsync(fd);
}

int fdatasync(int fd) {
    REAL(int, fdatasync, (int));
    return recording() ? recordedCommit("fsync", fd, real_fdatasync) : real_fdatasync(fd);
}

int syncfs(int fd) {
    REAL(int, syncfs, (int));
    return recording() ? recordedCommit("syncfs", fd, real_syncfs) : real_syncfs(fd);
}

int close(int fd) {
    REAL(int, close, (int));
    if (!recording()) return real_close(fd);
    ++inside;
    struct stat st;
    if (realFstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        struct Line line = {0};
        addf(&line, "%d close", (int)getpid());
        identity(&line, &st);
        emit(&line);
    }
    const int result = real_close(fd);
    const int saved = errno;
    --inside;
    errno = saved;
    return result;
}

// ---- The device numbers the program sees ---------------------------------
//
// The model's file systems (KORVELD_POWERCUT_FILESYSTEMS: lines "N PATH",
// each directory below PATH on file system N, the rest on 0) are one disk
// here; the program must see them as the disks they stand for, so that it
// commits each as it would commit a disk of its own: every stat of a file
// there gives a device number of its own (the real one plus N times
// kFileSystemSpread). The log keeps the real numbers.

enum { kFileSystemSpread = 1000, kMostFileSystems = 8 };

struct FileSystemRoot {
    int number;
    char path[PATH_MAX];
};

static int fileSystemRoots(const struct FileSystemRoot** roots) {
    static int read = 0, count = 0;
    static struct FileSystemRoot known[kMostFileSystems];
    if (!read) {
        read = 1;
        const char* text = getenv("KORVELD_POWERCUT_FILESYSTEMS");
        while (text && *text && count < kMostFileSystems) {
            const char* end = strchr(text, '\n');
            const size_t length = end ? (size_t)(end - text) : strlen(text);
            char* after = NULL;
            const long number = strtol(text, &after, 10);
            if (after && *after == ' ' && (size_t)(after + 1 - text) < length &&
                length - (size_t)(after + 1 - text) < PATH_MAX) {
                known[count].number = (int)number;
                memcpy(known[count].path, after + 1, length - (size_t)(after + 1 - text));
                known[count].path[length - (size_t)(after + 1 - text)] = 0;
                ++count;
            }
            text = end ? end + 1 : NULL;
        }
    }
    *roots = known;
    return count;
}

// The file system of a real path: the root it lies in that is longest.
static int fileSystemOfPath(const char* path) {
    const struct FileSystemRoot* roots;
    const int count = fileSystemRoots(&roots);
    int best = 0;
    size_t bestLength = 0;
    for (int i = 0; i < count; ++i) {
        const size_t length = strlen(roots[i].path);
        if (strncmp(path, roots[i].path, length) == 0 && (path[length] == 0 || path[length] == '/') &&
            length > bestLength) {
            best = roots[i].number;
            bestLength = length;
        }
    }
    return best;
}

// Where an entry stands: a directory is its own place (a file system's
// top directory is on it), any other file is where its directory is.
static int fileSystemOfEntry(int dir, const char* path, const struct stat* st) {
    char full[PATH_MAX * 2], resolved[PATH_MAX];
    if (!path || !*path) {
        // The descriptor itself: its name in /proc, less " (deleted)" (an
        // unnamed copy is "#inode (deleted)" in its directory).
        char self[64];
        snprintf(self, sizeof self, "/proc/self/fd/%d", dir);
        REAL(ssize_t, readlink, (const char*, char*, size_t));
        const ssize_t n = real_readlink(self, full, PATH_MAX - 1);
        if (n <= 0) return 0;
        full[n] = 0;
        char* deleted = strstr(full, " (deleted)");
        if (deleted && deleted[10] == 0) *deleted = 0;
    } else if (path[0] == '/') {
        snprintf(full, sizeof full, "%s", path);
    } else {
        char base[PATH_MAX];
        if (directoryPath(dir, base) != 0) return 0;
        snprintf(full, sizeof full, "%s/%s", base, path);
    }
    if (!S_ISDIR(st->st_mode)) {
        char* slash = strrchr(full, '/');
        if (!slash) return 0;
        if (slash == full)
            full[1] = 0;
        else
            *slash = 0;
    }
    if (!realpath(full, resolved)) return 0;
    return fileSystemOfPath(resolved);
}

// The recorder's own looks (and the C library's inside them) see the real
// numbers.
static long long fileSystemShift(int dir, const char* path, const struct stat* st) {
    const struct FileSystemRoot* roots;
    if (inside || fileSystemRoots(&roots) == 0) return 0;
    // A look that worked leaves errno as it was, as the real call does: the
    // program may still be telling an earlier failure.
    const int saved = errno;
    ++inside;
    const long long shift = (long long)fileSystemOfEntry(dir, path, st) * kFileSystemSpread;
    --inside;
    errno = saved;
    return shift;
}

static void shifted(int dir, const char* path, struct stat* st) {
    const long long shift = devShift() + fileSystemShift(dir, path, st);
    if (shift != 0) st->st_dev += (dev_t)shift;
}

int stat(const char* path, struct stat* st) {
    REAL(int, stat, (const char*, struct stat*));
    const int result = real_stat(path, st);
    if (result == 0) shifted(AT_FDCWD, path, st);
    return result;
}
int stat64(const char* path, struct stat64* st) { return stat(path, (struct stat*)st); }

int lstat(const char* path, struct stat* st) {
    REAL(int, lstat, (const char*, struct stat*));
    const int result = real_lstat(path, st);
    if (result == 0) shifted(AT_FDCWD, path, st);
    return result;
}
int lstat64(const char* path, struct stat64* st) { return lstat(path, (struct stat*)st); }

int fstat(int fd, struct stat* st) {
    const int result = realFstat(fd, st);
    if (result == 0) shifted(fd, NULL, st);
    return result;
}
int fstat64(int fd, struct stat64* st) { return fstat(fd, (struct stat*)st); }

int fstatat(int dir, const char* path, struct stat* st, int flags) {
    const int result = realFstatat(dir, path, st, flags);
    if (result == 0) shifted(dir, path, st);
    return result;
}
int fstatat64(int dir, const char* path, struct stat64* st, int flags) {
    return fstatat(dir, path, (struct stat*)st, flags);
}

int statx(int dir, const char* path, int flags, unsigned mask, struct statx* st) {
    REAL(int, statx, (int, const char*, int, unsigned, struct statx*));
    const int result = real_statx(dir, path, flags, mask, st);
    if (result != 0) return result;
    struct stat kind;
    kind.st_mode = (mode_t)st->stx_mode;
    const long long shift = devShift() + fileSystemShift(dir, path, &kind);
    if (shift != 0) st->stx_dev_minor += (unsigned)shift;
    return result;
}
