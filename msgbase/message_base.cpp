// Reading a message base: header checks, the index, the two reading modes and
// the text requests. Where a base is looked for is in locate.cpp.

#include "msgbase/message_base.h"

#include <cstring>
#include <new>

#include "dos/dos.h"
#include "msgbase/coder.h"
#include "msgbase/format.h"
#include "msgbase/internal/state.h"
#include "msgbase/resource.h"

namespace msgbase {

using format::Entry;

bool MessageBase::State::readAt(std::uint64_t offset, std::size_t size, void* out) const noexcept {
    if (offset > baseLength || size > baseLength - offset) return false;
    if (fromImage) {
        if (size != 0) std::memcpy(out, image.data() + offset, size);
        return true;
    }
    if (fd < 0) return false;
    return dos::readAt(fd, static_cast<long long>(baseOffset + offset), out, size) == static_cast<long>(size);
}

void MessageBase::State::reset() noexcept {
    if (fd >= 0) dos::close(fd);
    fd = -1;
    isOpen = false;
    fromImage = false;
    image.clear();
    image.shrink_to_fit();
    path.clear();
    origin.clear();
    baseOffset = baseLength = 0;
    index.clear();
    index.shrink_to_fit();
    blocks.clear();
    blocks.shrink_to_fit();
    mode = ReadMode::OnDemand;
}

// Reads header, model and index from the source set up by the caller.
int MessageBase::State::load(ReadMode wanted) noexcept {
    try {
        unsigned char header[format::kHeaderSize];
        if (!readAt(0, sizeof header, header)) return kErrorCannotOpen;
        if (std::memcmp(header, format::kSignature, sizeof format::kSignature) != 0) return kErrorSignature;
        if (format::get16(header + format::kVersionAt) != format::kVersion) return kErrorVersion;
        const std::size_t count = format::get16(header + format::kCountAt);
        blockCount = format::get16(header + format::kBlockCountAt);
        blockTable = format::get32(header + format::kBlockTableAt);

        unsigned char words[format::kModelSize];
        if (!readAt(format::kModelOffset, sizeof words, words)) return kErrorCannotOpen;
        for (std::size_t w = 0; w < format::kModelWords; ++w) model.words[w] = format::get16(words + 2 * w);
        if (!model.valid()) return kErrorCannotOpen;

        if (format::kIndexOffset + count * format::kEntrySize > baseLength) return kErrorCannotOpen;
        std::string raw(count * format::kEntrySize, '\0');
        if (!readAt(format::kIndexOffset, raw.size(), raw.data())) return kErrorCannotOpen;
        index.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            index[i] = format::readEntry(reinterpret_cast<const unsigned char*>(raw.data()) + i * format::kEntrySize);
        }
        isOpen = true;
        mode = ReadMode::OnDemand;
        return wanted == ReadMode::InMemory ? loadBlocks() : 0;
    } catch (const std::bad_alloc&) {  // the open is noexcept: its code says memory ran out
        return kErrorNoMemory;
    }
}

// Reads every text block into memory, as the block size table gives them,
// from the end of the index on. A table that claims more than the base holds
// fails the whole load.
int MessageBase::State::loadBlocks() noexcept {
    try {
        if (blockTable > baseLength || blockCount * 2 > baseLength - blockTable) return kErrorCannotOpen;
        std::string table(static_cast<std::size_t>(blockCount) * 2, '\0');
        if (!readAt(blockTable, table.size(), table.data())) return kErrorCannotOpen;
        std::vector<std::string> loaded(blockCount);
        std::uint64_t at = format::kIndexOffset + index.size() * format::kEntrySize;
        for (std::size_t b = 0; b < blockCount; ++b) {
            const std::size_t size = format::get16(reinterpret_cast<const unsigned char*>(table.data()) + 2 * b);
            loaded[b].resize(size);
            if (!readAt(at, size, loaded[b].data())) return kErrorCannotOpen;
            at += size;
        }
        blocks = std::move(loaded);
        mode = ReadMode::InMemory;
        if (fd >= 0) dos::close(fd);  // every text is in memory now
        fd = -1;
        return 0;
    } catch (const std::bad_alloc&) {
        return kErrorNoMemory;
    }
}

