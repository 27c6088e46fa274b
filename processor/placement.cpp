#include "processor/placement.h"

#include <cstring>
#include <string>

#include "config/config.h"
#include "dos/dos.h"
#include "dos/find.h"
#include "processor/list_writer.h"
#include "processor/partial_copy.h"
#include "processor/run_state.h"
#include "processor/tic_reader.h"

namespace processor {
namespace {

// The directory part of a DOS path, separator (or drive colon) included.
std::string directoryOf(const char* path) {
    const std::string text(path);
    const std::size_t last = text.find_last_of("\\/:");
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// Copies block by block; kCopied when every byte read was written and the
// copy holds as many bytes as the source.
int copyBlocks(dos::Handle source, dos::Handle target) noexcept {
    char block[kCopyBlock];
    long long copied = 0;
    for (;;) {
        const long got = dos::read(source, block, sizeof block);
        // A read error is not the end of the file: a copy cut short by it
        // must never be listed, nor its source deleted.
        if (got < 0) return kCannotCopy;
        if (got == 0) break;
        if (dos::write(target, block, static_cast<std::size_t>(got)) != got) return kShortWrite;
        copied += got;
        if (got < kCopyBlock) break;
    }
    // A source that changed under us (still being received) is left for the
    // next run.
    return copied == dos::length(source) ? kCopied : kCannotCopy;
}

}  // namespace

int copyReceivedFile(const char* source, const char* destination) noexcept {
    try {
        if (std::strcmp(source, destination) == 0) return kSameFile;
        // Before the duplicate test: two spellings of one file must never
        // make the file its own duplicate (which deletes the only copy).
        if (dos::sameFile(source, destination)) return kSameFile;
        if (dos::exists(destination)) return kDuplicate;

        const dos::Handle in = dos::open(source, dos::Access::Read);
        if (in == dos::kNoHandle) return kCannotCopy;
        const std::string directory = directoryOf(destination);
        const std::string partial = directory + nextPartialName();
        const dos::Handle out = dos::createNew(partial.c_str());
        if (out == dos::kNoHandle) {
            dos::close(in);
            return kCannotCopy;
        }
        holdPartial(out);

        int code = copyBlocks(in, out);
        if (code == kCopied) {
            timespec stamp{};
            if (dos::getFileTime(in, stamp) == 0) dos::setFileTime(out, stamp);
            // The copy is on stable storage before it takes its name.
            if (dos::commit(out) != 0) code = kShortWrite;
        }
        dos::close(out);
        dos::close(in);
        if (code != kCopied) {
            dos::remove(partial.c_str());
            return code;
        }
        // The real name, never replacing: a file that arrived there since the
        // test above (a second run) keeps its place, and ours goes.
        if (dos::rename(partial.c_str(), destination) != 0) {
            dos::remove(partial.c_str());
            return dos::exists(destination) ? kDuplicate : kCannotCopy;
        }
        dos::commitDirectory(directory.empty() ? "." : directory.c_str());
        return kCopied;
    } catch (...) {
        return kCannotCopy;
    }
}

void placeReceivedFile() noexcept {
    try {
        RunState& state = runState();
        const config::Record& configuration = config::record();
        const std::string inbound = inboundPath();
        const std::string destination =
            std::string(config::fieldText(configuration.destinationDirectory)) + state.fileName;

        const int code = copyReceivedFile(inbound.c_str(), destination.c_str());
        if (code == kDuplicate) {
            if (configuration.renameTicWhenDuplicate) {
                std::string duplicate = state.ticPath;
                duplicate.replace(duplicate.size() - 3, 3, "EXT");
                dos::rename(state.ticPath.c_str(), duplicate.c_str());
            } else {
                dos::remove(inbound.c_str());
                dos::remove(state.ticPath.c_str());
            }
            return;
        }
        // Same file, or a failed copy: everything stays for the next run.
        if (code != kCopied) return;

        long long size = -1;
        const dos::Handle in = dos::open(inbound.c_str(), dos::Access::Read);
        if (in != dos::kNoHandle) {
            size = dos::length(in);
            dos::close(in);
        }
        if (size < 0) {
            const dos::Handle placed = dos::open(destination.c_str(), dos::Access::Read);
            size = placed == dos::kNoHandle ? 0 : dos::length(placed);
            if (placed != dos::kNoHandle) dos::close(placed);
        }
        // The entry is on disk before anything is deleted: a crash between
        // the two then loses no entry and no description. When the entry
        // could not be written, the inbound and TIC files stay.
        if (writeListEntry(size) != 0) return;
        if (configuration.deleteInboundAfterPlacing) dos::remove(inbound.c_str());
        if (configuration.deleteTicAfterPlacing) dos::remove(state.ticPath.c_str());
    } catch (...) {
    }
}

void removeLeftoverCopies() noexcept {
    try {
        const std::string directory(config::fieldText(config::record().destinationDirectory));
        const std::string pattern = directory + std::string(kPartialPrefix) + "*";
        dos::FindData found;
        for (int more = dos::findFirst(pattern.c_str(), dos::kAttrArchive | dos::kAttrHidden, found); more == 0;
             more = dos::findNext(found)) {
            if (!found.name.starts_with(kPartialPrefix)) continue;
            const std::string path = directory + found.name;
            const dos::Handle file = dos::open(path.c_str(), dos::Access::Read);
            const bool leftover = isLeftover(file);
            if (file != dos::kNoHandle) dos::close(file);
            if (leftover) dos::remove(path.c_str());
        }
    } catch (...) {
    }
}

}  // namespace processor
