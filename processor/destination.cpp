#include "processor/destination.h"

#include <new>

#include "dos/find.h"
#include "processor/file_name.h"
#include "processor/host_files.h"

namespace processor {

bool Destination::keep() {
    if (directory_.empty()) return false;
    kept_.emplace();
    return kept_->keep(directory_.c_str(), dos::Writers::Program);
}

void Destination::removeLeftoverCopies(dos::Handle list) noexcept {
    try {
        const std::string pattern = directory_ + std::string(kPartialPrefix) + "*";
        dos::FindData found;
        for (int more = dos::findFirst(pattern.c_str(), dos::kAttrArchive | dos::kAttrHidden, found); more == 0;
             more = dos::findNext(found)) {
            if (!found.name.starts_with(kPartialPrefix) || !isAddressableEntryName(found.name)) continue;
            const std::string path = directory_ + found.name;
            const dos::Handle file = dos::open(path.c_str(), dos::Access::Read, dos::Links::Refuse);
            // Never the list itself under such a name: it is nobody's copy.
            const bool leftover = isLeftover(file) && !sameOpenFile(file, list);
            if (file != dos::kNoHandle) dos::close(file);
            if (leftover) dos::remove(path.c_str());
        }
    } catch (const std::bad_alloc&) {  // a leftover kept for want of memory is the next run's to remove
    }
}

}  // namespace processor
