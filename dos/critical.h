#pragma once
// The critical-error hook.
//
// DOS raised a critical error when a device failed: a write-protected disk, a
// drive that was not ready, a read or write fault. On the host, the same
// failures (a read-only file system, EIO, a missing medium) reach the
// installed handler, which answers Ignore, Retry, Abort or Fail. Without a
// handler the answer is Fail: the call fails like any other.

#include <cstdint>

namespace dos {

// DOS's error codes for critical errors, 0 to 12.
enum class CriticalCode : std::uint8_t {
    WriteProtected = 0,
    UnknownUnit = 1,
    NotReady = 2,
    UnknownCommand = 3,
    CrcError = 4,
    BadRequestLength = 5,
    SeekError = 6,
    UnknownMedia = 7,
    SectorNotFound = 8,
    OutOfPaper = 9,
    WriteFault = 10,
    ReadFault = 11,
    GeneralFailure = 12,
};

// The area of the disk that the failed operation touched.
enum class DiskArea : std::uint8_t { SystemFiles = 0, Fat = 1, Directory = 2, Data = 3 };

enum class CriticalAction : std::uint8_t { Ignore = 0, Retry = 1, Abort = 2, Fail = 3 };

// The choices DOS offers for one error; Abort always is.
inline constexpr unsigned kAllowFail = 0x08;
inline constexpr unsigned kAllowRetry = 0x10;
inline constexpr unsigned kAllowIgnore = 0x20;

struct CriticalError {
    bool diskError = true;     // false: a character device (printer and the like)
    bool fatError = false;     // a disk error in the FAT
    bool writing = false;      // the failed operation was a write
    char drive = 'C';          // drive letter of a disk error
    DiskArea area = DiskArea::Data;
    CriticalCode code = CriticalCode::GeneralFailure;
    char device[9] = {};       // device name of a non-disk error
    unsigned allowed = kAllowFail | kAllowRetry | kAllowIgnore;
};

using CriticalHandler = CriticalAction (*)(const CriticalError& error);

// Installs a handler, returning the one it replaces (nullptr: none).
CriticalHandler setCriticalErrorHandler(CriticalHandler handler);
CriticalHandler criticalErrorHandler();

// The exit code of a program that the user aborted at a critical error.
inline constexpr int kAbortExitCode = 3;

// Asks the installed handler about one error and returns its answer; Abort
// ends the program (the handler has shut down what it owns first). An answer
// that the error does not allow counts as Fail.
CriticalAction raiseCriticalError(const CriticalError& error);

}  // namespace dos