// Opens a host file and serves [offset, offset + length) of it as the base.
int MessageBase::State::openRegion(const std::string& hostPath, std::uint64_t offset, std::uint64_t length) noexcept {
    // Never blocks, and only an ordinary file (dos.h): a pipe put in the
    // base's place must not hang either program at its start.
    fd = dos::openHost(hostPath.c_str(), dos::Access::Read);
    if (fd < 0) return kErrorCannotOpen;
    dos::EntryStatus st;
    if (dos::fileStatus(fd, st) != 0 || !st.ordinary) return kErrorCannotOpen;
    const auto fileLength = static_cast<std::uint64_t>(st.size);
    if (length == UINT64_MAX) length = fileLength;
    if (offset > fileLength || length > fileLength - offset) return kErrorCannotOpen;
    try {
        path = hostPath;
    } catch (const std::bad_alloc&) {  // the open is noexcept: its code says memory ran out
        return kErrorNoMemory;
    }
    baseOffset = offset;
    baseLength = length;
    return 0;
}

// A linear search that needs no order in the index; if a number occurs twice, the first entry
// wins. The pointer leads into `index` and is good only until the next `reset`.
const Entry* MessageBase::State::find(std::uint16_t number) const noexcept {
    for (const auto& e : index) {
        if (e.number == number) return &e;
    }
    return nullptr;
}

// Decodes one entry with `limit` characters of room in `out` (the text after
// the escapes). Returns the error code; `count` receives the characters.
int MessageBase::State::decode(const Entry& e, char* out, std::size_t limit, std::size_t& count) noexcept {
    count = 0;
    const unsigned char* data = nullptr;
    if (mode == ReadMode::InMemory) {
        if (e.block >= blocks.size()) return kErrorCannotOpen;
        const std::string& block = blocks[e.block];
        if (e.blockOffset > block.size() || e.storedLength > block.size() - e.blockOffset) return kErrorCannotOpen;
        data = reinterpret_cast<const unsigned char*>(block.data()) + e.blockOffset;
    } else if (fromImage) {
        if (e.offset > baseLength || e.storedLength > baseLength - e.offset) return kErrorCannotOpen;
        data = reinterpret_cast<const unsigned char*>(image.data()) + e.offset;
    } else {
        try {
            scratch.resize(e.storedLength);
        } catch (const std::bad_alloc&) {  // the read is noexcept: its code says memory ran out
            return kErrorNoMemory;
        }
        if (!readAt(e.offset, e.storedLength, scratch.data())) return kErrorCannotOpen;
        data = scratch.data();
    }
    Decoder decoder(model, data, e.storedLength);
    EscapeWriter writer;
    for (std::size_t i = 0; i < e.textLength; ++i) {
        const int c = decoder.next();
        if (c < 0) break;  // damaged data: keep what came out whole
        if (!writer.put(static_cast<unsigned char>(c), out, count, limit)) break;
    }
    return 0;
}

// The state exists from construction on, so the other methods use `state_` without a null test.
MessageBase::MessageBase() : state_(std::make_unique<State>()) {}
MessageBase::~MessageBase() { state_->reset(); }

// The common end of the open calls. `code` is the result of setting up the source, and `load` runs
// only if that was 0. On failure everything is released first and the code stored afterwards, so
// `lastError` still tells why no base is open.
int MessageBase::finish(int code, ReadMode mode, std::string origin) noexcept {
    State& s = *state_;
    if (code == 0) code = s.load(mode);
    if (code != 0) {
        s.reset();
    } else {
        s.origin = std::move(origin);
    }
    s.error = code;
    return code;
}

int MessageBase::openFile(const std::string& hostPath, ReadMode mode) noexcept {
    // The previous base is given up before the new one is tried, so a failed open leaves none
    // open.
    state_->reset();
    return finish(state_->openRegion(hostPath, 0, UINT64_MAX), mode, hostPath);
}

int MessageBase::openBound(const std::string& hostPath, ReadMode mode) noexcept {
    State& s = *state_;
    s.reset();
    int code = s.openRegion(hostPath, 0, UINT64_MAX);
    if (code == 0) {
        std::vector<Resource> resources;
        Resource message;
        // At this point the region is the whole file, so the resource reader's offsets are file
        // offsets.
        if (readResources([&s](std::uint64_t o, std::size_t n, void* d) { return s.readAt(o, n, d); },
                          s.baseLength, resources) != 0 ||
            !findResource(resources, kMessageResource, kNamedDataKind, message)) {
            code = kErrorCannotOpen;
        } else {
            // Narrows the region to the resource; from here on `readAt` counts from the start of
            // the message base. `readResources` has already checked that the range lies inside the
            // file.
            s.baseOffset = message.offset;
            s.baseLength = message.length;
        }
    }
    return finish(code, mode, hostPath);
}

