// The processor's screen as its own code builds it, on the kit's test
// backend: the whole model compared with the golden screen captured from
// the real ticproc in a real terminal (tests/screens), at each size; the
// activity lines and the progress line where the run writes them; and the
// user's screen back at the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "processor/screen.h"
#include "support/scratch_dir.h"
#include "support/terminal_screen.h"
#include "support/kit_print.h"
#include "ui/test_backend.h"

namespace korveld::test {
namespace {

struct Size {
    int columns;
    int rows;
};

// Keeps what it shows each time the kit waits for a key.
class WatchingBackend : public ui::TestBackend {
public:
    WatchingBackend(int rows, int columns, std::vector<ui::Screen>& waits)
        : TestBackend(rows, columns), waits_(waits) {}
    ui::KeyCode readKey(int timeoutMs) override {
        if (timeoutMs < 0) waits_.push_back(shown());
        return TestBackend::readKey(timeoutMs);
    }

private:
    std::vector<ui::Screen>& waits_;
};

TerminalScreen asTerminalScreen(const ui::Screen& screen) {
    TerminalScreen out;
    out.columns = screen.columns();
    out.text = ui::screenText(screen);
    out.attrs = ui::attributeGrid(screen);
    return out;
}

class ProcessorScreenTest : public ::testing::TestWithParam<Size> {
protected:
    void SetUp() override {
        // The program's texts (the notice line) from the built base.
        std::filesystem::copy_file(KORVELD_MESSAGE_BASE, scratch_.path() / "KORVELD.HLP");
    }
    void TearDown() override { screen_.stop(); }

    ui::TestBackend* start(const ui::Screen* user = nullptr) {
        auto backend = std::make_unique<WatchingBackend>(GetParam().rows, GetParam().columns, waits_);
        ui::TestBackend* raw = backend.get();
        if (user != nullptr) backend->setStartScreen(*user);
        EXPECT_EQ(screen_.start(std::move(backend)), 0);
        screen_.openSpawnScreen();
        screen_.build();
        return raw;
    }

    const ui::Screen& model() const { return ui::kitScreen(); }
    std::string at(int row, int column, int count) const { return ui::rowBytes(model(), row, column, count); }
    ui::Attribute attr(int row, int column) const { return model().at(row, column).attr; }

    ScratchDir scratch_;
    CurrentDir here_{scratch_.path()};
    std::vector<ui::Screen> waits_;
    processor::ProcessorScreen screen_;
};

std::string sizeName(const Size& size) { return std::to_string(size.columns) + "x" + std::to_string(size.rows); }

// The screen as built, with the error box over it, is exactly what the real
// program showed in the terminal at this size.
TEST_P(ProcessorScreenTest, BuiltScreenIsTheGoldenScreenOfTheRealProgram) {
    start();
    // The text the real run showed (tests/screens: the list at the host's
    // root, where there is no such directory).
    screen_.showError("Unable to open (\\NODIR\\NEWFILES.TXT): /NODIR/NEWFILES.TXT: No such file or directory");
    ASSERT_EQ(waits_.size(), 1u);
    TerminalScreen golden;
    const std::string name = "ticproc-error-box-" + sizeName(GetParam());
    ASSERT_TRUE(readScreen(std::string(KORVELD_GOLDEN_DIR) + "/" + name + ".screen", golden)) << name;
    const TerminalScreen shown = asTerminalScreen(waits_[0]);
    EXPECT_TRUE(golden == shown) << name << ":\n" << screenDifference(golden, shown);
}

// Each TIC file's line goes into the activity window (rows 7 to 15, columns
// 9 to 70), which scrolls; the progress line stands on the main panel's
// divider (row 16) from column 14 in 0x1F, the divider on both sides of it;
// the lower panel stays blank.
TEST_P(ProcessorScreenTest, ActivityLinesScrollAndProgressStandsOnTheDivider) {
    start();
    for (int i = 1; i <= 12; ++i) {
        char name[16], file[16];
        std::snprintf(name, sizeof name, "test%04d.tic", i);
        std::snprintf(file, sizeof file, "FILE%04d.ZIP", i);
        screen_.showTicName(name);
        screen_.showFileLine(file, "FSX_INFO");
        screen_.showProgress(i, 12);
        screen_.endActivityLine();
    }
    // Twelve lines and the cursor's empty one in nine rows: lines 5 to 12.
    EXPECT_EQ(at(7, 9, 50), "TEST0005.TIC    -> FILE0005.ZIP     Area: FSX_INFO");
    EXPECT_EQ(at(14, 9, 50), "TEST0012.TIC    -> FILE0012.ZIP     Area: FSX_INFO");
    EXPECT_EQ(at(15, 9, 62), std::string(62, ' '));
    for (int c = 9; c <= 70; ++c) EXPECT_EQ(attr(10, c), 0x13) << c;
    EXPECT_EQ(at(6, 9, 1), "\xCD");  // the border above is untouched
    EXPECT_EQ(at(16, 8, 6), "\xCC\xCD\xCD\xCD\xCD\xCD");
    EXPECT_EQ(at(16, 14, 22), "[ Processed 12 of 12 ]");
    for (int c = 14; c < 36; ++c) EXPECT_EQ(attr(16, c), 0x1F) << c;
    EXPECT_EQ(at(16, 36, 1), "\xCD");
    EXPECT_EQ(attr(16, 36), 0x13);
    for (int r = 17; r <= 20; ++r) EXPECT_EQ(at(r, 9, 62), std::string(62, ' ')) << r;
    EXPECT_EQ(ui::activeWindow(), screen_.windows().activity);
}

// Closing every window gives the user's screen back as it was.
TEST_P(ProcessorScreenTest, StoppingGivesTheUsersScreenBack) {
    ui::Screen user(GetParam().rows, GetParam().columns, ui::Cell{' ', 0x07});
    const std::string text = "user@host:~$ ls -l ";
    for (int r = 0; r < user.rows(); ++r)
        for (int c = 0; c < user.columns(); ++c)
            user.set(r, c, ui::Cell{static_cast<std::uint8_t>(text[(r * 7 + c) % text.size()]), 0x07});
    ui::TestBackend* backend = start(&user);
    screen_.showTicName("TEST0001.TIC");
    ui::Screen restored;
    screen_.stop([&] {
        ui::refreshScreen();
        restored = backend->shown();
    });
    EXPECT_EQ(restored, user);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ProcessorScreenTest,
                         ::testing::Values(Size{80, 24}, Size{80, 25}, Size{80, 50}, Size{132, 43}),
                         [](const ::testing::TestParamInfo<Size>& sizeInfo) { return sizeName(sizeInfo.param); });

}  // namespace
}  // namespace korveld::test
