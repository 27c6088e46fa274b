// The processor's screen when the terminal changes size during a run (on the
// kit's test backend): the screen is laid out again between two TIC files,
// the windows placed by the height move, and a terminal too small never
// stops the work.
#include <gtest/gtest.h>

#include <string>

#include "processor/screen.h"
#include "processor_fixture.h"
#include "ui/kit.h"

namespace korveld::test {
namespace {

class ScreenResizeTest : public ProcessorTest {
protected:
    void writeTics(int count) {
        for (int i = 1; i <= count; ++i) {
            const std::string file = std::string("F").append(std::to_string(i)).append(".DAT");
            writeInbound(file, "data");
            writeTic(std::string("T").append(std::to_string(i)).append(".TIC"),
                     crlfLines({"Area TESTAREA", "File " + file, "Desc A test file"}));
        }
    }
};

TEST_F(ScreenResizeTest, AResizeDuringTheRunLaysTheScreenOutAgain) {
    struct Case {
        int rows, columns;  // the terminal after the first TIC file
        int modelRows, modelColumns;
    };
    const Case cases[] = {{30, 100, 30, 100}, {24, 80, 24, 80}, {50, 132, 50, 132}, {20, 60, 24, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
        writeTics(3);
        ui::TestBackend* backend = nullptr;
        int tics = 0;
        ui::Screen seen;
        processor::RunHooks hooks;
        hooks.afterEachTic = [&] {
            ++tics;
            if (tics == 1) backend->resize(c.rows, c.columns);
            if (tics == 2) seen = ui::kitScreen();
        };
        ASSERT_EQ(run({}, &backend, hooks), 0);  // never waits, whatever the size
        EXPECT_EQ(tics, 3);
        ASSERT_EQ(seen.rows(), c.modelRows);
        ASSERT_EQ(seen.columns(), c.modelColumns);
        const int last = c.modelRows - 1;
        // The status line on the last two rows, the notice on the last.
        EXPECT_EQ(seen.at(last - 1, 0).attr, 0x11);
        EXPECT_EQ(seen.at(last, 0).attr, 0x11);
        EXPECT_NE(ui::rowBytes(seen, last, 0, 80).find_first_not_of(' '), std::string::npos);
        // The shade down to the row above it; beyond column 79 plain cyan.
        EXPECT_EQ(seen.at(last - 2, 0), (ui::Cell{176, 0x30}));
        if (c.modelColumns > 80) {
            EXPECT_EQ(seen.at(0, 80), (ui::Cell{' ', 0x33}));
        }
        // The title box and the panels stay where they are.
        EXPECT_EQ(ui::rowBytes(seen, 2, 31, 17), "Korveld Processor");
        EXPECT_EQ(seen.at(6, 8).ch, 0xC9);
        EXPECT_EQ(seen.at(21, 71).ch, 0xBC);
        // The lines of the TIC files are still in the activity window.
        EXPECT_NE(ui::rowBytes(seen, 7, 9, 62).find("T1.TIC"), std::string::npos) << ui::rowBytes(seen, 7, 9, 62);
    }
}

}  // namespace
}  // namespace korveld::test
