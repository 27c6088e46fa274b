#pragma once
// The editor's screen: the copy of the screen it found, the desktop with its
// status line and rising title box, and the frame in which every form is
// drawn.
//
// Layout (screen rows and columns; H and W are the kit's screen size):
//   start-up screen window  0..H-1 x 0..W-1, no border, a copy of the screen
//   desktop window          0..H-1 x 0..W-1, 0x33; rows 0..H-2, columns 0..79
//                           shaded with character 176 in 0x30
//   status line window      row H-1, columns 0..79, 0x11; the notice line
//                           centred in 0x1B
//   title box               rows 20..22 rising to 1..3, columns 27..51,
//                           single border 0x7F, text 0x79, shadow 0x08
//   form frame              0..H-1 x 0..W-1, double border 0x13, text 0x1F
//   form work window        4..H-2 x 1..W-2, no border, 0x1F

#include <string_view>

#include "ui/kit.h"

namespace configurator {

inline constexpr std::string_view kTitle = "Korveld Configuration";

// Opens the start-up screen window over everything the program found.
void openStartUpScreen() noexcept;
// Draws the desktop, the status line and the title box, which rises from
// rows 20..22 to rows 1..3.
void drawDesktop() noexcept;

// Draws the form frame for a title and opens the form work window in it,
// which is the active window on return.
void openFormFrame(std::string_view title) noexcept;
// Closes the form work window and then the form frame.
void closeFormFrame() noexcept;
// The editing mode's word (Insert or Overtype) at the right end of the form
// frame's bottom border.
void showEditingMode(bool inserting) noexcept;

}  // namespace configurator
