#include "config/config.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "config/archive_kind.h"
#include "dos/dos.h"
#include "dos/replace.h"
#include "dos/unnamed.h"

namespace config {

void setDefaults(Record& rec) {
    std::memset(&rec, 0, sizeof rec);
    for (const ArchiveKind& kind : kArchiveKinds) setField(rec.*kind.command, kind.defaultCommand);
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

namespace {

// The directory part of a host path ("." for a bare name).
std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int failed(SaveFailure* failure, SaveStep step, int error, const std::string& path) {
    if (failure != nullptr) *failure = {step, error != 0 ? error : EIO, path};
    return -1;
}

// Writes the whole record and commits it; the step that failed, or None.
SaveStep writeWhole(dos::Handle file, const Record& rec, int& error) {
    errno = 0;
    const long put = dos::write(file, &rec, sizeof rec);
    if (put != static_cast<long>(sizeof rec)) {
        // A short write without a reason is a full disk, as on DOS.
        error = put >= 0 && errno == 0 ? ENOSPC : errno;
        return SaveStep::Write;
    }
    if (dos::commit(file) != 0) {
        error = errno;
        return SaveStep::Commit;
    }
    return SaveStep::None;
}

}  // namespace

int writeConfiguration(const Record& rec, SaveFailure* failure) { return Saver().save(rec, failure); }

int Saver::save(const Record& rec, SaveFailure* failure) const {
    try {
        const std::string target = dos::finalPath(kFileName);
        const std::string directory = directoryOf(target);
        const std::string newFile = (directory == "/" ? "" : directory) + "/" + kNewFileName;
        const bool replacing = dos::exists(target.c_str());

        // What this process may not write, it does not replace either: a
        // read-only KORVELD.CFG stays as the sysop made it.
        if (replacing && dos::isFile(target.c_str())) {
            const dos::Handle old = dos::open(target.c_str(), dos::Access::Write);
            if (old == dos::kNoHandle) return failed(failure, SaveStep::OldFile, errno, target);
            dos::close(old);
        }

        // The leftover of a killed save goes first: there is only ever one.
        dos::remove(newFile.c_str());

        // An unnamed file vanishes by itself if the save is killed while it
        // is written; it takes the temporary name only once it is whole.
        int error = 0;
        dos::Handle file =
            newFile_ == NewFile::UnnamedWhereAble ? dos::createUnnamed(directory.c_str()) : dos::kNoHandle;
        const bool unnamed = file != dos::kNoHandle;
        if (!unnamed) {
            file = dos::createNew(newFile.c_str());
            if (file == dos::kNoHandle) return failed(failure, SaveStep::Create, errno, newFile);
        }
        if (replacing) dos::takeAttributes(file, target.c_str());
        SaveStep step = writeWhole(file, rec, error);
        if (step == SaveStep::None && unnamed && dos::linkUnnamed(file, newFile.c_str()) != 0) {
            step = SaveStep::Create;
            error = errno;
        }
        if (dos::close(file) != 0 && step == SaveStep::None) {
            step = SaveStep::Write;
            error = errno;
        }
        if (step != SaveStep::None) {
            if (!unnamed) dos::remove(newFile.c_str());
            return failed(failure, step, error, newFile);
        }

        if (dos::replace(newFile.c_str(), target.c_str()) != 0) {
            error = errno;
            dos::remove(newFile.c_str());
            return failed(failure, SaveStep::Rename, error, target);
        }
        if (dos::commitDirectory(directory.c_str()) != 0)
            return failed(failure, SaveStep::CommitDirectory, errno, directory);
        return 0;
    } catch (const std::bad_alloc&) {  // told as a write without memory; the old file stays
        return failed(failure, SaveStep::Write, ENOMEM, kFileName);
    }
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
