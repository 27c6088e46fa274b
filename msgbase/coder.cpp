#include "msgbase/coder.h"

#include <algorithm>
#include <vector>

#include "msgbase/format.h"

namespace msgbase {

namespace {

constexpr std::uint32_t kHalf = 0x8000;
constexpr std::uint32_t kQuarter = 0x4000;
constexpr std::uint32_t kThreeQuarters = 0xC000;

}  // namespace

bool Model::valid() const noexcept {
    for (unsigned w = 2; w < format::kModelWords; ++w) {
        if (words[w] < words[w - 1]) return false;
    }
    return total() >= 1 && total() <= format::kMaxTotal;
}

Model buildModel(std::string_view allCodedCharacters) {
    std::uint64_t counts[256] = {};
    for (unsigned char c : allCodedCharacters) ++counts[c];
    std::uint64_t sum = allCodedCharacters.size();
    if (sum == 0) {
        counts[0x20] = 1;  // an empty base still needs a model the reader accepts
        sum = 1;
    }
    if (sum > format::kMaxTotal) {
        // Scale to leave room for the bytes that round down to 0 and are
        // raised to 1: at most 256 of them, so the total stays in bounds.
        const std::uint64_t target = format::kMaxTotal - 256;
        for (auto& count : counts) {
            if (count != 0) count = std::max<std::uint64_t>(1, count * target / sum);
        }
    }
    Model model;
    for (unsigned s = 0; s < 256; ++s) {
        model.words[s + 2] = static_cast<std::uint16_t>(model.words[s + 1] + counts[s]);
    }
    return model;
}

Decoder::Decoder(const Model& model, const unsigned char* data, std::size_t size) noexcept
    : model_(model), data_(data), size_(size) {
    for (int i = 0; i < 16; ++i) value_ = (value_ << 1) | bit();
}

unsigned Decoder::bit() noexcept {
    if (bitPos_ >= size_ * 8) return 0;  // past the stored bytes: zeros
    const unsigned b = (data_[bitPos_ / 8] >> (7 - bitPos_ % 8)) & 1u;
    ++bitPos_;
    return b;
}

int Decoder::next() noexcept {
    if (broken_) return -1;
    const std::uint32_t total = model_.total();
    const std::uint32_t range = high_ - low_ + 1;
    if (value_ < low_ || value_ > high_ || high_ < low_) {
        broken_ = true;
        return -1;
    }
    const std::uint32_t target = ((value_ - low_ + 1) * total - 1) / range;
    // The largest s whose lower bound is at most the target. The bounds
    // never fall (valid()), so a binary search finds the same s as a search
    // from 255 downwards.
    const std::uint16_t* lowers = model_.words + 1;
    const int s = static_cast<int>(std::upper_bound(lowers, lowers + 256, target) - lowers) - 1;
    if (s < 0 || target >= model_.upper(static_cast<unsigned>(s))) {
        broken_ = true;  // no byte's interval holds the target
        return -1;
    }
    high_ = low_ + range * model_.upper(static_cast<unsigned>(s)) / total - 1;
    low_ = low_ + range * model_.lower(static_cast<unsigned>(s)) / total;
    for (;;) {
        if (((low_ ^ high_) & kHalf) == 0) {
            // top bits agree: that bit is settled
        } else if ((low_ & kQuarter) != 0 && (high_ & kQuarter) == 0) {
            // the interval straddles the middle: expand around it
            value_ ^= kQuarter;
            low_ &= ~kQuarter;
            high_ |= kQuarter;
        } else {
            break;
        }
        low_ = (low_ << 1) & 0xFFFF;
        high_ = ((high_ << 1) | 1) & 0xFFFF;
        value_ = ((value_ << 1) | bit()) & 0xFFFF;
    }
    return s;
}

namespace {

class BitWriter {
public:
    void put(unsigned bit) {
        if (count_ % 8 == 0) bytes_.push_back('\0');
        if (bit) bytes_.back() = static_cast<char>(bytes_.back() | (0x80 >> (count_ % 8)));
        ++count_;
    }
    void putWithFollow(unsigned bit, std::size_t& follow) {
        put(bit);
        for (; follow > 0; --follow) put(!bit);
    }
    std::size_t count() const { return count_; }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
    std::size_t count_ = 0;
};

}  // namespace

std::string encodeText(const Model& model, std::string_view text) {
    BitWriter out;
    std::uint32_t low = 0;
    std::uint32_t high = 0xFFFF;
    std::size_t follow = 0;
    std::size_t shifts = 0;
    const std::uint32_t total = model.total();
    for (unsigned char c : text) {
        const std::uint32_t range = high - low + 1;
        high = low + range * model.upper(c) / total - 1;
        low = low + range * model.lower(c) / total;
        for (;;) {
            if (high < kHalf) {
                out.putWithFollow(0, follow);
            } else if (low >= kHalf) {
                out.putWithFollow(1, follow);
                low -= kHalf;
                high -= kHalf;
            } else if (low >= kQuarter && high < kThreeQuarters) {
                ++follow;
                low -= kQuarter;
                high -= kQuarter;
            } else {
                break;
            }
            low = 2 * low;
            high = 2 * high + 1;
            ++shifts;
        }
    }
    // Two more bits settle a value inside the last interval whatever follows.
    ++follow;
    out.putWithFollow(low < kQuarter ? 0 : 1, follow);
    // The decoder reads its first 16 bits and one more per shift: store
    // them all, so that it never has to read past the text.
    while (out.count() < 16 + shifts || out.count() % 8 != 0) out.put(0);
    return out.take();
}

std::string applyEscapes(std::string_view coded) {
    std::string text(coded.size(), '\0');
    std::size_t count = 0;
    EscapeWriter writer;
    for (unsigned char c : coded) writer.put(c, text.data(), count, text.size());
    text.resize(count);
    return text;
}

}  // namespace msgbase
