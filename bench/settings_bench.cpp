// Reading korveld.toml of 1,000 areas, each directory there (Google
// Benchmark): the TOML parse, the checks of every key and the look at every
// area's directory, as a run does it once at its start. The goal is under
// 5 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "processor/settings.h"

namespace {

namespace fs = std::filesystem;

void ReadSettingsOf1000Areas(benchmark::State& state) {
    char pattern[] = "/tmp/korveld-settings-bench.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no scratch directory");
        return;
    }
    const fs::path root = pattern;
    std::string text = "unknown_areas = \"reject\"\n";
    for (int a = 0; a < 1000; ++a) {
        fs::create_directories(root / "AREAS" / ("AREA" + std::to_string(a)));
        text += "[[area]]\nname = \"[HBR] AREA NUMBER " + std::to_string(a) + "\"\ndirectory = \"" +
                (root / "AREAS" / ("AREA" + std::to_string(a))).string() + "\"\n";
    }
    std::ofstream(root / "korveld.toml") << text;
    const fs::path here = fs::current_path();
    fs::current_path(root);
    for (auto _ : state) {
        processor::Settings settings;
        processor::SettingsProblem problem;
        if (processor::readSettings(settings, problem) != processor::SettingsRead::Read) {
            state.SkipWithError(processor::settingsProblemText(problem).c_str());
            break;
        }
        benchmark::DoNotOptimize(settings);
    }
    fs::current_path(here);
    fs::remove_all(root);
    state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(ReadSettingsOf1000Areas)->Unit(benchmark::kMillisecond);

// The same text parsed and checked without the look at the directories: the
// part that is toml++ and the checks of the keys.
void ParseSettingsOf1000Areas(benchmark::State& state) {
    std::string text = "unknown_areas = \"reject\"\n";
    for (int a = 0; a < 1000; ++a)
        text += "[[area]]\nname = \"[HBR] AREA NUMBER " + std::to_string(a) + "\"\ndirectory = \"/srv/bbs/areas/AREA" +
                std::to_string(a) + "\"\n";
    for (auto _ : state) {
        processor::Settings settings;
        processor::SettingsProblem problem;
        if (!processor::parseSettings(text, settings, problem, false)) {
            state.SkipWithError(processor::settingsProblemText(problem).c_str());
            break;
        }
        benchmark::DoNotOptimize(settings);
    }
}
BENCHMARK(ParseSettingsOf1000Areas)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
