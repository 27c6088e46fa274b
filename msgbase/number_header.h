#pragma once
// The number headers that the build writes from the readable source: each
// named text of a range of numbers becomes a constant of a namespace, so
// that code names a text (msg::kSaveQuestion) and its number is written
// once, on the text's @ line in korveld.msgs. A name that several texts
// share names a run: they must be numbered one after another, and the
// header holds the first number and kNameCount.

#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/text_source.h"

namespace msgbase {

struct NumberHeader {
    std::string space;  // the namespace of its constants, "ui::msg"
    std::uint16_t first = 0;
    std::uint16_t last = 0xFFFF;
};

// The text of each header, in the order given, from the parsed source.
// Every text must have a name and fall in exactly one header's range.
// 0, or -1 with "line N: reason" in `error`.
int writeNumberHeaders(const std::vector<SourceText>& texts, const std::vector<NumberHeader>& headers,
                       std::vector<std::string>& contents, std::string& error);

}  // namespace msgbase