int MessageBase::openImage(std::string_view bytes) noexcept {
    State& s = *state_;
    s.reset();
    try {
        s.image.assign(bytes.data(), bytes.size());
    } catch (const std::bad_alloc&) {  // the open is noexcept: its code says memory ran out
        s.error = kErrorNoMemory;
        return kErrorNoMemory;
    }
    s.fromImage = true;
    s.baseLength = bytes.size();
    return finish(0, ReadMode::OnDemand, "(memory)");
}

void MessageBase::close() noexcept {
    state_->reset();
    state_->error = 0;
}

int MessageBase::setReadMode(ReadMode mode) noexcept {
    State& s = *state_;
    // With no base open this does nothing and reports 0, leaving the earlier error in place.
    if (!s.isOpen || s.mode == mode) return 0;
    // If loading fails, the base stays open and goes on reading on demand.
    if (mode == ReadMode::InMemory) return s.error = s.loadBlocks();
    // An image is still held in memory and needs no reopening. For a file, `baseOffset` and
    // `baseLength` are unchanged, so a bound resource is still read from its own region.
    if (!s.fromImage) {
        // Back to reading from the file: it must be there again.
        s.fd = dos::openHost(s.path.c_str(), dos::Access::Read);
        if (s.fd < 0) return s.error = kErrorCannotOpen;
    }
    s.blocks.clear();
    s.mode = ReadMode::OnDemand;
    return 0;
}

bool MessageBase::isOpen() const noexcept { return state_->isOpen; }
int MessageBase::lastError() const noexcept { return state_->error; }
const std::string& MessageBase::origin() const noexcept { return state_->origin; }

bool MessageBase::contains(std::uint16_t number) const noexcept {
    return state_->isOpen && state_->find(number) != nullptr;
}

const char* MessageBase::text(std::uint16_t number) noexcept {
    State& s = *state_;
    // `error` is not touched here, so the reason the open failed remains available.
    if (!s.isOpen) return kNoBaseText;
    const Entry* e = s.find(number);
    if (!e) {
        s.error = kErrorNoMessage;
        return kNoBaseText;
    }
    std::size_t count = 0;
    // The limit leaves room for the terminator: 254 characters fill positions 0 to 253 and the NUL
    // goes to 254.
    const int code = s.decode(*e, s.buffer, kDisplayLimit, count);
    s.error = code;
    if (code != 0) return kNoBaseText;
    s.buffer[count] = '\0';
    return s.buffer;
}

std::string MessageBase::wholeText(std::uint16_t number) {
    State& s = *state_;
    if (!s.isOpen) return {};  // lastError() keeps why there is no base
    const Entry* e = s.find(number);
    if (!e) {
        s.error = kErrorNoMessage;
        return {};
    }
    // Sized for the full decoded length, then cut to the characters actually written, or to
    // nothing on an error.
    std::string out(e->textLength, '\0');
    std::size_t count = 0;
    s.error = s.decode(*e, out.data(), out.size(), count);
    out.resize(s.error == 0 ? count : 0);
    return out;
}

bool MessageBase::helpPage(std::uint16_t number, HelpPage& page) {
    if (!state_->isOpen) return false;
    if (!contains(number)) {
        state_->error = kErrorNoMessage;
        return false;
    }
    const std::string decoded = wholeText(number);
    // `wholeText` sets the error on every request for a number it finds, so a value left from an
    // earlier request cannot mislead this test. `page` is not changed on failure.
    if (state_->error != 0) return false;
    page = parseHelpPage(decoded);
    return true;
}

std::function<std::string(std::uint16_t number)> textSource(std::shared_ptr<MessageBase> base) {
    return [base = std::move(base)](std::uint16_t number) {
        if (base == nullptr || !base->contains(number)) return std::string(kNoBaseText);
        std::string text = base->wholeText(number);
        return base->lastError() == 0 ? text : std::string(kNoBaseText);
    };
}

}  // namespace msgbase
