#include "configurator/desktop.h"

#include <algorithm>
#include <string>

#include "configurator/forms.h"
#include "configurator/texts.h"

namespace configurator {
namespace {

// The layouts are made for 80 columns; a wider screen keeps them at the left.
constexpr int kLayoutColumns = 80;
constexpr std::uint8_t kLightShade = 176;

constexpr ui::Attribute kHintAttr = 0x1B;      // hints on bottom borders
constexpr ui::Attribute kHeadingAttr = 0x1C;   // form title and notice line
constexpr ui::Attribute kLineAttr = 0x13;      // the divider under them

ui::WindowHandle startUpScreen = ui::kNoWindow;
ui::WindowHandle desktop = ui::kNoWindow;
ui::WindowHandle statusLine = ui::kNoWindow;
ui::WindowHandle formFrame = ui::kNoWindow;
ui::WindowHandle formWork = ui::kNoWindow;
std::string formTitle;
bool formInserting = false;  // the editing mode the frame names

void shadeDesktop(int rows) {
    ui::clearWindow(desktop);
    ui::fillBox(desktop, 0, 0, rows - 2, kLayoutColumns - 1, kLightShade, 0x30);
}

// The form frame's title, notice line and divider, on the frame's own
// inside whatever its width.
void drawFrameHeading() {
    const EditorTexts& texts = editorTexts();
    ui::fillBox(formFrame, 0, 0, 2, ui::windowColumns(formFrame) - 1, ' ', 0x1F);
    ui::printCentered(formFrame, 0, kHeadingAttr, formTitle);
    ui::printCentered(formFrame, 1, kHeadingAttr, texts.noticeLine);
    // Across the whole inside (79 long on 80 columns, cut by the kit to the
    // inside), its ends joined to the border at any width.
    ui::horizontalLine(formFrame, 2, 0, std::max(kLayoutColumns - 1, ui::windowColumns(formFrame)),
                       ui::LineType::Single, kLineAttr);
}

// The editing mode's word, right-aligned before the bottom right corner, on
// border line where it is the shorter of the two words.
void drawEditingMode() {
    const EditorTexts& texts = editorTexts();
    const std::string word = " " + (formInserting ? texts.insertWord : texts.overtypeWord) + " ";
    const std::size_t room = std::max(texts.insertWord.size(), texts.overtypeWord.size()) + 2;
    const int offset = ui::windowRect(formFrame).columns() - 1 - static_cast<int>(room);
    ui::borderText(formFrame, ui::BorderSide::Bottom, offset, kLineAttr, std::string(room, static_cast<char>(0xCD)));
    ui::borderText(formFrame, ui::BorderSide::Bottom, offset + static_cast<int>(room - word.size()), kHintAttr,
                   word);
}

// The form frame's bottom border: the hints and the editing mode.
void drawFrameFooter() {
    const EditorTexts& texts = editorTexts();
    const int inside = ui::windowRect(formFrame).columns() - 2;
    ui::borderText(formFrame, ui::BorderSide::Bottom, 1, kLineAttr, std::string(std::max(inside, 0), static_cast<char>(0xCD)));
    ui::borderText(formFrame, ui::BorderSide::Bottom, 2, kHintAttr, texts.hintHelp);
    ui::borderText(formFrame, ui::BorderSide::Bottom, 20, kHintAttr, texts.hintFormLeave);
    drawEditingMode();
}

// After a resize: the windows placed by the screen's size follow it; the
// title box and the main menu window keep their places.
void layOutEditorScreen() {
    const int rows = ui::screenRows();
    const int columns = ui::screenColumns();
    ui::placeWindow(startUpScreen, 0, 0, rows - 1, columns - 1);
    if (ui::placeWindow(desktop, 0, 0, rows - 1, columns - 1) == 0) shadeDesktop(rows);
    ui::placeWindow(statusLine, rows - 1, 0, rows - 1, kLayoutColumns - 1);
    if (ui::placeWindow(formFrame, 0, 0, rows - 1, columns - 1) == 0) {
        drawFrameHeading();
        drawFrameFooter();
    }
    if (ui::placeWindow(formWork, 4, 1, rows - 2, columns - 2) == 0) layOutRunningForm();
}

}  // namespace

void openStartUpScreen() noexcept {
    startUpScreen = ui::openWindowCopy(0, 0, ui::screenRows() - 1, ui::screenColumns() - 1,
                                       ui::Border::None, 0x07, 0x07);
    ui::setLayoutHook(layOutEditorScreen);
}

void drawDesktop() noexcept {
    const int rows = ui::screenRows();
    const int columns = ui::screenColumns();
    const EditorTexts& texts = editorTexts();

    desktop = ui::openWindow(0, 0, rows - 1, columns - 1, ui::Border::None, 0x00, 0x33);
    ui::fillBox(0, 0, rows - 2, kLayoutColumns - 1, kLightShade, 0x30);

    statusLine = ui::openWindowCopy(rows - 1, 0, rows - 1, kLayoutColumns - 1, ui::Border::None, 0x11,
                                    0x11, 1, kLayoutColumns);
    ui::clearWindow();
    ui::printCentered(0, 0x1B, texts.noticeLine);

    // The title box: its columns follow from the title's length, a blank on
    // each side of it inside the border.
    const int n = static_cast<int>(kTitle.size());
    const int left = (kLayoutColumns - n) / 2 - 2;
    const int right = (kLayoutColumns - n) / 2 + n + 1;
    ui::openWindow(20, left, 22, right, ui::Border::Single, 0x7F, 0x79, true);
    ui::setShadow(0x08);
    ui::printCentered(0, 0x79, kTitle);
    ui::shadowOff();
    ui::slideWindow(1, left);
    ui::setShadow(0x08);
}

void openFormFrame(std::string_view title) noexcept {
    const int rows = ui::screenRows();
    const int columns = ui::screenColumns();
    const EditorTexts& texts = editorTexts();

    formFrame = ui::openWindow(0, 0, rows - 1, columns - 1, ui::Border::Double, 0x13, 0x1F);
    ui::borderText(ui::BorderSide::Bottom, 2, kHintAttr, texts.hintHelp);
    ui::borderText(ui::BorderSide::Bottom, 20, kHintAttr, texts.hintFormLeave);
    formInserting = false;
    formTitle = std::string(title);
    drawFrameHeading();
    formWork = ui::openWindow(4, 1, rows - 2, columns - 2, ui::Border::None, 0x13, 0x1F);
}

void showEditingMode(bool inserting) noexcept {
    if (formFrame == ui::kNoWindow) return;
    formInserting = inserting;
    drawEditingMode();
}

void closeFormFrame() noexcept {
    ui::closeWindow(formWork);
    ui::closeWindow(formFrame);
    formWork = formFrame = ui::kNoWindow;
}

}  // namespace configurator
