// The cost of the processor's screen output: one activity line per TIC file
// into a window that scrolls, with the progress line on the divider, on the
// headless backend (the model only) and on the test backend (the model and
// the refreshes a terminal would get).
#include <benchmark/benchmark.h>

#include <memory>

#include "ui/kit.h"
#include "ui/test_backend.h"

namespace {

struct Panels {
    ui::WindowHandle mainPanel, activity;
};

Panels build() {
    ui::openWindow(0, 0, 24, 79, ui::Border::None, 0x00, 0x33);
    ui::fillBox(0, 0, 23, 79, 176, 0x30);
    ui::openWindow(1, 29, 3, 49, ui::Border::Single, 0x7F, 0x79);
    ui::setShadow(0x08);
    Panels p{};
    p.mainPanel = ui::openWindow(6, 8, 21, 71, ui::Border::Double, 0x13, 0x13);
    ui::horizontalLine(9, 0, 64, ui::LineType::Double, 0x13);
    p.activity = ui::openWindow(7, 9, 15, 70, ui::Border::None, 0x13, 0x13);
    return p;
}

void run(benchmark::State& state, std::unique_ptr<ui::Backend> backend) {
    ui::kitStart("BENCH.HLP", std::move(backend));
    const Panels p = build();
    int n = 0;
    for (auto _ : state) {
        ++n;
        ui::printFormatted("TEST%04d.TIC  NEWFILE%d.ZIP  area FILES\n", n % 10000, n % 1000);
        ui::activateWindow(p.mainPanel);
        ui::printAt(9, 5, 0x1F, " progress ");
        ui::activateWindow(p.activity);
    }
    ui::kitEnd();
}

void BM_ActivityLineHeadless(benchmark::State& state) { run(state, ui::makeHeadlessBackend()); }
void BM_ActivityLineWithRefresh(benchmark::State& state) { run(state, std::make_unique<ui::TestBackend>()); }

BENCHMARK(BM_ActivityLineHeadless);
BENCHMARK(BM_ActivityLineWithRefresh);

}  // namespace

BENCHMARK_MAIN();
