// ticconf: the configuration editor. It takes no arguments.
#include "configurator/editor.h"

int main() { return configurator::runEditor(); }
