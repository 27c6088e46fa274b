// Splitting a help page into title, body and cross references (the layout is
// given in message_base.h).

#include "msgbase/format.h"
#include "msgbase/message_base.h"

namespace msgbase {

HelpPage parseHelpPage(std::string_view decoded) {
    HelpPage page;
    const std::size_t nul = decoded.find('\0');
    const std::string_view text = decoded.substr(0, nul);
    const std::string_view table = nul == std::string_view::npos ? std::string_view{} : decoded.substr(nul + 1);
    const std::size_t lf = text.find('\n');
    std::size_t bodyStart = 0;
    if (lf != std::string_view::npos) {
        page.title.assign(text.substr(0, lf));
        bodyStart = lf + 1;
    }
    page.body.assign(text.substr(bodyStart));
    for (std::size_t at = 0; at + 6 <= table.size(); at += 6) {
        const auto* e = reinterpret_cast<const unsigned char*>(table.data()) + at;
        const std::size_t position = format::get16(e);
        const std::size_t length = format::get16(e + 2);
        // Only references that mark words of the body are kept.
        if (position < bodyStart || length == 0 || position + length > text.size()) continue;
        page.references.push_back(CrossReference{static_cast<std::uint16_t>(position - bodyStart),
                                                 static_cast<std::uint16_t>(length), format::get16(e + 4)});
    }
    return page;
}

}  // namespace msgbase
