// The detailed critical-error box and the stack of critical-error handlers.
#include <new>
#include <vector>

#include "dos/ascii.h"
#include "ui/internal/kit_state.h"
#include "ui/kit.h"
#include "ui/message_numbers.h"

namespace ui {
namespace {

using dos::CriticalAction;
using dos::CriticalCode;
using dos::CriticalError;

// The box's texts come from the message base: DOS's texts for the codes 0
// to 12 (msg::kCriticalErrorTexts + code), the disk areas by dos::DiskArea
// (msg::kCriticalAreas + area), the four explanations and the four choices.
constexpr std::size_t kCodeTexts = msg::kCriticalErrorTextsCount;
constexpr std::size_t kAreaTexts = msg::kCriticalAreasCount;

// The box: 50 x 17, centred, all in bright white on red; offered choices
// show their bracket and first letter in red on light grey.
constexpr int kBoxColumns = 50;
constexpr int kBoxRows = 17;
constexpr Attribute kBoxAttr = 0x4F;
constexpr Attribute kChoiceAttr = 0x74;

// Window-relative rows of the lines, and the layout of the choice row.
constexpr int kKindRow = 1;
constexpr int kOperationRow = 3;
constexpr int kAreaRow = 4;
constexpr int kCodeRow = 6;
constexpr int kFirstExplanationRow = 8;
constexpr int kChoiceRow = 13;
constexpr int kTextColumn = 2;
constexpr int kDriveColumn = 20;

struct Choice {
    std::uint16_t label;  // its message: "[Abort]" and so on
    CriticalAction action;
    unsigned allowFlag;  // 0: always offered
    int column;          // window-relative start of the label
};
constexpr Choice kChoices[] = {
    {msg::kCriticalChoices + 0, CriticalAction::Abort, 0, 7},
    {msg::kCriticalChoices + 1, CriticalAction::Retry, dos::kAllowRetry, 16},
    {msg::kCriticalChoices + 2, CriticalAction::Ignore, dos::kAllowIgnore, 25},
    {msg::kCriticalChoices + 3, CriticalAction::Fail, dos::kAllowFail, 35},
};
static_assert(std::size(kChoices) == msg::kCriticalChoicesCount);

bool offered(const Choice& choice, unsigned allowed) {
    return choice.allowFlag == 0 || (allowed & choice.allowFlag) != 0;
}

// Takes the name up to the first blank or NUL, at most 8 characters: "PRN" padded with blanks
// gives "PRN".
std::string deviceName(const CriticalError& error) {
    std::string name;
    for (const char c : error.device) {
        if (c == '\0' || c == ' ' || name.size() == 8) break;
        name.push_back(c);
    }
    return name;
}

std::string text(int number) { return wholeMessage(static_cast<std::uint16_t>(number)); }

void drawLines(const CriticalError& error) {
    if (!error.diskError) {
        printAt(kKindRow, kTextColumn, kBoxAttr, text(msg::kCriticalNonDiskError));
        printAt(kKindRow, kDriveColumn, kBoxAttr, text(msg::kCriticalDevice) + " " + deviceName(error));
    } else {
        printAt(kKindRow, kTextColumn, kBoxAttr,
                text(error.fatError ? msg::kCriticalFatError : msg::kCriticalDiskError));
        printAt(kKindRow, kDriveColumn, kBoxAttr, text(msg::kCriticalDrive) + " " + error.drive);
        const CriticalCode operation = error.writing ? CriticalCode::WriteFault : CriticalCode::ReadFault;
        printAt(kOperationRow, kTextColumn, kBoxAttr, text(msg::kCriticalErrorTexts + static_cast<int>(operation)));
        const auto area = static_cast<std::size_t>(error.area);
        if (area < kAreaTexts) printAt(kAreaRow, kTextColumn, kBoxAttr, text(msg::kCriticalAreas + static_cast<int>(area)));
    }
    const auto code = static_cast<std::size_t>(error.code);
    printAt(kCodeRow, kTextColumn, kBoxAttr,
            text(code < kCodeTexts ? msg::kCriticalErrorTexts + static_cast<int>(code) : msg::kCriticalUnknownCode));
    for (int i = 0; i < msg::kCriticalExplanationsCount; ++i)
        printAt(kFirstExplanationRow + i, kTextColumn, kBoxAttr, text(msg::kCriticalExplanations + i));
    for (const Choice& choice : kChoices) {
        const std::string label = text(choice.label);
        printAt(kChoiceRow, choice.column, kBoxAttr, label);
        if (offered(choice, error.allowed)) printAt(kChoiceRow, choice.column, kChoiceAttr, label.substr(0, 2));
    }
}

// The choice a key (or a click on the choice row) picks; nullptr for none.
const Choice* choiceFor(KeyCode code, const Rect& inner) {
    // A choice that is not offered is returned too; criticalErrorBox checks that. Mouse positions
    // are screen positions, so inner's corner is added: on an 80-column screen inner.left is 16,
    // and "[Abort]" at column 7 takes clicks from 23 to 29.
    if (code == key::kMouseLeftDown) {
        if (mouseRow() != inner.top + kChoiceRow) return nullptr;
        for (const Choice& choice : kChoices) {
            const int first = inner.left + choice.column;
            const int last = first + static_cast<int>(text(choice.label).size()) - 1;
            if (mouseColumn() >= first && mouseColumn() <= last) return &choice;
        }
        return nullptr;
    }
    if (isMouseEvent(code)) return nullptr;
    std::uint8_t ch = keyChar(code);
    ch = dos::toUpper(ch);
    // The choice's letter: the one after its bracket.
    for (const Choice& choice : kChoices) {
        // The letter comes from the message text, so a changed label changes its key as well;
        // where two labels share a letter, the earlier in kChoices wins.
        const std::string label = text(choice.label);
        if (label.size() > 1 && ch == dos::toUpper(static_cast<std::uint8_t>(label[1]))) return &choice;
    }
    return nullptr;
}

CriticalAction boxHandler(const CriticalError& error) {
    const CriticalAction action = criticalErrorBox(error);
    // The DOS layer ends the program on Abort; the kit gives the terminal
    // back first.
    if (action == CriticalAction::Abort) kitEnd();
    return action;
}

std::vector<dos::CriticalHandler>& handlers() { return internal::kit().critical.stack; }
dos::CriticalHandler& beforeKit() { return internal::kit().critical.beforeKit; }

}  // namespace

CriticalAction criticalErrorBox(const CriticalError& error) noexcept {
    internal::KitState& k = internal::kit();
    bool& boxShowing = k.critical.boxShowing;
    if (!k.started || k.suspended || !k.backend->interactive() || boxShowing) return CriticalAction::Fail;
    boxShowing = true;
    const WindowHandle previous = activeWindow();
    const bool caret = k.caretShown;
    const int left = (screenColumns() - kBoxColumns) / 2;
    const int top = (screenRows() - kBoxRows) / 2;
    const WindowHandle box = openWindow(top, left, top + kBoxRows - 1, left + kBoxColumns - 1, Border::Double,
                                        kBoxAttr, kBoxAttr);
    if (box == kNoWindow) {
        boxShowing = false;
        return CriticalAction::Fail;
    }
    borderText(BorderSide::Top, 2, kBoxAttr, text(msg::kCriticalTitle));
    drawLines(error);
    k.caretShown = false;
    bell();
    const Rect inner{top + 1, left + 1, top + kBoxRows - 2, left + kBoxColumns - 2};
    CriticalAction action = CriticalAction::Fail;
    for (;;) {
        const KeyCode code = internal::readRawKey();
        if (!k.started) break;  // the backend went away
        const Choice* choice = choiceFor(code, inner);
        if (choice != nullptr && offered(*choice, error.allowed)) {
            action = choice->action;
            break;
        }
        if (code != key::kMouseMoved && code != key::kMouseLeftUp) bell();
    }
    closeWindow(box);
    if (windowOpen(previous)) activateWindow(previous);
    k.caretShown = caret;
    internal::present(true);
    boxShowing = false;
    return action;
}

void pushCriticalHandler(dos::CriticalHandler handler) noexcept {
    auto& stack = handlers();
    if (stack.empty()) beforeKit() = dos::criticalErrorHandler();
    try {
        stack.push_back(handler != nullptr ? handler : boxHandler);
    } catch (const std::bad_alloc&) {  // the call is noexcept: the handler below stays in charge
        return;
    }
    if (!internal::kit().suspended) dos::setCriticalErrorHandler(stack.back());
}

void popCriticalHandler() noexcept {
    auto& stack = handlers();
    if (stack.empty()) return;
    stack.pop_back();
    if (internal::kit().suspended) return;
    dos::setCriticalErrorHandler(stack.empty() ? beforeKit() : stack.back());
}

namespace internal {

void suspendCriticalHandlers() {
    if (!handlers().empty()) dos::setCriticalErrorHandler(beforeKit());
}

void resumeCriticalHandlers() {
    if (!handlers().empty()) dos::setCriticalErrorHandler(handlers().back());
}

void dropCriticalHandlers() {
    if (handlers().empty()) return;
    handlers().clear();
    dos::setCriticalErrorHandler(beforeKit());
}

}  // namespace internal
}  // namespace ui
