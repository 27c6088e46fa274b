#include "configurator/desktop.h"

#include <algorithm>
#include <string>

#include "configurator/texts.h"

namespace configurator {
namespace {

// The layouts are made for 80 columns; a wider screen keeps them at the left.
constexpr int kLayoutColumns = 80;
constexpr std::uint8_t kLightShade = 176;

constexpr ui::Attribute kHintAttr = 0x1B;      // hints on bottom borders
constexpr ui::Attribute kHeadingAttr = 0x1C;   // form title and notice line
constexpr ui::Attribute kLineAttr = 0x13;      // the divider under them

ui::WindowHandle formFrame = ui::kNoWindow;
ui::WindowHandle formWork = ui::kNoWindow;

}  // namespace

void openStartUpScreen() noexcept {
    ui::openWindowCopy(0, 0, ui::screenRows() - 1, ui::screenColumns() - 1, ui::Border::None,
                       0x07, 0x07);
}

void drawDesktop() noexcept {
    const int rows = ui::screenRows();
    const int columns = ui::screenColumns();
    const EditorTexts& texts = editorTexts();

    ui::openWindow(0, 0, rows - 1, columns - 1, ui::Border::None, 0x00, 0x33);
    ui::fillBox(0, 0, rows - 2, kLayoutColumns - 1, kLightShade, 0x30);

    ui::openWindowCopy(rows - 1, 0, rows - 1, kLayoutColumns - 1, ui::Border::None, 0x11, 0x11,
                       1, kLayoutColumns);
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
    ui::printCentered(0, kHeadingAttr, title);
    ui::printCentered(1, kHeadingAttr, texts.noticeLine);
    // Across the whole inside (79 long on 80 columns, cut by the kit to the
    // inside), its ends joined to the border at any width.
    ui::horizontalLine(2, 0, std::max(kLayoutColumns - 1, columns - 2), ui::LineType::Single, kLineAttr);
    formWork = ui::openWindow(4, 1, rows - 2, columns - 2, ui::Border::None, 0x13, 0x1F);
}

void showEditingMode(bool inserting) noexcept {
    if (formFrame == ui::kNoWindow) return;
    const EditorTexts& texts = editorTexts();
    const std::string word = " " + (inserting ? texts.insertWord : texts.overtypeWord) + " ";
    const std::size_t room = std::max(texts.insertWord.size(), texts.overtypeWord.size()) + 2;
    // Right-aligned before the corner, on border line where the word is
    // the shorter of the two.
    const int offset = ui::screenColumns() - 1 - static_cast<int>(room);
    ui::borderText(formFrame, ui::BorderSide::Bottom, offset, kLineAttr, std::string(room, static_cast<char>(0xCD)));
    ui::borderText(formFrame, ui::BorderSide::Bottom, offset + static_cast<int>(room - word.size()), kHintAttr,
                   word);
}

void closeFormFrame() noexcept {
    ui::closeWindow(formWork);
    ui::closeWindow(formFrame);
    formWork = formFrame = ui::kNoWindow;
}

}  // namespace configurator
