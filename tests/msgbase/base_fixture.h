#pragma once
// Helpers for the message base tests: bases built in memory from texts, the
// project's own source texts, and byte patching of a base image.

#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/base_writer.h"
#include "msgbase/text_source.h"

namespace korveld::test {

// A base image of the texts (number, coded characters); fails the test on error.
std::string buildImage(const std::vector<msgbase::BaseText>& texts,
                       std::size_t blockSize = msgbase::kDefaultBlockSize);

// The parsed texts of msgbase/texts/korveld.msgs.
const std::vector<msgbase::SourceText>& sourceTexts();

// Little-endian patching of an image.
void poke16(std::string& image, std::size_t at, std::uint16_t value);
void poke32(std::string& image, std::size_t at, std::uint32_t value);
std::uint16_t peek16(const std::string& image, std::size_t at);
std::uint32_t peek32(const std::string& image, std::size_t at);

// Runs a program, returns its exit status and standard output.
int runProgram(const std::string& commandLine, std::string& output);

}  // namespace korveld::test
