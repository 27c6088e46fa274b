#include "msgbase/resource.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include "msgbase/format.h"

namespace msgbase {

namespace {

// Compared over all eight bytes, the two NULs included.
constexpr char kTrailerMagic[8] = {'I', 'D', 'C', 'R', 'E', 'S', '\0', '\0'};

}  // namespace

int readResources(const ReadAt& readAt, std::uint64_t fileLength, std::vector<Resource>& out,
                  std::uint64_t* areaStart) noexcept {
    out.clear();
    try {
        if (fileLength < kTrailerSize) return -1;
        unsigned char trailer[kTrailerSize];
        if (!readAt(fileLength - kTrailerSize, kTrailerSize, trailer)) return -1;
        if (std::memcmp(trailer, kTrailerMagic, sizeof kTrailerMagic) != 0) return -1;
        const std::uint64_t areaLength = format::get32(trailer + 8);
        const std::uint64_t count = format::get16(trailer + 12);
        const std::uint64_t directorySize = count * kResourceEntrySize;
        // The area must lie inside the file and hold its directory and trailer.
        if (areaLength > fileLength || areaLength < directorySize + kTrailerSize) return -1;
        const std::uint64_t start = fileLength - areaLength;
        const std::uint64_t dataStart = start + directorySize;
        const std::uint64_t dataRoom = areaLength - directorySize - kTrailerSize;
        std::string directory(directorySize, '\0');
        if (directorySize != 0 && !readAt(start, directory.size(), directory.data())) return -1;
        std::vector<Resource> found;
        for (std::uint64_t i = 0; i < count; ++i) {
            const auto* e = reinterpret_cast<const unsigned char*>(directory.data()) + i * kResourceEntrySize;
            Resource r;
            r.name.assign(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), kResourceNameSize));
            r.kind = e[31];
            const std::uint64_t offset = format::get32(e + 32);
            r.length = format::get32(e + 36);
            if (offset > dataRoom || r.length > dataRoom - offset) return -1;
            r.offset = dataStart + offset;
            found.push_back(std::move(r));
        }
        out = std::move(found);
        if (areaStart) *areaStart = start;
        return 0;
    } catch (const std::bad_alloc&) {  // noexcept: a directory that cannot be held is not read
        out.clear();
        return -1;
    }
}

int readResources(std::string_view file, std::vector<Resource>& out, std::uint64_t* areaStart) noexcept {
    const ReadAt readAt = [file](std::uint64_t offset, std::size_t size, void* dst) {
        if (offset > file.size() || size > file.size() - offset) return false;
        std::memcpy(dst, file.data() + offset, size);
        return true;
    };
    return readResources(readAt, file.size(), out, areaStart);
}

// Name and kind must both match exactly, including case. The first match wins, and `found` is
// unchanged if there is none.
bool findResource(const std::vector<Resource>& resources, std::string_view name, std::uint8_t kind,
                  Resource& found) noexcept {
    for (const auto& r : resources) {
        if (r.kind == kind && r.name == name) {
            found = r;
            return true;
        }
    }
    return false;
}

// An empty string means the list was refused. It cannot be confused with an empty list, which
// still yields a trailer.
std::string buildResourceArea(const std::vector<ResourceData>& resources) {
    // The trailer stores the count in 16 bits.
    if (resources.size() > 0xFFFF) return {};
    std::string directory(resources.size() * kResourceEntrySize, '\0');
    std::string data;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const auto& r = resources[i];
        // The name must be shorter than its field, so at least one of the zero bytes set above
        // remains as terminator.
        if (r.name.empty() || r.name.size() >= kResourceNameSize) return {};
        if (data.size() + r.data.size() > 0xFFFFFFFFull) return {};
        auto* e = reinterpret_cast<unsigned char*>(directory.data()) + i * kResourceEntrySize;
        std::memcpy(e, r.name.data(), r.name.size());
        e[31] = r.kind;
        // The size before appending is this resource's offset: after a first resource of 100
        // bytes, the second gets offset 100.
        format::put32(e + 32, static_cast<std::uint32_t>(data.size()));
        format::put32(e + 36, static_cast<std::uint32_t>(r.data.size()));
        data += r.data;
    }
    const std::uint64_t areaLength = directory.size() + data.size() + kTrailerSize;
    if (areaLength > 0xFFFFFFFFull) return {};
    unsigned char trailer[kTrailerSize];
    std::memcpy(trailer, kTrailerMagic, sizeof kTrailerMagic);
    format::put32(trailer + 8, static_cast<std::uint32_t>(areaLength));
    format::put16(trailer + 12, static_cast<std::uint32_t>(resources.size()));
    return directory + data + std::string(reinterpret_cast<const char*>(trailer), kTrailerSize);
}

int bindResources(const std::string& hostPath, const std::vector<ResourceData>& resources,
                  std::string& error) {
    std::string program;
    {
        std::ifstream in(hostPath, std::ios::binary);
        if (!in) {
            error = "cannot read " + hostPath + ": " + std::strerror(errno);
            return -1;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        program = std::move(bytes).str();
    }
    std::vector<Resource> existing;
    std::uint64_t areaStart = 0;
    if (readResources(program, existing, &areaStart) == 0) program.resize(areaStart);
    const std::string area = buildResourceArea(resources);
    if (area.empty()) {
        error = "resource names must be 1 to 30 characters and the area under 4 GiB";
        return -1;
    }
    // msgbind's own work on a file of the build, named by a host path: the
    // C++ library's files, as msgc writes its outputs.
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::file_status was = fs::status(hostPath, ignored);
    const std::string temporary = hostPath + ".bind-tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(program.data(), static_cast<std::streamsize>(program.size()));
        out.write(area.data(), static_cast<std::streamsize>(area.size()));
        out.close();
        if (!out) {
            error = "cannot write " + temporary;
            std::remove(temporary.c_str());
            return -1;
        }
    }
    fs::permissions(temporary, fs::exists(was) ? was.permissions() : fs::perms(0755), ignored);
    if (std::rename(temporary.c_str(), hostPath.c_str()) != 0) {
        error = "cannot replace " + hostPath + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return -1;
    }
    return 0;
}

}  // namespace msgbase
