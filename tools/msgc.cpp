// msgc: the message compiler. Turns the readable source of numbered texts and
// help pages into a message base file, or into the headers that give each
// text's number a name in the code.
//
//   msgc SOURCE BASE
//   msgc SOURCE --numbers HEADER NAMESPACE FIRST LAST [HEADER NAMESPACE FIRST LAST]...
//
// With --numbers every text of SOURCE must have a name and fall in the range
// FIRST..LAST of one HEADER, whose constants are in NAMESPACE. A header is
// rewritten only when its text changes, so that a change of a text alone
// recompiles nothing.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "msgbase/base_writer.h"
#include "msgbase/number_header.h"
#include "msgbase/text_source.h"

namespace {

// Written beside the target and renamed, so a failed run leaves no half file.
bool writeFile(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "msgc: cannot write %s\n", temporary.c_str());
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "msgc: cannot write %s\n", path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool readFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    bytes = content.str();
    return true;
}

bool parseNumber(const char* text, std::uint16_t& number) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 0);
    if (end == text || *end != '\0' || value > 0xFFFF) return false;
    number = static_cast<std::uint16_t>(value);
    return true;
}

int writeBase(std::vector<msgbase::SourceText> texts, const std::string& path) {
    std::vector<msgbase::BaseText> coded;
    coded.reserve(texts.size());
    for (auto& t : texts) coded.push_back(msgbase::BaseText{t.number, std::move(t.coded)});
    std::string image;
    std::string error;
    if (msgbase::buildBase(std::move(coded), image, error) != 0) {
        std::fprintf(stderr, "msgc: %s\n", error.c_str());
        return 1;
    }
    return writeFile(path, image) ? 0 : 1;
}

int writeHeaders(const char* source, const std::vector<msgbase::SourceText>& texts, int count, char** args) {
    std::vector<std::string> paths;
    std::vector<msgbase::NumberHeader> headers;
    for (int i = 0; i + 3 < count; i += 4) {
        msgbase::NumberHeader header;
        header.space = args[i + 1];
        if (!parseNumber(args[i + 2], header.first) || !parseNumber(args[i + 3], header.last)) {
            std::fprintf(stderr, "msgc: %s %s is not a range of message numbers\n", args[i + 2], args[i + 3]);
            return 2;
        }
        paths.emplace_back(args[i]);
        headers.push_back(std::move(header));
    }
    std::vector<std::string> contents;
    std::string error;
    if (msgbase::writeNumberHeaders(texts, headers, contents, error) != 0) {
        std::fprintf(stderr, "%s: %s\n", source, error.c_str());
        return 1;
    }
    for (std::size_t h = 0; h < paths.size(); ++h) {
        std::string present;
        if (readFile(paths[h], present) && present == contents[h]) continue;
        if (!writeFile(paths[h], contents[h])) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool numbers = argc >= 3 && std::string(argv[2]) == "--numbers";
    if (numbers ? argc < 7 || (argc - 3) % 4 != 0 : argc != 3) {
        std::fprintf(stderr,
                     "usage: msgc SOURCE BASE\n"
                     "       msgc SOURCE --numbers HEADER NAMESPACE FIRST LAST [HEADER NAMESPACE FIRST LAST]...\n");
        return 2;
    }
    std::string source;
    if (!readFile(argv[1], source)) {
        std::fprintf(stderr, "msgc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<msgbase::SourceText> texts;
    std::string error;
    if (msgbase::parseTextSource(source, texts, error) != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (numbers) return writeHeaders(argv[1], texts, argc - 3, argv + 3);
    return writeBase(std::move(texts), argv[2]);
}
