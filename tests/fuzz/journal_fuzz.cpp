// Fuzz target for the placement journal's reader. The bytes are a journal's
// text as found in the TIC directory: cut short by a crash, damaged, or a
// file that a remote system sent under a journal's name. Whatever parses
// must write back to a text that parses to the same journal, and that text
// must be the same again when written once more (versions 1 and 2 are written as
// version 3; version 4 keeps its listings and replaced files).

#include <cstddef>
#include <cstdint>
#include <string>

#include "processor/journal.h"

namespace {

bool same(const processor::Journal& a, const processor::Journal& b) {
    if ((a.version >= 4) != (b.version >= 4) || a.offset != b.offset || a.files.size() != b.files.size()) return false;
    for (std::size_t i = 0; i < a.files.size(); ++i) {
        const processor::JournalFile& x = a.files[i];
        const processor::JournalFile& y = b.files[i];
        if (!(x.identity == y.identity) || x.deleteInbound != y.deleteInbound || x.deleteTic != y.deleteTic ||
            x.destination != y.destination || x.inbound != y.inbound || x.ticPath != y.ticPath || x.entry != y.entry ||
            !(x.inboundVersion == y.inboundVersion) || !(x.ticVersion == y.ticVersion) ||
            !(x.copyVersion == y.copyVersion) || x.listing != y.listing || x.listingName != y.listingName ||
            x.listingLines != y.listingLines || x.replaced.size() != y.replaced.size())
            return false;
        for (std::size_t j = 0; j < x.replaced.size(); ++j)
            if (x.replaced[j].path != y.replaced[j].path || !(x.replaced[j].version == y.replaced[j].version))
                return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    processor::Journal journal;
    if (!processor::parseJournal(text, journal)) return 0;
    const std::string written = processor::formatJournal(journal);
    processor::Journal again;
    if (!processor::parseJournal(written, again) || !same(journal, again)) __builtin_trap();
    if (processor::formatJournal(again) != written) __builtin_trap();
    return 0;
}
