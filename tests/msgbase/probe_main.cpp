// Opens the message base the way the programs do (a built-in or a bound base
// first, then the named file) and prints its origin and the texts whose numbers follow.
//   msgbase_probe NAME NUMBER...   (NAME "-" for none)

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "msgbase/message_base.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* name = std::strcmp(argv[1], "-") == 0 ? nullptr : argv[1];
    msgbase::MessageBase base;
    const int code = base.open(name);
    std::printf("open %d %s\n", code, base.origin().c_str());
    for (int i = 2; i < argc; ++i) {
        const auto number = static_cast<std::uint16_t>(std::strtoul(argv[i], nullptr, 0));
        std::printf("%s\n", base.text(number));
    }
    return 0;
}
