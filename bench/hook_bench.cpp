// What the hook after each placed file costs beside the fork and exec of
// its program: /bin/true run by posix_spawn and waitpid alone, by the DOS
// layer's child with a time limit (its group, its pidfd), and as a hook
// (placeholders filled, the log line written, the description file made
// and removed).
//
//   cmake --build <build> --target bench_hook && <build>/bench/bench_hook
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "dos/child.h"
#include "processor/hook.h"

extern char** environ;

namespace {

void spawnAndWait(benchmark::State& state) {
    char name[] = "true";
    char* argv[] = {name, nullptr};
    for (auto _ : state) {
        pid_t pid = -1;
        if (::posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0) state.SkipWithError("spawn");
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
}
BENCHMARK(spawnAndWait)->UseRealTime();

void childWithoutTimeLimit(benchmark::State& state) {
    const dos::ChildSetup setup;
    for (auto _ : state) benchmark::DoNotOptimize(dos::runChild("/bin/true", {"true"}, setup));
}
BENCHMARK(childWithoutTimeLimit)->UseRealTime();

void childWithTimeLimit(benchmark::State& state) {
    dos::ChildSetup setup;
    setup.timeLimitMs = 60000;
    for (auto _ : state) benchmark::DoNotOptimize(dos::runChild("/bin/true", {"true"}, setup));
}
BENCHMARK(childWithTimeLimit)->UseRealTime();

void hookPerFile(benchmark::State& state) {
    const bool describe = state.range(0) != 0;
    processor::HookSetting hook;
    hook.argv = {"/bin/true", "{path}", "{area}", "{size}"};
    if (describe) hook.argv.push_back("{description_file}");
    processor::HookFile file;
    file.hostPath = "/srv/files/nodelist/NODELIST.Z15";
    file.name = "NODELIST.Z15";
    file.area = "NODELIST";
    file.size = 123456;
    file.description = "Weekly nodelist\r\n";
    const int log = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) benchmark::DoNotOptimize(processor::runHook(hook, file, "/tmp/", log));
    ::close(log);
}
BENCHMARK(hookPerFile)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
