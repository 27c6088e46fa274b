/*
 * Builds a whole base in memory from numbered texts whose escapes are still as written. The texts
 * are first gathered into one string, since the model needs the frequencies of the entire base
 * before any text can be coded. Packing then fixes the place of each coded text, and the header
 * follows because it needs the block count and table offset. `image` is assigned last, so a
 * failure leaves it untouched.
 */
#include "msgbase/base_writer.h"

#include <algorithm>
#include <cstring>

#include "msgbase/coder.h"
#include "msgbase/format.h"

namespace msgbase {

int buildBase(std::vector<BaseText> texts, std::string& image, std::string& error, std::size_t blockSize) {
    // Puts equal numbers side by side, so comparing neighbours finds duplicates, and gives the
    // index its ascending order.
    std::sort(texts.begin(), texts.end(), [](const BaseText& a, const BaseText& b) { return a.number < b.number; });
    if (texts.size() > 0xFFFF) {
        error = "more than 65535 messages";
        return -1;
    }
    std::string all;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0 && texts[i].number == texts[i - 1].number) {
            error = "message " + std::to_string(texts[i].number) + " is given twice";
            return -1;
        }
        if (texts[i].coded.size() > 0xFFFF) {
            error = "message " + std::to_string(texts[i].number) + " is longer than 65535 characters";
            return -1;
        }
        all += texts[i].coded;
    }
    const Model model = buildModel(all);

    std::vector<std::string> stored(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        stored[i] = encodeText(model, texts[i].coded);
        // Coding can lengthen a text: a byte that makes up 1/1024 of the base costs about 10 bits.
        if (stored[i].size() > 0xFFFF) {
            error = "message " + std::to_string(texts[i].number) + " does not compress into 65535 bytes";
            return -1;
        }
    }

    // Pack the texts into blocks, in index order.
    std::vector<std::size_t> blockSizes;
    std::vector<format::Entry> entries(texts.size());
    const std::size_t blocksStart = format::kIndexOffset + texts.size() * format::kEntrySize;
    std::string blockBytes;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::size_t size = stored[i].size();
        // With 4096-byte blocks, stored sizes 3000, 1000 and 200 give block 0 the first two (4000
        // bytes) and block 1 the third.
        if (blockSizes.empty() || (blockSizes.back() + size > blockSize && blockSizes.back() > 0)) {
            blockSizes.push_back(0);
        }
        // Takes effect only when `blockSize` exceeds 65535; block sizes and offsets must fit 16
        // bits.
        if (blockSizes.back() + size > 0xFFFF) blockSizes.push_back(0);
        entries[i] = format::Entry{texts[i].number,
                                   static_cast<std::uint16_t>(texts[i].coded.size()),
                                   static_cast<std::uint16_t>(size),
                                   static_cast<std::uint32_t>(blocksStart + blockBytes.size()),
                                   static_cast<std::uint16_t>(blockSizes.size() - 1),
                                   static_cast<std::uint16_t>(blockSizes.back())};
        blockSizes.back() += size;
        blockBytes += stored[i];
    }
    // The casts above may have cut an offset or block number short; this check rejects such a base
    // before anything is written out.
    if (blockSizes.size() > 0xFFFF || blocksStart + blockBytes.size() + 2 * blockSizes.size() > 0xFFFFFFFFull) {
        error = "the base is too large";
        return -1;
    }

    // The zero fill also supplies the header's reserved bytes and bytes 6 and 7 of each index
    // entry, which are not written below.
    std::string out(blocksStart, '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    std::memcpy(p, format::kSignature, sizeof format::kSignature);
    format::put16(p + format::kVersionAt, format::kVersion);
    format::put16(p + format::kCountAt, static_cast<std::uint32_t>(texts.size()));
    format::put16(p + format::kBlockCountAt, static_cast<std::uint32_t>(blockSizes.size()));
    format::put32(p + format::kBlockTableAt, static_cast<std::uint32_t>(blocksStart + blockBytes.size()));
    for (std::size_t w = 0; w < format::kModelWords; ++w) format::put16(p + format::kModelOffset + 2 * w, model.words[w]);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        unsigned char* e = p + format::kIndexOffset + i * format::kEntrySize;
        format::put16(e, entries[i].number);
        format::put16(e + 2, entries[i].textLength);
        format::put16(e + 4, entries[i].storedLength);
        format::put32(e + 8, entries[i].offset);
        format::put16(e + 12, entries[i].block);
        format::put16(e + 14, entries[i].blockOffset);
    }
    // Appending may move the buffer, so `p` must not be used from here on.
    out += blockBytes;
    for (std::size_t size : blockSizes) {
        unsigned char two[2];
        format::put16(two, static_cast<std::uint32_t>(size));
        out.append(reinterpret_cast<const char*>(two), 2);
    }
    image = std::move(out);
    return 0;
}

}  // namespace msgbase
