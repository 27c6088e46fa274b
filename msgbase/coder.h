#pragma once
// The arithmetic coder of the message base: integer arithmetic coding after
// Witten, Neal and Cleary (1987) with 16-bit code values and one static model
// for the whole base (msgbase/format.h), and the escape rules that turn the
// coded characters into the text.
//
// Decoding one character: range = high - low + 1 (32 bits); target =
// ((value - low + 1) * total - 1) / range; the character is the largest s
// whose lower bound is at most the target. Then high = low + range *
// upper(s) / total - 1 and low = low + range * lower(s) / total, and the
// interval is renormalised: while the top bits of low and high agree, or low
// has bit 14 set and high has it clear (then bit 14 of the value is flipped,
// of low cleared and of high set first), all three shift left by one, high
// taking a 1 and the value the next input bit. Bits are read most
// significant first; past the stored bytes they read as 0.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace msgbase {

struct Model {
    std::uint16_t words[258] = {};

    std::uint32_t lower(unsigned s) const { return words[s + 1]; }
    std::uint32_t upper(unsigned s) const { return words[s + 2]; }
    std::uint32_t total() const { return words[257]; }
    // True when the words never fall and the total is 1 to 2^14 - 1: the
    // only models the decoder can work with.
    bool valid() const noexcept;
};

// Builds the model for a body of coded characters: byte frequencies scaled so
// the total stays within 16-bit coding, every byte that occurs at least 1.
Model buildModel(std::string_view allCodedCharacters);

class Decoder {
public:
    // `model` must be valid(); `data` holds `size` compressed bytes.
    Decoder(const Model& model, const unsigned char* data, std::size_t size) noexcept;
    // The next coded character, or -1 when the data cannot come from this
    // model (a damaged base); the decoder then stays at -1.
    int next() noexcept;

private:
    unsigned bit() noexcept;

    const Model& model_;
    const unsigned char* data_;
    std::size_t size_;
    std::size_t bitPos_ = 0;
    std::uint32_t low_ = 0;
    std::uint32_t high_ = 0xFFFF;
    std::uint32_t value_ = 0;
    bool broken_ = false;
};

// Encodes coded characters with the model (every character must have a
// non-empty interval). The result holds every bit the decoder reads for
// `text.size()` characters, padded with zero bits to whole bytes.
std::string encodeText(const Model& model, std::string_view text);

// The escape rules: a backslash is stored; a second backslash after it is
// dropped (and starts nothing); "n", "r" or "p" after it replace it with LF,
// CR or NUL; any other character is stored as it comes.
class EscapeWriter {
public:
    // Feeds one coded character into `out`, which holds `count` characters
    // and room for `limit`. Returns false, storing nothing, when a character
    // would have to be stored beyond `limit`.
    bool put(unsigned char c, char* out, std::size_t& count, std::size_t limit) noexcept {
        if (pending_) {
            pending_ = false;
            switch (c) {
            case '\\': return true;
            case 'n': out[count - 1] = '\n'; return true;
            case 'r': out[count - 1] = '\r'; return true;
            case 'p': out[count - 1] = '\0'; return true;
            default: break;
            }
        }
        if (count >= limit) return false;
        out[count++] = static_cast<char>(c);
        pending_ = c == '\\';
        return true;
    }
    bool pending() const noexcept { return pending_; }

private:
    bool pending_ = false;
};

// The text that a run of coded characters stands for.
std::string applyEscapes(std::string_view coded);

}  // namespace msgbase
