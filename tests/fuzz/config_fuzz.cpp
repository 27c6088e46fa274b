// Fuzz target for the configuration reader: the bytes are KORVELD.CFG, of any
// length and content, in a working directory of this process's own. Both
// reads must take the same record (the first 833 bytes, zero past a short
// file); every text field reads and trims within its field, also without a
// NUL; and a write gives back exactly the record's 833 bytes.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/config.h"

namespace {

// A scratch directory made once per process, the current directory from then on.
bool enterScratchDirectory() {
    const std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    std::string pattern = (base / "korveld-config-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::filesystem::current_path(pattern);
    return true;
}

void writeFile(const std::uint8_t* data, std::size_t size) {
    std::ofstream out(config::kFileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string readFile() {
    std::ifstream in(config::kFileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <std::size_t N>
void checkText(const char (&field)[N]) {
    const std::string_view text = config::fieldText(field);
    if (text.size() > N || (text.size() < N && field[text.size()] != '\0')) __builtin_trap();
    char copy[N];
    std::memcpy(copy, field, N);
    const std::size_t trimmed = config::trimField(copy, N);
    if (trimmed > text.size()) __builtin_trap();
    // Trimmed: no byte 1..32 in front, no byte below 33 at the end.
    const std::string_view after = config::fieldText(copy);
    if (after.size() != trimmed) __builtin_trap();
    if (trimmed > 0) {
        const auto first = static_cast<unsigned char>(after.front());
        const auto last = static_cast<unsigned char>(after.back());
        if ((first >= 1 && first <= 32) || last < 33) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = enterScratchDirectory();
    (void)ready;
    writeFile(data, size);

    config::Record processor{};
    if (config::readProcessorConfiguration(processor) != 0) __builtin_trap();
    config::Record editor{};
    config::readConfiguration(editor);

    // Both take the first 833 bytes; what a short file does not reach is zero.
    unsigned char expected[config::kRecordSize] = {};
    std::memcpy(expected, data, size < config::kRecordSize ? size : config::kRecordSize);
    if (std::memcmp(&processor, expected, config::kRecordSize) != 0) __builtin_trap();
    if (std::memcmp(&editor, expected, config::kRecordSize) != 0) __builtin_trap();

    for (const auto* field : {&processor.ticDirectory, &processor.inboundDirectory, &processor.newFilesList,
                              &processor.destinationDirectory, &processor.tempDirectory})
        checkText(*field);
    for (const auto* field : {&processor.zipCommand, &processor.arjCommand, &processor.lhaCommand,
                              &processor.arcCommand})
        checkText(*field);

    // The write gives back the record as it stands, and only it.
    config::writeConfiguration(processor);
    const std::string written = readFile();
    if (written.size() != config::kRecordSize || std::memcmp(written.data(), expected, config::kRecordSize) != 0)
        __builtin_trap();
    return 0;
}
