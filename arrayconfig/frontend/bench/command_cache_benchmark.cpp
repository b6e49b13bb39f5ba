// Captures the largest stand-in fixture with the shipped build (command cache
// off) and the test build (cache on), each a few times, and prints for each
// the library calls its command log shows and the wall time of the run. Not a
// test: the figures are for reading, nothing is checked. Run as root on a
// machine where no other instance of the program runs (the single-instance
// lock is machine-wide).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/program_process.h"

namespace {

const char FIXTURE[] = "transformations.json";
constexpr int RUNS = 3;

struct Figures {
    long calls = 0;
    long reads = 0;
    double seconds = 0;
};

Figures capture(const std::string& program, const program_test::TemporaryDirectory& folder)
{
    const std::string log = folder.file("commands.log");
    std::remove(log.c_str());
    ::setenv("KRNVXM_LOG", log.c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    const program_test::Outcome outcome = program_test::runProgram({"-c", "out.ini"}, folder.path(), "", false, program);
    Figures figures;
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!outcome.exited || outcome.status != 0)
        std::fprintf(stderr, "the capture by %s ended with %d\n", program.c_str(), outcome.status);
    std::istringstream lines(program_test::readFile(log));
    for (std::string line; std::getline(lines, line);) {
        figures.calls += line.find(" entry=") != std::string::npos ? 1 : 0;
        figures.reads += line.find(" dir=in ") != std::string::npos ? 1 : 0;
    }
    return figures;
}

}  // namespace

int main()
{
    ::setenv("LD_LIBRARY_PATH", KRNVXM_DIRECTORY, 1);
    ::setenv("KRNVXM_FIXTURE", (std::string(ARRAYCONFIG_SOURCE_DIR) + "/simulator/fixtures/" + FIXTURE).c_str(), 1);
    // The library keeps the caller's sense length on good replies, which the
    // cache needs to answer a read again.
    ::setenv("KRNVXM_KEEP_SENSE_LENGTH", "1", 1);
    ::unsetenv("KRNVXM_STATE");
    ::unsetenv("KRNVXM_FAULTS");
    std::printf("capture of %s, %d runs each\n", FIXTURE, RUNS);
    std::printf("%-14s %12s %12s %12s\n", "build", "library calls", "reads", "seconds");
    const struct {
        const char* name;
        std::string program;
    } builds[] = {{"shipped", program_test::PROGRAM_PATH}, {"cache on", program_test::TEST_BUILD_PATH}};
    for (const auto& build : builds) {
        program_test::TemporaryDirectory folder;
        for (int run = 0; run < RUNS; ++run) {
            const Figures figures = capture(build.program, folder);
            std::printf("%-14s %12ld %12ld %12.3f\n", build.name, figures.calls, figures.reads, figures.seconds);
        }
    }
    return 0;
}
