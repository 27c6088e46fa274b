#include "support/installation.h"

#include <string>

namespace korveld::test {

void makeInstallationDirectories(const std::filesystem::path& root) {
    for (const char* directory : {"TIC", "INBOUND", "FILES", "TEMP"})
        std::filesystem::create_directories(root / directory);
}

void nameInstallationPaths(config::Record& record, char drive) {
    const std::string prefix = std::string(1, drive) + ":\\";
    config::setField(record.ticDirectory, prefix + "TIC\\");
    config::setField(record.inboundDirectory, prefix + "INBOUND\\");
    config::setField(record.newFilesList, prefix + "NEWFILES.TXT");
    config::setField(record.destinationDirectory, prefix + "FILES\\");
    config::setField(record.tempDirectory, prefix + "TEMP\\");
}

}  // namespace korveld::test
