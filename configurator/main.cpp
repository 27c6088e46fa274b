// ticconf: the configuration editor. It takes no arguments but --help and
// --version.
#include "configurator/editor.h"

int main(int argc, char** argv) { return configurator::runEditorCommand(argc, argv); }
