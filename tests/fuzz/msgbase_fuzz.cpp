// Fuzz target for the message base reader: the bytes are taken as a program
// file that may carry a bound base (the resource trailer), and as a base file
// of their own; every text the index names is asked for in both reading
// modes. Nothing is read from disk.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "msgbase/format.h"
#include "msgbase/message_base.h"
#include "msgbase/resource.h"

namespace {

void exercise(std::string_view bytes) {
    msgbase::MessageBase base;
    if (base.openImage(bytes) != 0) {
        (void)base.text(35);
        return;
    }
    // The numbers the index claims to hold, as far as the bytes go.
    std::vector<std::uint16_t> numbers = {0, 35, 0xFFFF};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t count = bytes.size() >= msgbase::format::kHeaderSize ? msgbase::format::get16(p + 8) : 0;
    for (std::size_t i = 0; i < count && i < 16; ++i) {
        const std::size_t at = msgbase::format::kIndexOffset + i * msgbase::format::kEntrySize;
        if (at + 2 > bytes.size()) break;
        numbers.push_back(msgbase::format::get16(p + at));
    }
    for (msgbase::ReadMode mode : {msgbase::ReadMode::OnDemand, msgbase::ReadMode::InMemory}) {
        (void)base.setReadMode(mode);
        for (std::uint16_t n : numbers) {
            if (base.text(n) == nullptr) __builtin_trap();
            if (mode == msgbase::ReadMode::OnDemand) {
                msgbase::HelpPage page;  // the whole-text request under it
                (void)base.helpPage(n, page);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<msgbase::Resource> resources;
    if (msgbase::readResources(bytes, resources) == 0) {
        for (const auto& r : resources) {
            if (r.offset > size || r.length > size - r.offset) __builtin_trap();  // the parser's promise
        }
        msgbase::Resource message;
        if (msgbase::findResource(resources, msgbase::kMessageResource, msgbase::kNamedDataKind, message)) {
            exercise(bytes.substr(message.offset, message.length));
        }
    }
    exercise(bytes);
    (void)msgbase::parseHelpPage(bytes);
    return 0;
}
