// The detailed critical-error box: its place and colours, every line, which
// choices stand out, the keys, and the handler stack it is installed by.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/critical.h"
#include "msgbase/message_base.h"
#include "ui/kit.h"
#include "ui/message_numbers.h"
#include "support/kit_fixture.h"

namespace {

using dos::CriticalAction;
using dos::CriticalCode;
using dos::CriticalError;
using korveld::test::KitTest;
using ui::Cell;

// These tests drive the critical-error box on the recording test backend and check both what it
// draws and what it answers. Keys or clicks are queued first, because the box reads its input
// inside the call; only then is the box called, directly or through the dos hook that
// raiseCriticalError uses. Drawing tests read a recorded frame, since the screen is restored by
// the time the call returns. The last tests cover the handler stack, where the hook is
// process-wide state that must be put back, and the Abort answer, which ends the process and so
// runs in a child.
CriticalError driveNotReady() {
    CriticalError e;
    e.diskError = true;
    e.drive = 'A';
    e.writing = false;
    e.area = dos::DiskArea::Data;
    e.code = CriticalCode::NotReady;
    // Ignore is left out on purpose: tests use it as the choice that is drawn but not offered.
    // Abort has no bit here, and the box accepts it even when this mask is 0.
    e.allowed = dos::kAllowRetry | dos::kAllowFail;
    return e;
}

// Adds a way to look at the box while it is open. The helpers assume a box 17 rows high whose left
// border is in column 15.
class CriticalBoxTest : public KitTest {
protected:
    // The screen as the box showed it: captured at the moment it read its
    // first key (the box is gone once it returns).
    ui::Screen shownWhileWaiting(const CriticalError& error, ui::KeyCode answer = 'f') {
        // Stays a default screen if no recorded frame has the box's corner, so a box that never
        // appeared shows up in the caller's checks.
        ui::Screen seen;
        // Must be queued before the call, which does not return until a key picks an offered
        // choice. The default 'f' therefore suits errors that allow Fail; other errors or other
        // choice words need another answer.
        backend_->queueKey(ui::keyForChar(static_cast<std::uint8_t>(answer)));
        // The box refreshes before it waits; recording every flush keeps
        // what the backend showed then.
        backend_->setEffects(true);
        // Frames pile up over a test that opens several boxes. Starting at the old count keeps an
        // earlier box from being taken for this one.
        const std::size_t first = backend_->frames().size();
        ui::criticalErrorBox(error);
        backend_->setEffects(false);
        // The last frame before the close is the complete box.
        for (std::size_t i = first; i < backend_->frames().size(); ++i)
            if (backend_->frames()[i].at(boxTop(), 15).ch == 0xC9) seen = backend_->frames()[i];
        return seen;
    }
    // Half of the rows left over, rounded down: (25 - 17) / 2 = 4 on the usual screen, (50 - 17) /
    // 2 = 16 on a tall one.
    int boxTop() const { return (rows_ - 17) / 2; }
};

TEST_F(CriticalBoxTest, DiskErrorBoxLayout) {
    ui::openWindow(0, 0, 24, 79, ui::Border::None, 0x33, 0x33);
    // A patterned background makes any cell the box fails to put back differ from the copy taken
    // next.
    ui::fillBox(0, 0, 24, 79, 176, 0x30);
    const ui::Screen before = screen();
    const ui::Screen box = shownWhileWaiting(driveNotReady());
    ASSERT_EQ(box.rows(), 25);
    // The rectangle is top, left, bottom, right: rows 4 to 20 and columns 15 to 64, which is 17
    // lines of 50 characters.
    const auto text = ui::screenText(box, ui::Rect{4, 15, 20, 64});
    const std::vector<std::string> expected = {
        "╔═[Critical Error Information]═══════════════════╗",
        "║                                                ║",
        "║  Disk Error:       Drive A                     ║",
        "║                                                ║",
        "║  Read error                                    ║",
        "║  Error involved: data area of disk             ║",
        "║                                                ║",
        "║  Device not ready                              ║",
        "║                                                ║",
        "║  [Abort] the program                           ║",
        "║  [Retry] the operation                         ║",
        "║  [Ignore] the error; use with caution!         ║",
        "║  [Cancel] the operation                        ║",
        "║                                                ║",
        "║       [Abort]  [Retry]  [Ignore]  [Fail]       ║",
        "║                                                ║",
        "╚════════════════════════════════════════════════╝",
    };
    EXPECT_EQ(text, expected);
    // Everything bright white on red, but for the offered choices' bracket
    // and first letter.
    const int choiceRow = 4 + 14;
    for (int r = 4; r <= 20; ++r)
        for (int c = 15; c <= 64; ++c) {
            // The choices start at columns 23, 32, 41 and 51, so each highlighted pair is the
            // bracket and the letter after it. Column 41, [Ignore], is missing because the error
            // does not allow it.
            const bool highlighted =
                r == choiceRow && (c == 23 || c == 24 || c == 32 || c == 33 || c == 51 || c == 52);
            ASSERT_EQ(box.at(r, c).attr, highlighted ? 0x74 : 0x4F) << r << "," << c;
        }
    EXPECT_EQ(box.at(choiceRow, 41).attr, 0x4F);  // [Ignore] is not offered
    EXPECT_EQ(box.at(3, 15), before.at(3, 15));    // nothing outside the box
    EXPECT_EQ(screen(), before);                   // and the screen is back
    EXPECT_GE(backend_->bells(), 1);
}

TEST_F(CriticalBoxTest, KindAreaAndCodeLines) {
    struct Case {
        const char* what;
        CriticalError error;
        std::string kindLine, operationLine, areaLine, codeLine;
    };
    // Starts from the common error and changes both the kind and the direction, so the FAT label
    // and the write wording are checked together.
    CriticalError fat = driveNotReady();
    fat.fatError = true;
    fat.writing = true;
    fat.drive = 'C';
    fat.area = dos::DiskArea::Fat;
    fat.code = CriticalCode::WriteFault;
    CriticalError device{};
    // Without a disk there is no operation or area to name: those two rows are expected blank,
    // while the code line keeps its row.
    device.diskError = false;
    std::strcpy(device.device, "PRN     ");
    device.code = CriticalCode::OutOfPaper;
    CriticalError longDevice{};
    longDevice.diskError = false;
    // Copies nine letters and no terminator. The expected line ends at LPT1ABCD, so the box must
    // stop after eight characters by itself and not look for a NUL.
    std::memcpy(longDevice.device, "LPT1ABCDE", 9);  // no NUL within the field
    // The known codes are 0 to 12, so 13 is the first that must fall back to the unknown-code
    // text.
    longDevice.code = static_cast<CriticalCode>(13);
    CriticalError system = driveNotReady();
    system.area = dos::DiskArea::SystemFiles;
    system.code = CriticalCode::WriteProtected;
    CriticalError directory = driveNotReady();
    directory.area = dos::DiskArea::Directory;
    directory.code = CriticalCode::GeneralFailure;
    const Case cases[] = {
        {"fat", fat, "FAT Error:        Drive C", "Write error", "Error involved: FAT", "Write error"},
        {"device", device, "Non-Disk Error    Device PRN", "", "", "Printer out of paper"},
        {"long device", longDevice, "Non-Disk Error    Device LPT1ABCD", "", "", "Unknown error code"},
        {"system", system, "Disk Error:       Drive A", "Read error", "Error involved: DOS system files",
         "Write-protected disk"},
        {"directory", directory, "Disk Error:       Drive A", "Read error", "Error involved: directory",
         "General error"},
    };
    for (const Case& c : cases) {
        const ui::Screen box = shownWhileWaiting(c.error);
        auto line = [&](int innerRow) {
            // Inner row 0 is the blank row under the top border, screen row 5. Inner row 6 is thus
            // screen row 11, where the code's text stands. Trailing blanks are cut so that short
            // lines compare equal.
            std::string s = ui::rowBytes(box, 5 + innerRow, 18, 45);
            while (!s.empty() && s.back() == ' ') s.pop_back();
            return s;
        };
        EXPECT_EQ(line(1), c.kindLine) << c.what;
        EXPECT_EQ(line(3), c.operationLine) << c.what;
        EXPECT_EQ(line(4), c.areaLine) << c.what;
        EXPECT_EQ(line(6), c.codeLine) << c.what;
    }
}

TEST_F(CriticalBoxTest, EveryDosErrorTextAsTheBaseHasIt) {
    // Codes 0 to 12 sit in a row in the message base, so the code is added to the first number; 13
    // takes the separate unknown-code message.
    for (int code = 0; code <= 13; ++code) {
        CriticalError e = driveNotReady();
        e.code = static_cast<CriticalCode>(code);
        const ui::Screen box = shownWhileWaiting(e);
        const std::string text = ui::wholeMessage(
            static_cast<std::uint16_t>(code < 13 ? ui::msg::kCriticalErrorTexts + code : ui::msg::kCriticalUnknownCode));
        // An empty text would let the comparison below pass on a blank row.
        ASSERT_FALSE(text.empty());
        // One column more than the text is read, and it must be blank, so a longer line that
        // merely begins with the text fails.
        EXPECT_EQ(ui::rowBytes(box, 11, 18, static_cast<int>(text.size()) + 1), text + " ") << code;
    }
}

// A base of other words: the box shows every line in them, and its choices
// are picked by the letters of the base's choice words.
TEST_F(CriticalBoxTest, ABaseOfOtherWordsIsWhatTheBoxShows) {
    korveld::test::useBaseOfOtherWords();

    // In this base 'a' is the first letter of [Aus], which stands in the Fail position and is
    // offered; in the usual base the same key would pick Abort.
    const ui::Screen box = shownWhileWaiting(driveNotReady(), 'a');
    const std::vector<std::string> expected = {
        "╔═[Kritischer Fehler]════════════════════════════╗",
        "║                                                ║",
        "║  Plattenfehler:    Laufwerk A                  ║",
        "║                                                ║",
        "║  Fehler 11                                     ║",
        "║  Betroffen: Datenbereich                       ║",
        "║                                                ║",
        "║  Fehler 2                                      ║",
        "║                                                ║",
        "║  [Ende] des Programms                          ║",
        "║  [Nochmal] versuchen                           ║",
        "║  [Weiter] trotz Fehler                         ║",
        "║  [Aus] der Operation                           ║",
        "║                                                ║",
        "║       [Ende]   [Noch]   [Weg]     [Aus]        ║",
        "║                                                ║",
        "╚════════════════════════════════════════════════╝",
    };
    EXPECT_EQ(ui::screenText(box, ui::Rect{4, 15, 20, 64}), expected);
    // The bracket and first letter of an offered choice stand out: [N of
    // [Noch], [A of [Aus]; [Weg] (Ignore) is not offered.
    EXPECT_EQ(box.at(18, 32).attr, 0x74);
    // The choices keep their starting columns although the words are shorter, so [Noch] still
    // begins at 32 and [Weg] at 41.
    EXPECT_EQ(box.at(18, 33).attr, 0x74);
    EXPECT_EQ(box.at(18, 41).attr, 0x4F);
    // The letters are the base's: R (of the old [Retry]) and the unoffered
    // W ring the bell, N picks Retry.
    backend_->queueText("rwn");
    const int bells = backend_->bells();
    EXPECT_EQ(ui::criticalErrorBox(driveNotReady()), CriticalAction::Retry);
    // One bell for the box opening, one for 'r' and one for 'w'; the accepted 'n' is silent.
    EXPECT_EQ(backend_->bells() - bells, 3);
    // A line the base lacks shows its substitute text.
    CriticalError device{};
    device.diskError = false;
    std::strcpy(device.device, "PRN     ");
    // 'e' picks [Ende], the Abort choice. Called directly, the box only returns that answer, so
    // the test carries on.
    const ui::Screen deviceBox = shownWhileWaiting(device, 'e');
    // The label part of this line is 18 columns wide, from column 18 up to the device name at 36,
    // so only that much of the substitute text is compared.
    EXPECT_EQ(ui::rowBytes(deviceBox, 6, 18, 18), std::string(msgbase::kNoBaseText).substr(0, 18));
}

TEST_F(CriticalBoxTest, KeysPickOfferedChoicesAndRingForTheRest) {
    struct Case {
        unsigned allowed;
        std::string keys;
        CriticalAction action;
        int bells;  // besides the one the box opens with
    };
    // Every optional choice at once; the cases below then narrow the mask to show that refused
    // letters ring and leave the box open.
    const unsigned all = dos::kAllowRetry | dos::kAllowIgnore | dos::kAllowFail;
    const Case cases[] = {
        {all, "r", CriticalAction::Retry, 0},
        {all, "R", CriticalAction::Retry, 0},
        {all, "i", CriticalAction::Ignore, 0},
        {all, "F", CriticalAction::Fail, 0},
        {all, "a", CriticalAction::Abort, 0},
        {all, "xq\r a", CriticalAction::Abort, 4},
        {dos::kAllowFail, "rif", CriticalAction::Fail, 2},
        {0, "rifA", CriticalAction::Abort, 3},
        {dos::kAllowRetry, "fr", CriticalAction::Retry, 1},
    };
    for (const Case& c : cases) {
        CriticalError e = driveNotReady();
        e.allowed = c.allowed;
        backend_->queueText(c.keys);
        // The backend's count keeps growing over the cases, so each one measures the difference.
        const int bells = backend_->bells();
        EXPECT_EQ(ui::criticalErrorBox(e), c.action) << c.keys;
        EXPECT_EQ(backend_->bells() - bells, 1 + c.bells) << c.keys;
        // The accepted key is the last one queued, so a key left over would mean the box closed
        // too early.
        EXPECT_EQ(backend_->keysLeft(), 0) << c.keys;
    }
}

TEST_F(CriticalBoxTest, AClickOnAChoicePicksIt) {
    backend_->queueMouse(ui::key::kMouseLeftDown, 18, 33);  // on [Retry]
    EXPECT_EQ(ui::criticalErrorBox(driveNotReady()), CriticalAction::Retry);
    // Column 42 lies inside [Ignore], columns 41 to 48. The click must leave the box open, so the
    // 'f' queued after it gives the answer.
    backend_->queueMouse(ui::key::kMouseLeftDown, 18, 42);  // on [Ignore], not offered
    backend_->queueKey(ui::keyForChar('f'));
    EXPECT_EQ(ui::criticalErrorBox(driveNotReady()), CriticalAction::Fail);
}

TEST_F(CriticalBoxTest, CentredOnATallScreen) {
    rows_ = 50;
    // The backend takes its row count when it is built, so the kit has to be ended and started
    // again after rows_ changes.
    ui::kitEnd();
    startKit();
    const ui::Screen box = shownWhileWaiting(driveNotReady());
    EXPECT_EQ(box.at(16, 15).ch, 0xC9);
    // The bottom right corner is 16 rows and 49 columns from the top left one: 16 + 16 = 32 and 15
    // + 49 = 64.
    EXPECT_EQ(box.at(32, 64).ch, 0xBC);
}

TEST_F(CriticalBoxTest, HeadlessAnswersFailWithoutABox) {
    backend_->setInteractive(false);
    // A key that would pick Retry if it were read. It must still be in the queue afterwards, which
    // shows that Fail was answered without asking.
    backend_->queueText("r");
    const ui::Screen before = screen();
    EXPECT_EQ(ui::criticalErrorBox(driveNotReady()), CriticalAction::Fail);
    EXPECT_EQ(backend_->keysLeft(), 1);
    EXPECT_EQ(screen(), before);
    // With no kit running the box must still answer. The kit owned the backend, so backend_ is not
    // used from here on.
    ui::kitEnd();
    EXPECT_EQ(ui::criticalErrorBox(driveNotReady()), CriticalAction::Fail);
}

// Serves as a recognisable pointer in the hook, and gives an answer that driveNotReady() does not
// allow.
CriticalAction otherHandler(const CriticalError&) { return CriticalAction::Ignore; }

TEST_F(CriticalBoxTest, HandlerStackAroundTheDosHook) {
    // The hook outlives the test, so the previous handler is kept and put back at the end.
    const dos::CriticalHandler before = dos::setCriticalErrorHandler(otherHandler);
    ui::pushCriticalHandler();
    EXPECT_NE(dos::criticalErrorHandler(), otherHandler);
    backend_->queueText("r");
    EXPECT_EQ(dos::raiseCriticalError(driveNotReady()), CriticalAction::Retry);

    // While a child runs, the handling from before the kit is in force.
    ui::suspendKit();
    EXPECT_EQ(dos::criticalErrorHandler(), otherHandler);
    ui::resumeKit();
    backend_->queueText("f");
    // Resuming has put the box back in the hook: the queued key decides, not otherHandler.
    EXPECT_EQ(dos::raiseCriticalError(driveNotReady()), CriticalAction::Fail);

    ui::pushCriticalHandler(otherHandler);
    EXPECT_EQ(dos::raiseCriticalError(driveNotReady()), CriticalAction::Fail);  // Ignore is not allowed
    ui::popCriticalHandler();
    // The pop uncovers the box again, which needs a key of its own; the handler above it had read
    // none.
    backend_->queueText("r");
    EXPECT_EQ(dos::raiseCriticalError(driveNotReady()), CriticalAction::Retry);
    ui::popCriticalHandler();
    EXPECT_EQ(dos::criticalErrorHandler(), otherHandler);
    ui::popCriticalHandler();  // one too many: nothing happens
    EXPECT_EQ(dos::criticalErrorHandler(), otherHandler);

    // Ending the kit takes its handlers out.
    ui::pushCriticalHandler();
    // One handler is still pushed here on purpose. The fixture ends the kit once more afterwards,
    // so a second end has to be harmless.
    ui::kitEnd();
    EXPECT_EQ(dos::criticalErrorHandler(), otherHandler);
    dos::setCriticalErrorHandler(before);
}

TEST_F(CriticalBoxTest, AbortShutsTheKitDownAndEndsTheProgram) {
    // In this style the child runs the test binary afresh up to this test, so it starts its own
    // kit instead of inheriting a forked copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit hook reports the kit's state as the child ends, so the match on stderr proves the
    // kit was shut down before the exit, and the code proves that Abort ended it. The parent's kit
    // is untouched.
    EXPECT_EXIT(
        {
            std::atexit([] { std::fputs(ui::kitStarted() ? "kit still running\n" : "kit ended\n", stderr); });
            ui::pushCriticalHandler();
            backend_->queueText("a");
            dos::raiseCriticalError(driveNotReady());
        },
        ::testing::ExitedWithCode(dos::kAbortExitCode), "kit ended");
}

}  // namespace
