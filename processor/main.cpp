// ticproc: files the received files of FidoNet file echoes by their TIC files.
#include "dos/dos.h"
#include "dos/host.h"
#include "processor/run.h"
#include "ui/kit.h"

int main(int argc, char** argv) {
    // A file size limit (a scheduler's LimitFSIZE=, ulimit -f) must make a
    // write fail as a full disk does, which the run tells and survives
    // (the partial copy goes, the files wait), never end it in the middle
    // of a copy or a list entry.
    dos::writesFailAtSizeLimit();
    // The program's host and kit: every DOS operation and every window of
    // the run works on these.
    dos::Host host;
    ui::Kit kit;
    return processor::runProcessor(argc, argv);
}
