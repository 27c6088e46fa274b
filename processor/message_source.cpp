#include "processor/message_source.h"

#include <memory>

#include "msgbase/message_base.h"
#include "ui/kit.h"

namespace processor {

void connectMessageBase(const char* name) noexcept {
    // Plugged in even when no base opens: every text is then the base's
    // substitute text.
    try {
        auto base = std::make_shared<msgbase::MessageBase>();
        base->open(name);
        ui::setMessageSource(msgbase::textSource(std::move(base)));
    } catch (...) {
    }
}

}  // namespace processor
