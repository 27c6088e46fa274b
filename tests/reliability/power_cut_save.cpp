// The save of KORVELD.CFG as ticconf makes it, for the power-cut simulator:
// reads the record in the current directory, puts the TIC directory given
// as the argument into it and saves it the way ticconf's saving step does
// (config::writeConfiguration). Exit 0 when saved; else 1 with the step,
// the file and the reason on standard error.
#include <cstdio>
#include <cstring>

#include "config/config.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: power_cut_save TIC-DIRECTORY\n");
        return 2;
    }
    config::Record record{};
    config::readConfiguration(record);
    config::setField(record.ticDirectory, argv[1]);
    config::SaveFailure failure;
    if (config::writeConfiguration(record, &failure) != 0) {
        std::fprintf(stderr, "not saved: step %d, %s: %s\n", static_cast<int>(failure.step), failure.path.c_str(),
                     std::strerror(failure.error));
        return 1;
    }
    return 0;
}
