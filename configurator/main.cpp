// ticconf: the configuration editor. It takes no arguments but --help and
// --version.
#include "configurator/editor.h"
#include "dos/host.h"
#include "ui/kit.h"

int main(int argc, char** argv) {
    // The program's host and kit: every DOS operation and every window of
    // the editor works on these.
    dos::Host host;
    ui::Kit kit;
    return configurator::runEditorCommand(argc, argv);
}
