// Writes the example KORVELD.CFG that the package ships: a BBS laid out under
// drive C: (mapped by KORVELD_DRIVES, e.g. C=/srv/bbs/c), received files kept
// as duplicates (.EXT) and a TIC file whose file has not arrived left for the
// next run, so that a run started as soon as a TIC file lands loses nothing.
//   korveld_example_config OUTPUT
#include <cstdio>
#include <fstream>

#include "config/config.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korveld_example_config OUTPUT\n");
        return 2;
    }
    config::Record rec{};
    config::setDefaults(rec);
    config::setField(rec.ticDirectory, "C:\\BBS\\TIC\\");
    config::setField(rec.inboundDirectory, "C:\\BBS\\INBOUND\\");
    config::setField(rec.newFilesList, "C:\\BBS\\NEWFILES.TXT");
    config::setField(rec.destinationDirectory, "C:\\BBS\\FILES\\");
    config::setField(rec.tempDirectory, "C:\\BBS\\TEMP\\");
    rec.deleteTicAfterPlacing = 1;
    rec.deleteInboundAfterPlacing = 1;
    rec.renameTicWhenMissing = 0;
    rec.renameTicWhenDuplicate = 1;
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&rec), sizeof rec);
    out.close();
    if (!out) {
        std::fprintf(stderr, "korveld_example_config: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
