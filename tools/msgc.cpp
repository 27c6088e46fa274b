// msgc: the message compiler. Turns the readable source of numbered texts and
// help pages into a message base file.
//
//   msgc SOURCE OUTPUT

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "msgbase/base_writer.h"
#include "msgbase/text_source.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: msgc SOURCE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "msgc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream source;
    source << in.rdbuf();

    std::vector<msgbase::SourceText> texts;
    std::string error;
    if (msgbase::parseTextSource(source.str(), texts, error) != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::vector<msgbase::BaseText> coded;
    coded.reserve(texts.size());
    for (auto& t : texts) coded.push_back(msgbase::BaseText{t.number, std::move(t.coded)});
    std::string image;
    if (msgbase::buildBase(std::move(coded), image, error) != 0) {
        std::fprintf(stderr, "msgc: %s\n", error.c_str());
        return 1;
    }
    // Written beside the target and renamed, so a failed run leaves no half base.
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(image.data(), static_cast<std::streamsize>(image.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "msgc: cannot write %s\n", temporary.c_str());
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "msgc: cannot write %s\n", argv[2]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
