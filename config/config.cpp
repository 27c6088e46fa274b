#include "config/config.h"

#include <cstring>

#include "dos/dos.h"

namespace config {

Record& record() {
    static Record rec{};
    return rec;
}

void setDefaults(Record& rec) {
    std::memset(&rec, 0, sizeof rec);
    setField(rec.zipCommand, "PKUNZIP.EXE %1 %2 %3");
    setField(rec.arjCommand, "ARJ.EXE e %1 %3\\ %2");
    setField(rec.lhaCommand, "LHA.EXE e %1 %3\\ %2");
    setField(rec.arcCommand, "PKXARC.COM %1 %2 %3");
    setField(rec.tempDirectory, "C:\\TEMP\\");
}

namespace {

// One read of up to 833 bytes into the record; what the file does not reach
// keeps the value it had.
int readRecord(Record& rec) {
    const dos::Handle file = dos::open(kFileName, dos::Access::Read);
    if (file == dos::kNoHandle) return -1;
    unsigned char image[kRecordSize];
    const long got = dos::read(file, image, sizeof image);
    dos::close(file);
    if (got > 0) std::memcpy(&rec, image, static_cast<std::size_t>(got));
    return 0;
}

}  // namespace

void readConfiguration(Record& rec) {
    if (readRecord(rec) != 0) setDefaults(rec);
}

int readProcessorConfiguration(Record& rec) { return readRecord(rec); }

int writeConfiguration(const Record& rec) {
    const dos::Handle file = dos::create(kFileName);
    if (file == dos::kNoHandle) return -1;
    const long put = dos::write(file, &rec, sizeof rec);
    const int closed = dos::close(file);
    return put == static_cast<long>(sizeof rec) && closed == 0 ? 0 : -1;
}

std::string_view fieldText(const char* field, std::size_t size) {
    const void* nul = std::memchr(field, 0, size);
    return {field, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : size};
}

void setField(char* field, std::size_t size, std::string_view text) {
    if (size == 0) return;
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memmove(field, text.data(), n);
    field[n] = '\0';
}

namespace {

bool leadingTrimmed(unsigned char c) { return c >= 1 && c <= 32; }
bool trailingTrimmed(unsigned char c) { return c < 33; }

std::size_t trimSpan(char* text, std::size_t length) {
    std::size_t start = 0;
    while (start < length && leadingTrimmed(static_cast<unsigned char>(text[start]))) ++start;
    std::size_t end = length;
    while (end > start && trailingTrimmed(static_cast<unsigned char>(text[end - 1]))) --end;
    const std::size_t kept = end - start;
    if (start > 0) std::memmove(text, text + start, kept);
    return kept;
}

}  // namespace

std::size_t trimInPlace(char* text) {
    const std::size_t kept = trimSpan(text, std::strlen(text));
    text[kept] = '\0';
    return kept;
}

std::size_t trimField(char* field, std::size_t size) {
    const std::size_t kept = trimSpan(field, fieldText(field, size).size());
    if (kept < size) field[kept] = '\0';
    return kept;
}

}  // namespace config
