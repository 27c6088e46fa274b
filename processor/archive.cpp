#include "processor/archive.h"

#include "processor/run_state.h"

namespace processor {

unsigned archiveKindOf(unsigned char signatureByte) noexcept {
    // The first byte of each archive kind's files.
    switch (signatureByte) {
        case 0x50: return kKindZip;  // "P" of "PK"
        case 0x60: return kKindArj;
        case 0x22: return kKindLha;
        case 0x1A: return kKindArc;
        default: return 0;
    }
}

void extractArchiveDescription() noexcept {}

}  // namespace processor
