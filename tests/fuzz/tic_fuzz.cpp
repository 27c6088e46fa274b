// Fuzz target for the TIC control file reader and the description collector.
//
// The bytes are a TIC file, read line by line by readTicLine as a run reads
// it, with an inbound directory that holds a plain file and a ZIP-looking one
// (no archiver is configured, so none runs). Afterwards the per-TIC state
// must keep its limits: the area name at most 10 characters, the file name
// at most 128 and taken only when it is a plain name, and the description
// buffer made of lines of 1 to 45 characters, each ending in CR LF, none
// empty or starting with a byte below 33, all within its 2450 bytes. The list
// entry built from that state is lines of CR LF. The same bytes then go to
// the collector directly, piece by piece as FILE_ID.DIZ lines go, into
// buffers of other sizes.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "config/config.h"
#include "processor/description.h"
#include "processor/file_name.h"
#include "processor/list_writer.h"
#include "processor/run_state.h"
#include "processor/tic_reader.h"

namespace {

namespace fs = std::filesystem;

// An inbound directory with two received files, named in the configuration
// by their host paths: the record each input's run starts from.
config::Record prepare() {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "korveld-tic-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const fs::path root = pattern;
    fs::create_directories(root / "INBOUND");
    fs::create_directories(root / "TEMP");
    std::ofstream(root / "INBOUND" / "A") << "plain";
    std::ofstream(root / "INBOUND" / "TEST.ZIP") << "PK\x03\x04";
    config::Record record{};
    config::setField(record.inboundDirectory, (root / "INBOUND").string() + "/");
    config::setField(record.tempDirectory, (root / "TEMP").string() + "/");
    return record;
}

// Checks a description buffer of `size` bytes: the lines up to its first zero.
void checkDescription(const char* description, std::size_t size) {
    const std::size_t length = strnlen(description, size);
    if (length == size) __builtin_trap();  // no zero byte: the text ran off the buffer
    std::size_t at = 0;
    while (at < length) {
        const char* lf = static_cast<const char*>(std::memchr(description + at, '\n', length - at));
        if (lf == nullptr) __builtin_trap();  // a line without its CR LF
        const std::size_t end = static_cast<std::size_t>(lf - description);
        if (end == at || description[end - 1] != '\r') __builtin_trap();
        const std::size_t lineLength = end - 1 - at;
        if (lineLength < 1 || lineLength > processor::kDescriptionWidth) __builtin_trap();
        if (static_cast<unsigned char>(description[at]) < 33) __builtin_trap();
        if (std::string_view(description + at, lineLength).find("\r\n") != std::string_view::npos) __builtin_trap();
        at = end + 1;
    }
}

void checkEntry(const std::string& entry) {
    if (entry.size() < 2 || !entry.ends_with("\r\n")) __builtin_trap();
    std::size_t at = 0;
    bool first = true;
    while (at < entry.size()) {
        const std::size_t end = entry.find("\r\n", at);
        if (end == std::string::npos) __builtin_trap();
        const std::string_view line(entry.data() + at, end - at);
        if (line.find('\n') != std::string_view::npos) __builtin_trap();
        if (!first && !line.starts_with("                               | ")) __builtin_trap();
        if (!first && line.size() > processor::kEntryHeaderWidth + processor::kDescriptionWidth) __builtin_trap();
        first = false;
        at = end + 2;
    }
}

void readAsTicFile(const config::Record& record, const std::uint8_t* data, std::size_t size) {
    const int file = ::memfd_create("tic", 0);
    if (file < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = ::write(file, data + done, size - done);
        if (wrote <= 0) std::abort();
        done += static_cast<std::size_t>(wrote);
    }
    ::lseek(file, 0, SEEK_SET);

    processor::Run run;
    run.record = record;
    processor::TicState& state = run.tic;
    state.reset();
    state.file = file;
    state.reader.attach(file);
    // Each call takes at least one line or ends the file.
    for (std::size_t calls = 0; !state.flags.endOfTicFile; ++calls) {
        if (calls > size + 1) __builtin_trap();
        processor::readTicLine(run);
    }
    state.reader.attach(dos::kNoHandle);
    state.file = dos::kNoHandle;
    ::close(file);

    checkDescription(state.description, sizeof state.description);
    if (strnlen(state.areaName, sizeof state.areaName) > processor::kAreaNameMax) __builtin_trap();
    if (strnlen(state.fileName, sizeof state.fileName) > processor::kFileNameMax) __builtin_trap();
    if (state.flags.fileNamed && !processor::isPlainFileName(state.fileName)) __builtin_trap();
    if (!state.flags.fileNamed && processor::receivedFileThere(run)) __builtin_trap();
    checkEntry(processor::buildListEntry(run, static_cast<long long>(size)));
}

// The collector on its own: the bytes cut at LF into pieces (line end kept,
// as FILE_ID.DIZ lines arrive), the first byte choosing the buffer size.
void collectPieces(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const std::size_t bufferSize = 1 + data[0] * 11;  // 1 .. 2806 bytes
    char* description = new char[bufferSize]();
    bool full = false;
    std::string piece;
    for (std::size_t i = 1; i <= size; ++i) {
        if (i < size) piece += static_cast<char>(data[i]);
        if (i == size || data[i] == '\n' || piece.size() == 2047) {
            // The mode follows the piece's first byte; NULs end the text, as
            // in a C string taken from a line buffer.
            const auto mode = !piece.empty() && (piece[0] & 1) ? processor::DescriptionMode::Replace
                                                                : processor::DescriptionMode::Append;
            processor::collectDescriptionInto(description, bufferSize, full, piece.data(), mode);
            checkDescription(description, bufferSize);
            piece.clear();
        }
    }
    delete[] description;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const config::Record record = prepare();
    readAsTicFile(record, data, size);
    collectPieces(data, size);
    return 0;
}
