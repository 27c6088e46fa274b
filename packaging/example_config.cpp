// Writes an example installation's KORVELD.CFG, by the project's own record
// code and installation layout (config/layout.h).
//
//   korveld_example_config OUTPUT
//     the example the package ships: a BBS laid out under C:\BBS\ (drive C:
//     mapped by KORVELD_DRIVES, e.g. C=/srv/bbs/c), received files kept as
//     duplicates (.EXT) and a TIC file whose file has not arrived left for
//     the next run, so that a run started as soon as a TIC file lands loses
//     nothing.
//   korveld_example_config --demo DIRECTORY [--list DOSPATH]
//     the demo area (demo/run-demo.sh): the layout's directories made in
//     DIRECTORY and DIRECTORY/KORVELD.CFG naming them on drive C:, which the
//     demo maps to DIRECTORY; TIC files and received files deleted once
//     placed, a TIC file whose file is missing renamed .FIL. --list names
//     another new-files list (the tests of an installed tree name one that
//     cannot be opened).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/config.h"
#include "config/layout.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: korveld_example_config OUTPUT\n"
                         "       korveld_example_config --demo DIRECTORY [--list DOSPATH]\n");
    return 2;
}

int write(const config::Record& rec, const std::filesystem::path& output) {
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&rec), sizeof rec);
    out.close();
    if (!out) {
        std::fprintf(stderr, "korveld_example_config: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    config::Record rec{};
    config::setDefaults(rec);
    const bool listGiven = argc == 5 && std::strcmp(argv[3], "--list") == 0;
    if ((argc == 3 || listGiven) && std::strcmp(argv[1], "--demo") == 0) {
        const std::filesystem::path area = argv[2];
        std::string error;
        if (!config::makeLayoutDirectories(area, error)) {
            std::fprintf(stderr, "korveld_example_config: %s\n", error.c_str());
            return 1;
        }
        config::nameLayout(rec, "C:\\");
        rec.deleteTicAfterPlacing = 1;
        rec.deleteInboundAfterPlacing = 1;
        rec.renameTicWhenMissing = 1;
        rec.renameTicWhenDuplicate = 0;
        if (listGiven) config::setField(rec.newFilesList, argv[4]);
        return write(rec, area / config::kFileName);
    }
    if (argc != 2 || argv[1][0] == '-') return usage();
    config::nameLayout(rec, "C:\\BBS\\");
    rec.deleteTicAfterPlacing = 1;
    rec.deleteInboundAfterPlacing = 1;
    rec.renameTicWhenMissing = 0;
    rec.renameTicWhenDuplicate = 1;
    return write(rec, argv[1]);
}
