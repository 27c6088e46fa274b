#include "processor/message_source.h"

#include "ui/kit.h"

#if KORVELD_HAVE_MESSAGE_BASE
#include "msgbase/message_base.h"
#endif

namespace processor {

void connectMessageBase([[maybe_unused]] const char* name) noexcept {
#if KORVELD_HAVE_MESSAGE_BASE
    if (msgbase::openMessageBase(name) != 0) return;
    try {
        ui::setMessageSource([](std::uint16_t number) -> std::optional<std::string> {
            if (!msgbase::defaultBase().contains(number)) return std::nullopt;
            return msgbase::wholeMessageText(number);
        });
    } catch (...) {
    }
#endif
}

}  // namespace processor
