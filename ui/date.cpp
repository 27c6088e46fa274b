/*
 * Writes a date as text, with a month name from the message base or as two-digit month, day and
 * year.
 */
#include <cstdio>

#include "ui/kit.h"
#include "ui/message_numbers.h"

namespace ui {

std::string dateText(DateStyle style, char separator) { return dateText(dos::today(), style, separator); }

static_assert(msg::kMonthNamesCount == 12);

std::string dateText(const dos::Date& date, DateStyle style, char separator) {
    char text[64];
    if (style == DateStyle::Long) {
        // A month outside 1 to 12 takes the first name, keeping the message number in range.
        const int month = date.month >= 1 && date.month <= 12 ? date.month : 1;
        const std::string name = wholeMessage(static_cast<std::uint16_t>(msg::kMonthNames + month - 1));
        std::snprintf(text, sizeof text, "%.40s %d, %d", name.c_str(), date.day, date.year);
    } else {
        // Adding 100 brings a negative year into 0 to 99: -1 gives 99.
        std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", date.month % 100, separator, date.day % 100,
                      separator, ((date.year % 100) + 100) % 100);
    }
    return text;
}

}  // namespace ui
