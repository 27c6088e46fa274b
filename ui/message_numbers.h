#pragma once
// The numbers of the kit's own texts in the message base (0xF000 and up):
// the kit shows them through the message source the program plugs in
// (setMessageSource in ui/kit.h). The programs' own numbers are in
// msgbase/message_numbers.h; the texts are in msgbase/texts/korveld.msgs.

#include <cstdint>

namespace ui::msg {

// The kit's own texts.
inline constexpr std::uint16_t kKitErrorTitle = 0xF000;   // error box title "Error"
inline constexpr std::uint16_t kKitOk = 0xF001;           // button words
inline constexpr std::uint16_t kKitCancel = 0xF002;
inline constexpr std::uint16_t kKitHelp = 0xF003;
inline constexpr std::uint16_t kKitPressAnyKey = 0xF004;
inline constexpr std::uint16_t kKitNoMemory = 0xF005;
inline constexpr std::uint16_t kKitNoWindow = 0xF006;
inline constexpr std::uint16_t kKitTooManyWindows = 0xF007;
inline constexpr std::uint16_t kKitScreenTooSmall = 0xF008;  // %1 x %2 the display, %3 the program, %4 x %5 the least
inline constexpr std::uint16_t kKitNoHelp = 0xF009;
inline constexpr std::uint16_t kKitHelpPageMissing = 0xF00A;
inline constexpr std::uint16_t kKitFieldEmpty = 0xF00B;
inline constexpr std::uint16_t kKitCharacterRefused = 0xF00C;
inline constexpr std::uint16_t kKitFieldFull = 0xF00D;
inline constexpr std::uint16_t kKitCorrectField = 0xF00E;
inline constexpr std::uint16_t kKitInsert = 0xF00F;       // editing mode words
inline constexpr std::uint16_t kKitOverwrite = 0xF010;
inline constexpr std::uint16_t kKitCannotRun = 0xF011;    // "%s": the program
inline constexpr std::uint16_t kKitRunning = 0xF012;      // "%s": the program
inline constexpr std::uint16_t kKitPleaseWait = 0xF013;
inline constexpr std::uint16_t kKitBaseCannotOpen = 0xF014;
inline constexpr std::uint16_t kKitBaseInvalid = 0xF015;
inline constexpr std::uint16_t kKitBaseVersion = 0xF016;
inline constexpr std::uint16_t kKitQuestionTitle = 0xF017;
inline constexpr std::uint16_t kKitInformationTitle = 0xF018;
inline constexpr std::uint16_t kKitScreenTooSmallLeave = 0xF019;  // what Esc does at the start
inline constexpr std::uint16_t kKitScreenTooSmallGoOn = 0xF01A;   // and later
inline constexpr std::uint16_t kKitThisProgram = 0xF01B;          // %3 of a program that gives no name

// Key names, 0xF100 + index in this order: Esc Enter Tab Shift-Tab Backspace
// Del Ins Home End PgUp PgDn Up Down Left Right Space Ctrl-Enter F1..F12
// Ctrl Alt Shift Ctrl-Home Ctrl-End Ctrl-Left Ctrl-Right Mouse.
inline constexpr std::uint16_t kKitKeyNames = 0xF100;
inline constexpr std::uint16_t kKitKeyNameCount = 37;

// The help window.
inline constexpr std::uint16_t kHelpTitle = 0xF1FF;       // title when a page has none
inline constexpr std::uint16_t kHelpClose = 0xF200;       // button words
inline constexpr std::uint16_t kHelpBack = 0xF201;
inline constexpr std::uint16_t kHelpNext = 0xF202;
inline constexpr std::uint16_t kHelpPrevious = 0xF203;
inline constexpr std::uint16_t kHelpHint = 0xF204;        // key hint on its border

// Dates: day names Sunday..Saturday, their three-letter forms, AM and PM,
// then the month names January..December.
inline constexpr std::uint16_t kDayNames = 0xF300;
inline constexpr std::uint16_t kShortDayNames = 0xF307;
inline constexpr std::uint16_t kAm = 0xF30E;
inline constexpr std::uint16_t kPm = 0xF30F;
inline constexpr std::uint16_t kMonthNames = 0xF310;      // + month - 1

// Critical errors: DOS's error texts for codes 0 to 12, then "Unknown error
// code", the three kinds of error and the four areas of a disk error.
inline constexpr std::uint16_t kCriticalErrorTexts = 0xF400;  // + code, 0..12
inline constexpr std::uint16_t kCriticalUnknownCode = 0xF40D;
inline constexpr std::uint16_t kCriticalDiskError = 0xF40E;
inline constexpr std::uint16_t kCriticalFatError = 0xF40F;
inline constexpr std::uint16_t kCriticalNonDiskError = 0xF410;
inline constexpr std::uint16_t kCriticalAreas = 0xF411;       // + area, 0..3
inline constexpr std::uint16_t kCriticalDrive = 0xF500;
inline constexpr std::uint16_t kCriticalDevice = 0xF501;
inline constexpr std::uint16_t kCriticalTitle = 0xF502;
inline constexpr std::uint16_t kCriticalExplanations = 0xF600;  // Abort Retry Ignore Cancel
inline constexpr std::uint16_t kCriticalChoices = 0xF604;       // [Abort] [Retry] [Ignore] [Fail]
inline constexpr std::uint16_t kCriticalHint = 0xF608;

}  // namespace ui::msg
