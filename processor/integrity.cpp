/*
 * Reads the Size and Crc values of a TIC file, compares them with the received file, and reports a
 * file that fails. The two take functions fill a StatedIntegrity, which the mismatch functions
 * then test without changing it. A value that was stated but could not be parsed counts as a
 * mismatch, while one that was never stated passes. treatFailedCheck uses the same record, held in
 * the run's TIC state, to word the reason for the outcome, the screen and standard error.
 */
#include "processor/integrity.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "dos/dos.h"
#include "dos/escape.h"
#include "processor/log_texts.h"
#include "processor/placement.h"
#include "processor/run_state.h"
#include "processor/screen.h"
#include "ui/kit.h"

namespace processor {
namespace {

// The longest value kept for a message: enough for any real size or CRC.
constexpr std::size_t kShownValue = 24;

int hexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string shown(const char* value) {
    const std::size_t length = std::strlen(value);
    // Only the text for messages is cut, to 24 characters and "..."; the parsers read the whole
    // value.
    return length > kShownValue ? std::string(value, kShownValue) + "..." : std::string(value, length);
}

// Why the file failed, in a few words: "CRC 1234ABCD, the TIC file says
// AF083B2D".
std::string reasonFor(CopyOutcome failed, const StatedIntegrity& stated, long long size, std::uint32_t crc) {
    if (failed == CopyOutcome::WrongSize) {
        // With no number to compare against, the message quotes just the stated text.
        if (!stated.sizeValid) return log::formatted(log::kSizeNotASize, stated.sizeText.c_str());
        return log::formatted(log::kWrongSize, size, stated.sizeText.c_str());
    }
    if (!stated.crcValid) return log::formatted(log::kCrcNotACrc, stated.crcText.c_str());
    return log::formatted(log::kWrongCrc, static_cast<unsigned>(crc), stated.crcText.c_str());
}

}  // namespace

void takeStatedSize(StatedIntegrity& stated, char* value) {
    config::trimInPlace(value);
    stated.sizeStated = true;
    // Reset first, so that a repeated line replaces the earlier value and each early return below
    // leaves the size stated but not valid.
    stated.sizeValid = false;
    stated.size = 0;
    stated.sizeText = shown(value);
    if (*value == '\0') return;
    std::uint64_t size = 0;
    for (const char* at = value; *at; ++at) {
        if (*at < '0' || *at > '9') return;
        const std::uint64_t digit = static_cast<std::uint64_t>(*at - '0');
        // Tested before multiplying, as the product would wrap: after 1844674407370955161 a digit
        // 5 still fits (UINT64_MAX), a 6 is refused.
        if (size > (UINT64_MAX - digit) / 10) return;  // no file is that long
        size = size * 10 + digit;
    }
    stated.size = size;
    stated.sizeValid = true;
}

void takeStatedCrc(StatedIntegrity& stated, char* value) {
    config::trimInPlace(value);
    stated.crcStated = true;
    stated.crcValid = false;
    stated.crc = 0;
    stated.crcText = shown(value);
    const std::size_t length = std::strlen(value);
    if (length == 0 || length > 8) return;
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const int digit = hexDigit(value[i]);
        if (digit < 0) return;
        // Each digit shifts in four bits, so "1F" gives 1, then 0x1F; the limit of eight digits
        // keeps any from being shifted out.
        crc = (crc << 4) | static_cast<std::uint32_t>(digit);
    }
    stated.crc = crc;
    stated.crcValid = true;
}

bool sizeMismatch(const StatedIntegrity& stated, long long length) noexcept {
    // A negative length fails before the cast, which would turn -1 into UINT64_MAX, a size that
    // can be stated.
    return stated.sizeStated && (!stated.sizeValid || length < 0 || stated.size != static_cast<std::uint64_t>(length));
}

bool crcMismatch(const StatedIntegrity& stated, std::uint32_t crc) noexcept {
    return stated.crcStated && (!stated.crcValid || stated.crc != crc);
}

void treatFailedCheck(Run& run, CopyOutcome failed, long long size, std::uint32_t crc) {
    const TicState& tic = run.tic;
    const std::string reason = reasonFor(failed, tic.stated, size, crc);
    const TicState::Renamed bad = tic.renameTo("BAD");
    const bool renamed = bad.done;
    // Copied at once, because a later strerror call may overwrite its buffer.
    const std::string why = renamed ? std::string() : std::strerror(bad.error);
    const std::string& badName = bad.name;
    run.settled(run.ticOutcome(TicOutcomeKind::BadCrc, reason, size));

    run.screen.showActivityNote("Not placed: " + reason);
    if (!renamed) run.screen.showActivityNote("Not renamed to " + badName + ": " + why);
    if (!ui::kitInteractive()) {
        const std::string ticName = dos::escapeControls(tic.name);
        const std::string fileName = dos::escapeControls(tic.fileName);
        // The reason quotes the TIC file's own text, so it is escaped like the names.
        const std::string shownReason = dos::escapeControls(reason);
        const std::string newName = dos::escapeControls(badName);
        if (renamed)
            std::fprintf(stderr, log::kFailedIntegrity, ticName.c_str(), fileName.c_str(), shownReason.c_str(),
                         newName.c_str());
        else
            std::fprintf(stderr, log::kFailedIntegrityNotRenamed, ticName.c_str(), fileName.c_str(),
                         shownReason.c_str(), newName.c_str(), why.c_str());
    }
}

}  // namespace processor
