#include "configurator/editor.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "config/config.h"
#include "configurator/desktop.h"
#include "configurator/main_menu.h"
#include "configurator/saving.h"
#include "configurator/texts.h"
#include "dos/dos.h"
#include "dos/escape.h"
#include "msgbase/message_base.h"
#include "ui/help.h"
#include "ui/kit.h"

namespace configurator {

std::shared_ptr<msgbase::MessageBase> openEditorMessages(std::string& error) {
    // Each text is read from the file when it is asked for. The kit holds
    // the base through its texts and its help pages.
    auto base = std::make_shared<msgbase::MessageBase>();
    const int code = base->open(kMessageBase, msgbase::ReadMode::OnDemand);
    if (code != 0) {
        error = "cannot open the message base " + std::string(kMessageBase) + " (error " + std::to_string(code) +
                (code == msgbase::kErrorCannotOpen ? ": not found" : ": not a message base it can read") +
                "). It was looked for in:";
        for (const std::string& place : msgbase::searchPlaces(kMessageBase)) error += "\n  " + dos::escapeControls(place);
        return nullptr;
    }
    ui::setMessageSource(msgbase::textSource(base));
    return base;
}

void defineEditorHelp(std::shared_ptr<msgbase::MessageBase> base) {
    ui::HelpSettings settings;
    settings.file = kMessageBase;
    settings.key = ui::key::kF1;
    settings.frame = 0x4E;
    settings.text = 0x4F;
    settings.reference = 0x4F;
    settings.select = 0x74;
    settings.onOpen = [] { ui::setShadow(0x07); };
    settings.top = 2;
    settings.left = 8;
    settings.bottom = 20;
    settings.right = 71;
    settings.border = ui::Border::Single;
    // The window's own words are the kit's texts of the message base.
    ui::defineHelp(settings, [base = std::move(base)](std::uint16_t number, ui::HelpText& text) {
        msgbase::HelpPage page;
        if (!base->helpPage(number, page)) return false;
        text.title = std::move(page.title);
        text.body = std::move(page.body);
        text.references.clear();
        for (const msgbase::CrossReference& ref : page.references)
            text.references.push_back({ref.position, ref.length, ref.page});
        return true;
    });
}

namespace {

constexpr const char* kUsage =
    "Usage: ticconf\n"
    "Edits KORVELD.CFG in the current directory, the configuration of ticproc,\n"
    "in a full-screen editor: the paths, the processing options and the\n"
    "archiver commands. F1 shows help on every field. See ticconf(1).\n"
    "A drive letter such as C: stands for the host directory that\n"
    "KORVELD_DRIVES names (KORVELD_DRIVES=\"C=/srv/bbs/c\"); a path that\n"
    "begins with / is a host path and keeps its case.\n"
    "  --help, -h, /?  this text\n"
    "  --version       the version\n";

}  // namespace

int runEditorCommand(int argc, const char* const* argv) {
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h" || argument == "/?") {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        version |= argument == "--version";
    }
    if (version) {
        std::printf("ticconf (Korveld) %s\n", KORVELD_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return runEditor();
}

int runEditor(std::unique_ptr<ui::Backend> backend) {
    if (!backend && !ui::terminalAvailable()) {
        std::fputs("ticconf: needs a terminal: standard input and output must be a terminal "
                   "and TERM must name one (not \"dumb\")\n",
                   stderr);
        return 1;
    }

    // A file size limit (ulimit -f) must make a save's write fail, to be
    // told in a box, and never end the program with the terminal left in
    // curses mode.
    dos::writesFailAtSizeLimit();

    // The record the editor works on, all zero until read, as the
    // program's own for its whole life.
    config::Record record{};
    config::readConfiguration(record);

    std::string error;
    std::shared_ptr<msgbase::MessageBase> base = openEditorMessages(error);
    if (base == nullptr) {
        std::fprintf(stderr, "ticconf: %s\n", dos::escapeLines(error).c_str());
        return 1;
    }
    // The editor takes the mouse, and Ctrl-C as a key (it leads to the save
    // question, never straight out); it waits for room on a small terminal.
    ui::KitOptions options;
    options.mouse = true;
    options.interruptKey = true;
    options.waitForRoom = true;
    options.program = "ticconf";
    if (ui::kitStart(kMessageBase, options, std::move(backend), &error) != 0) {
        std::fprintf(stderr, "ticconf: %s\n", dos::escapeLines(error).c_str());
        return 1;
    }
    defineEditorHelp(std::move(base));
    ui::saveCursor();
    ui::hideCursor();

    // The texts first: the status line shows the notice line.
    loadEditorTexts();
    openStartUpScreen();
    drawDesktop();

    // Esc at the save question goes back to the menu; only where nobody is
    // left to answer (the input ended) does it end the program unsaved.
    std::uint16_t lastChoice = 1;
    do {
        runMainMenu(lastChoice, record);
    } while (savingStep(record, askQuestion, ui::errorBox) == SavingResult::BackToMenu && ui::kitInteractive());

    ui::closeAllWindows();
    ui::restoreCursor();
    ui::endHelp();
    ui::kitEnd();
    ui::setMessageSource(nullptr);  // the base closes
    return 0;
}

}  // namespace configurator
