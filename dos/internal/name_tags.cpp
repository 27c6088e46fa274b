#include "dos/internal/name_tags.h"

#include "dos/ascii.h"

namespace dos::internal {
namespace {

constexpr std::uint32_t kEmpty = 0;
constexpr std::uint32_t kGone = 1;
constexpr std::size_t kFewestSlots = 64;

// A 64-bit hash of the bytes, folded or as they are (FNV-1a, then mixed so
// that every bit of it depends on every byte).
std::uint64_t hashOf(std::string_view name, bool folded) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : name) {
        h ^= static_cast<unsigned char>(folded ? toLower(c) : c);
        h *= 0x100000001b3ull;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

// The tag of a spelling among those of its fold: 0 in capitals (a name
// without letters too), 1 in small letters, a hash for the rest. So the
// two spellings a DOS program and a Unix one write are never taken for
// each other, nor for a mixed one.
std::uint32_t spellingTag(std::string_view name) {
    bool small = false;
    bool capital = false;
    for (const char c : name) {
        small = small || toUpper(c) != c;
        capital = capital || toLower(c) != c;
    }
    if (!small) return 0;
    if (!capital) return 1;
    return 2 + static_cast<std::uint32_t>(hashOf(name, false) % 254);
}

}  // namespace

void NameTags::reset(std::size_t names) {
    // Half full at most when read, so that it takes as many names again
    // before it is crowded.
    std::size_t slots = kFewestSlots;
    unsigned bits = 6;
    while (slots < names * 2) {
        slots *= 2;
        ++bits;
    }
    // The old table goes before the new one is made: never both at once.
    clear();
    slots_.assign(slots, kEmpty);
    shift_ = 64 - bits;
    live_ = 0;
    gone_ = 0;
}

void NameTags::clear() {
    std::vector<std::uint32_t>().swap(slots_);
    live_ = 0;
    gone_ = 0;
    shift_ = 64;
}

NameTags::Key NameTags::keyOf(std::string_view name) const {
    const std::uint64_t h = hashOf(name, true);
    std::uint32_t fold = static_cast<std::uint32_t>(h) & 0xFFFFFFu;
    if (fold == 0) fold = 1;  // a name's slot is never empty or removed
    const std::uint32_t spelling = spellingTag(name);
    const std::size_t home = shift_ >= 64 ? 0 : static_cast<std::size_t>(h >> shift_);
    return {home, fold, (fold << 8) | spelling};
}

bool NameTags::add(std::string_view name) {
    if (slots_.empty()) reset(0);
    if (contains(name)) return true;
    // One slot stays empty, where every search of the table ends.
    if (live_ + gone_ + 1 >= slots_.size()) return false;
    const Key key = keyOf(name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = key.home;; i = (i + 1) & mask) {
        if (slots_[i] == kEmpty || slots_[i] == kGone) {
            if (slots_[i] == kGone) --gone_;
            slots_[i] = key.value;
            ++live_;
            return true;
        }
    }
}

void NameTags::remove(std::string_view name) {
    if (slots_.empty()) return;
    const Key key = keyOf(name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = key.home; slots_[i] != kEmpty; i = (i + 1) & mask) {
        if (slots_[i] != key.value) continue;
        slots_[i] = kGone;
        --live_;
        ++gone_;
        return;
    }
}

unsigned NameTags::spellings(std::string_view name) const {
    if (slots_.empty()) return 0;
    const Key key = keyOf(name);
    const std::size_t mask = slots_.size() - 1;
    unsigned found = 0;
    for (std::size_t i = key.home; slots_[i] != kEmpty; i = (i + 1) & mask)
        if (slots_[i] > kGone && (slots_[i] >> 8) == key.fold) ++found;
    return found;
}

bool NameTags::contains(std::string_view name) const {
    if (slots_.empty()) return false;
    const Key key = keyOf(name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = key.home; slots_[i] != kEmpty; i = (i + 1) & mask)
        if (slots_[i] == key.value) return true;
    return false;
}

bool NameTags::misfit() const {
    const std::size_t slots = slots_.size();
    if (slots == 0) return false;
    // Crowded: at three quarters (removed names included, as they lengthen
    // every search of a run of slots). Mostly empty: below an eighth.
    return (live_ + gone_) * 4 > slots * 3 || (slots > kFewestSlots && live_ * 8 < slots);
}

}  // namespace dos::internal
