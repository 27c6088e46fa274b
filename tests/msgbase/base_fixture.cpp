/*
 * Gives the message base tests their data: images built from texts in memory, the project's own
 * texts, and 16-bit and 32-bit words read or changed inside an image. A failed build or parse is
 * recorded as a non-fatal test failure, so the caller still gets a result and runs on. The word
 * helpers take byte offsets and check no bounds; the whole word must lie inside the image.
 */
#include "msgbase/base_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "msgbase/format.h"

namespace korveld::test {

std::string buildImage(const std::vector<msgbase::BaseText>& texts, std::size_t blockSize) {
    std::string image;
    std::string error;
    EXPECT_EQ(msgbase::buildBase(texts, image, error, blockSize), 0) << error;
    return image;
}

const std::vector<msgbase::SourceText>& sourceTexts() {
    // Parsed on the first call and shared afterwards, so a parse error is reported just once, in
    // the test that asked first.
    static const std::vector<msgbase::SourceText> texts = [] {
        std::ifstream in(KORVELD_MESSAGE_SOURCE, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::vector<msgbase::SourceText> parsed;
        std::string error;
        EXPECT_EQ(msgbase::parseTextSource(bytes.str(), parsed, error), 0) << error;
        return parsed;
    }();
    return texts;
}

void poke16(std::string& image, std::size_t at, std::uint16_t value) {
    msgbase::format::put16(reinterpret_cast<unsigned char*>(image.data()) + at, value);
}
void poke32(std::string& image, std::size_t at, std::uint32_t value) {
    msgbase::format::put32(reinterpret_cast<unsigned char*>(image.data()) + at, value);
}
std::uint16_t peek16(const std::string& image, std::size_t at) {
    return msgbase::format::get16(reinterpret_cast<const unsigned char*>(image.data()) + at);
}
std::uint32_t peek32(const std::string& image, std::size_t at) {
    return msgbase::format::get32(reinterpret_cast<const unsigned char*>(image.data()) + at);
}

// The result is the wait status from pclose, so exit code 2 arrives as 512; -1 means no pipe was
// opened.
int runProgram(const std::string& commandLine, std::string& output) {
    output.clear();
    FILE* pipe = ::popen(commandLine.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    return ::pclose(pipe);
}

}  // namespace korveld::test
