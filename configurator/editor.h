#pragma once
// ticconf from start to end: the configuration record read (or its
// defaults), the kit started with KORVELD.HLP and its help, the desktop, the
// main menu with its forms, the saving step, and every window closed so the
// user's screen comes back.

#include <memory>

#include "msgbase/message_base.h"
#include "ui/backend.h"

namespace configurator {

inline constexpr const char* kMessageBase = "KORVELD.HLP";

// Runs the editor and returns the exit code: 0 after a run; non-zero, with
// the reason on standard error and nothing changed, when there is no
// terminal, the message base cannot be found or the kit does not start.
// `backend` nullptr: the terminal (tests pass the test backend).
int runEditor(std::unique_ptr<ui::Backend> backend = nullptr);

// The program's command line: --help (-h, /?) and --version answer on
// standard output without a terminal, and end with 0; otherwise the editor
// runs (it takes no other arguments and ignores any).
int runEditorCommand(int argc, const char* const* argv);

// The parts of start-up on their own: the message base opened and made the
// kit's message source (nullptr, with `error` saying why, when it cannot be
// opened), and the help definition reading its pages from that base.
std::shared_ptr<msgbase::MessageBase> openEditorMessages(std::string& error);
void defineEditorHelp(std::shared_ptr<msgbase::MessageBase> base);

}  // namespace configurator
