// Field pictures: position letters with repeat counts, and what each letter
// takes.
#include <cctype>

#include "ui/form.h"

namespace ui {

namespace {
// Expands a picture into one canonical letter per position, then tests typed bytes against those
// letters. parsePicture folds case through positionLetter, so pictureAccepts compares canonical
// letters alone and takes nothing for any other position.
char positionLetter(char c) {
    switch (c) {
    case 'X':
    case 'x': return 'X';
    case '!': return '!';
    case '9': return '9';
    case 'A':
    case 'a': return 'A';
    default: return 0;
    }
}
}  // namespace

// With limit 10, "x(3)9" gives "XXX9". An empty picture, a zero count or an unclosed parenthesis
// returns false, and positions may then hold the part already expanded.
bool parsePicture(std::string_view picture, std::string& positions, std::size_t limit) {
    positions.clear();
    std::size_t i = 0;
    while (i < picture.size()) {
        const char letter = positionLetter(picture[i]);
        if (letter == 0) return false;
        ++i;
        std::size_t count = 1;
        if (i < picture.size() && picture[i] == '(') {
            ++i;
            const std::size_t digits = i;
            count = 0;
            while (i < picture.size() && std::isdigit(static_cast<unsigned char>(picture[i]))) {
                // Counts past the limit are the limit: the result is cut anyway.
                if (count <= limit) count = count * 10 + static_cast<std::size_t>(picture[i] - '0');
                ++i;
            }
            if (i == digits || i >= picture.size() || picture[i] != ')' || count == 0) return false;
            ++i;
        }
        // Each append is cut to the room left, so positions cannot outgrow limit and this unsigned
        // subtraction cannot wrap.
        const std::size_t room = limit - positions.size();
        positions.append(count < room ? count : room, letter);
    }
    return !positions.empty();
}

bool pictureAccepts(char position, std::uint8_t ch) noexcept {
    switch (position) {
    case 'X':
    case '!': return ch >= 32 && ch != 127;
    case '9': return ch >= '0' && ch <= '9';
    case 'A': return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    default: return false;
    }
}

}  // namespace ui
