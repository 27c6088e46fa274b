#pragma once
// What a kept directory knows of its names without holding them.
//
// A directory the processor works in may hold a million names; what the
// DOS layer must answer about them is "is there a name of this fold, in
// any spelling?" (almost always no, and then at once) and, rarely, "which
// spelling is it?". So it keeps, for each name, 4 bytes: a tag of the
// name's folded form (24 bits) and of its very spelling (8 bits), in an
// open-addressed table whose slot is picked by other bits of the same hash.
// A fold absent from the table is absent from the directory as it was read
// and changed through the DOS layer; one present is the directory's but
// for about one lookup in a million (a fold that shares its tag with
// another in the same run of slots); the spelling itself is then found on
// the directory (kept.cpp). Two spellings of one fold are two entries, so
// the table also says how many spellings a fold has; the spelling's tag
// tells the one in capitals and the one in small letters from each other
// and from every mixed one, so that when a fold has one spelling and it is
// one of those two, the host is asked for it and the directory is not read.
//
// The table cannot grow by itself (a slot's place is not kept in it): when
// it is crowded or mostly empty, its owner reads the directory again into
// one of a fitting size.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace dos::internal {

class NameTags {
public:
    // Empties the table and makes room for about `names` names.
    void reset(std::size_t names);
    void clear();

    // Adds a name (a spelling held already is not added again). False when
    // the table has no room left at all (its owner reads it anew).
    bool add(std::string_view name);
    // Removes this very spelling; nothing when it is not held.
    void remove(std::string_view name);

    // How many spellings of the fold of `name` the table holds.
    unsigned spellings(std::string_view name) const;
    // True when the table holds this very spelling.
    bool contains(std::string_view name) const;

    std::size_t size() const { return live_; }
    // Worth reading anew at another size: crowded (slow lookups) or
    // mostly empty (memory held for names that are gone).
    bool misfit() const;
    // The table's own memory, in bytes.
    std::size_t bytes() const { return slots_.capacity() * sizeof(std::uint32_t); }

private:
    struct Key {
        std::size_t home;
        std::uint32_t fold;   // the slot's upper 24 bits
        std::uint32_t value;  // fold and spelling tags together
    };
    Key keyOf(std::string_view name) const;

    std::vector<std::uint32_t> slots_;  // 0 empty, 1 a removed name, else a name
    std::size_t live_ = 0;
    std::size_t gone_ = 0;
    unsigned shift_ = 64;  // 64 - log2(slots)
};

}  // namespace dos::internal
