#include "processor/message_source.h"

#include "msgbase/message_base.h"
#include "ui/kit.h"

namespace processor {

void connectMessageBase(const char* name) noexcept {
    // Plugged in even when no base opens: every text is then the base's
    // substitute text.
    msgbase::openMessageBase(name);
    try {
        ui::setMessageSource(msgbase::kitText);
    } catch (...) {
    }
}

}  // namespace processor
