// The backend for runs without a terminal: draws nothing, reads no keys.
// The kit keeps its 80 x 25 model all the same, so a run goes through the
// same steps with or without a screen.
#include <cstring>

#include "dos/dos.h"
#include "ui/backend.h"

namespace ui {
namespace {

class HeadlessBackend final : public Backend {
public:
    bool interactive() const override { return false; }
    ScreenSize size() const override { return ScreenSize{25, 80}; }
    int start(std::string& /*error*/) override { return 0; }
    void end() override {}
    void writeCells(int, int, const Cell*, int) override {}
    void setCaret(int, int, bool) override {}
    void flush() override {}
    KeyCode readKey(int timeoutMs) override { return timeoutMs < 0 ? key::kEsc : key::kNone; }
    void suspend() override {}
    void resume() override {}
    void bell() override {}
};

}  // namespace

bool terminalAvailable() {
    const char* term = dos::getEnvironment("TERM");
    return dos::isTerminal(0) && dos::isTerminal(1) && term != nullptr && term[0] != '\0' &&
           std::strcmp(term, "dumb") != 0;
}

std::unique_ptr<Backend> makeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

std::unique_ptr<Backend> makeDefaultBackend() {
    return terminalAvailable() ? makeTerminalBackend() : makeHeadlessBackend();
}

}  // namespace ui
