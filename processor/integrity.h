#pragma once
// The received file's size and CRC-32 as its TIC file states them.
//
// A TIC file may carry "Size 12" (the file's length in bytes, decimal) and
// "Crc AF083B2D" (the standard CRC-32 of the whole file, as at most eight hex
// digits; some senders drop leading zeros, so "Crc 83B2D" is 00083B2D). With
// /CHECKCRC a file whose size or CRC differs from what its TIC file states
// is not placed: it was damaged or cut short on the way, or it is another
// file under the same name. A TIC file without these lines is taken as it
// is: the check covers what the TIC file states. A value that is not a
// number of that form states nothing that a file could match.

#include <cstdint>
#include <string>

#include "processor/copy_result.h"

namespace processor {

class Run;

struct StatedIntegrity {
    bool sizeStated = false;  // a Size line was read (the last one counts)
    bool sizeValid = false;   // ... and its value is a decimal number
    std::uint64_t size = 0;
    bool crcStated = false;   // a Crc line was read (the last one counts)
    bool crcValid = false;    // ... and its value is 1 to 8 hex digits
    std::uint32_t crc = 0;
    std::string sizeText;     // the values as they stand (trimmed, cut short), for the messages
    std::string crcText;
};

// Takes the value of a Size or a Crc line (trimmed in place).
void takeStatedSize(StatedIntegrity& stated, char* value);
void takeStatedCrc(StatedIntegrity& stated, char* value);

// True when a file of `length` bytes fails the stated size.
bool sizeMismatch(const StatedIntegrity& stated, long long length) noexcept;
// True when a file with this CRC fails the stated CRC.
bool crcMismatch(const StatedIntegrity& stated, std::uint32_t crc) noexcept;

// What the run's received file that failed the check leads to (`failed`
// WrongSize or WrongCrc, with the file's size and, for WrongCrc, its CRC): the TIC file
// is renamed to .BAD, never replacing a file (a rename that fails leaves it
// as it is); the inbound file stays where it is, nothing is listed; the
// activity window says why, and so does standard error without a terminal.
void treatFailedCheck(Run& run, CopyOutcome failed, long long size, std::uint32_t crc);

}  // namespace processor
