#include "processor/message_source.h"

#include <memory>
#include <new>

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
    } catch (const std::bad_alloc&) {  // no source: the kit's own texts stand, as for a base that is not there
    }
}

}  // namespace processor
