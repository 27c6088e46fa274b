/*
 * Joins fixed names to a root in two independent ways: as backslashed DOS text in the record, and
 * as host directories made on disk.
 */
#include "config/layout.h"

#include <string>
#include <system_error>

namespace config {

void nameLayout(Record& record, std::string_view root) {
    // Roots up to 116 characters fit uncut: NEWFILES.TXT adds 12, and a path field holds 128
    // before its NUL.
    const std::string prefix(root);
    setField(record.ticDirectory, prefix + "TIC\\");
    setField(record.inboundDirectory, prefix + "INBOUND\\");
    setField(record.newFilesList, prefix + "NEWFILES.TXT");
    setField(record.destinationDirectory, prefix + "FILES\\");
    setField(record.tempDirectory, prefix + "TEMP\\");
}

bool makeLayoutDirectories(const std::filesystem::path& root, std::string& error) {
    for (const char* directory : kLayoutDirectories) {
        std::error_code failed;
        // A directory that already exists is no error, so a repeated call succeeds; after a
        // failure, those made earlier stay.
        std::filesystem::create_directories(root / directory, failed);
        if (failed) {
            error = "cannot make " + (root / directory).string() + ": " + failed.message();
            return false;
        }
    }
    return true;
}

}  // namespace config
