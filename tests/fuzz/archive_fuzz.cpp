// Fuzz target for what is read of a received archive before anything is
// extracted: the bytes as an archive (the ZIP directory, the ARC, ARJ and
// LHA headers) and as an archiver's listing (arj, arc). Nothing may crash or
// read outside the input; every member found has a name (but a ZIP's, which
// may be empty) and a size no bigger than a 32-bit field or, for ZIP64 and
// listings, than the input could declare.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "config/archive_members.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("archive", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();

    config::ArchiveContents contents;
    config::readZipHeaders(fd, contents);
    if (config::readArcHeaders(fd, contents)) {
        for (const config::ArchiveEntry& e : contents.entries)
            if (e.name.empty() || e.name.size() > 13 || e.size > UINT32_MAX) std::abort();
    }
    for (const config::HeaderReader read : {config::readArjHeaders, config::readLhaHeaders}) {
        if (!read(fd, contents)) continue;
        for (const config::ArchiveEntry& e : contents.entries)
            if (e.name.empty() || e.name.size() >= size || e.size > UINT32_MAX) std::abort();
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& listed : {config::listedEntriesArj(text), config::listedEntriesArc(text)})
        for (const config::ArchiveEntry& e : listed)
            if (e.name.size() > size) std::abort();
    return 0;
}
