// ticproc: files the received files of FidoNet file echoes by their TIC files.
#include "dos/host.h"
#include "processor/run.h"
#include "ui/kit.h"

int main(int argc, char** argv) {
    // The program's host and kit: every DOS operation and every window of
    // the run works on these.
    dos::Host host;
    ui::Kit kit;
    return processor::runProcessor(argc, argv);
}
