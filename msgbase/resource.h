#pragma once
// Resources bound to a program file: data carried after the load image (ELF
// loaders ignore trailing bytes), or in a separate resource file (.TRF) of
// the same layout. The area lies at the very end of the file:
//
//   directory   40 x count  entries: name (31 bytes, NUL-padded), kind (8
//                           bits; 13 is data looked up by name), 32-bit
//                           offset of the data from the end of the
//                           directory, 32-bit length of the data
//   data        varies
//   trailer     14          "IDCRES", NUL, a zero byte; 32-bit length of the
//                           whole area, trailer included; 16-bit count
//
// All numbers little-endian. A reader checks that the area lies inside the
// file, the directory inside the area and each resource's data between the
// directory and the trailer; anything else counts as no resources at all.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace msgbase {

inline constexpr std::size_t kTrailerSize = 14;
inline constexpr std::size_t kResourceEntrySize = 40;
inline constexpr std::size_t kResourceNameSize = 31;
inline constexpr std::uint8_t kNamedDataKind = 13;
inline constexpr const char* kMessageResource = "message";

struct Resource {
    std::string name;
    std::uint8_t kind = 0;
    std::uint64_t offset = 0;  // from the start of the file
    std::uint64_t length = 0;
};

// Reads `size` bytes at `offset` of the file into `out`; false when it cannot.
using ReadAt = std::function<bool(std::uint64_t offset, std::size_t size, void* out)>;

// The resources of a file of `fileLength` bytes: 0 and the list, or -1 when
// the file carries no valid resource area. `areaStart` (optional) receives
// where the area begins.
int readResources(const ReadAt& readAt, std::uint64_t fileLength, std::vector<Resource>& out,
                  std::uint64_t* areaStart = nullptr) noexcept;
// The same over bytes in memory.
int readResources(std::string_view file, std::vector<Resource>& out,
                  std::uint64_t* areaStart = nullptr) noexcept;

// Finds a resource by name and kind; true when found.
bool findResource(const std::vector<Resource>& resources, std::string_view name,
                  std::uint8_t kind, Resource& found) noexcept;

struct ResourceData {
    std::string name;  // at most 30 characters
    std::uint8_t kind = kNamedDataKind;
    std::string data;
};

// A complete resource area: directory, data and trailer. Empty when a name is
// too long or the area would exceed 32-bit lengths.
std::string buildResourceArea(const std::vector<ResourceData>& resources);

// Binds the resources to a program file: an area already at its end is
// replaced, the program's bytes before it are kept. The file is rewritten
// through a temporary file beside it, keeping its permissions. 0, or -1 with
// a reason in `error`.
int bindResources(const std::string& hostPath, const std::vector<ResourceData>& resources,
                  std::string& error);

}  // namespace msgbase
