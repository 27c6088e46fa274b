// ticproc: files the received files of FidoNet file echoes by their TIC files.
#include "processor/run.h"

int main(int argc, char** argv) {
    return processor::runProcessor(argc, argv);
}
