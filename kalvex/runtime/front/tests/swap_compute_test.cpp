// Swap-mode computations of the constants run to their end: the digit files
// match MPFR's and afterwards no swap file, object file or checkpoint
// remains, the disk and memory used stay within what the settings screen
// said, and the screen shows the series' blocks, the drivers' stages and the
// conversion's time while they compute.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include "kalvex/runtime/front/tests/swap_compute_fixture.h"
#include "kalvex/swap/raid_descriptor.h"

namespace swap_compute_test {

namespace {

// While a run goes on, every few milliseconds: the bytes the files in the
// swap folders hold (markers left out), the least the run can have stored in
// them (each member file takes whole blocks of its folder, so it stores more
// than all but its last block), and the peak resident memory of the
// program, once run_program has named its process through started(). The
// largest of each is kept. Only the program's own status is read: walking
// every process of the machine each time costs about as much CPU as the run
// itself, and would count the oracle's process as well.
class RunSampler {
public:
    explicit RunSampler(const std::vector<fs::path>& folders)
        : thread_([this, folders] {
              while (!stop_.load()) {
                  std::uint64_t bytes = 0;
                  std::uint64_t stored = 0;
                  for (const fs::path& folder : folders) {
                      std::error_code error;
                      for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
                          if (it->path().filename() == "kxr_SwapPathID.txt") continue;
                          std::error_code gone;
                          const std::uintmax_t size = fs::file_size(it->path(), gone);
                          if (gone) continue;
                          bytes += size;
                          stored += size > km_R03_min_block ? size - km_R03_min_block : 0;
                      }
                  }
                  disk_peak_ = std::max(disk_peak_, bytes);
                  stored_peak_ = std::max(stored_peak_, stored);
                  memory_peak_ = std::max(memory_peak_, peak_resident(program_.load()));
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    ~RunSampler() { stop(); }
    RunSampler(const RunSampler&) = delete;
    RunSampler& operator=(const RunSampler&) = delete;

    // For run_program's started: the process whose memory is sampled.
    std::function<void(pid_t)> started() {
        return [this](pid_t pid) { program_.store(pid); };
    }
    void stop() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
    }
    // Read after stop().
    std::uint64_t disk_peak() const { return disk_peak_; }
    std::uint64_t stored_peak() const { return stored_peak_; }
    std::uint64_t memory_peak() const { return memory_peak_; }

private:
    // VmHWM of the process, in bytes; 0 before it is known, once it has ended,
    // or when the id is no longer a child of this process.
    static std::uint64_t peak_resident(pid_t pid) {
        if (pid <= 0) return 0;
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        const std::string parent = std::to_string(getpid());
        std::string line;
        bool child = false;
        std::uint64_t kib = 0;
        // "Key:\tvalue" lines; the name line may hold spaces.
        while (std::getline(status, line)) {
            const std::size_t tab = line.find('\t');
            if (tab == std::string::npos) continue;
            const std::string key = line.substr(0, tab);
            if (key == "PPid:") child = line.substr(tab + 1) == parent;
            if (key == "VmHWM:") kib = std::strtoull(line.c_str() + tab + 1, nullptr, 10);
        }
        return child ? 1024 * kib : 0;
    }

    std::atomic<bool> stop_{false};
    std::atomic<pid_t> program_{0};
    std::uint64_t disk_peak_ = 0;
    std::uint64_t stored_peak_ = 0;
    std::uint64_t memory_peak_ = 0;
    std::thread thread_;
};

// A plain count with comma separators after label in text.
std::uint64_t count_after(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return 0;
    std::uint64_t value = 0;
    for (std::size_t i = at + label.size(); i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) != 0 || text[i] == ','); i++) {
        if (text[i] != ',') value = 10 * value + static_cast<std::uint64_t>(text[i] - '0');
    }
    return value;
}

class SwapCompute : public SwapFixture, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(SwapCompute, DigitFilesMatchMpfrAndNothingStays) {
    const SwapCase& c = GetParam();
    SwapFolders folders = start_case(c);
    RunSampler sampler(folders.paths());
    const ProgramRun run =
        run_program(kalvex_test::sse3_build, answers(c, folders), directory_.path(), {}, run_limit, sampler.started());
    sampler.stop();
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    EXPECT_NE(run.shown.find("Mode   :    Swap Mode"), std::string::npos) << run.shown;
    expect_digits_and_nothing_left(c, folders);
    // The swap files' peak is reported, and nothing of it remains.
    const std::string validation = validation_text(directory_.path());
    EXPECT_NE(validation.find("Logical Disk Usage:    "), std::string::npos) << validation;
    EXPECT_EQ(validation.find("Logical Disk Usage:    0 bytes"), std::string::npos) << validation;
    // Neither the peak the swap files reported nor what the folders held
    // passes the disk the settings screen said the run needs. The figure
    // counts the bytes the run stores; the folders also hold the rest of
    // each member file's last block (every folder of these quick
    // configurations has blocks of the smallest size), which at a million
    // digits comes to a seventh of the whole.
    const std::uint64_t disk_needed = shown_size_bound(run.shown, "Disk Needed:       ");
    ASSERT_NE(disk_needed, 0u) << run.shown;
    EXPECT_GT(sampler.disk_peak(), 0u);
    EXPECT_LE(sampler.stored_peak(), disk_needed) << run.shown;
    // The program's resident peak stays within the memory the screen said it
    // needs (tables, I/O buffers and working memory), beside the fixed
    // footprint of the executable itself.
    constexpr std::uint64_t program_footprint = 32u << 20;
    const std::uint64_t memory_needed = shown_size_bound(run.shown, "Memory Needed:     ");
    ASSERT_NE(memory_needed, 0u) << run.shown;
    EXPECT_GT(sampler.memory_peak(), 0u);
    EXPECT_LE(sampler.memory_peak(), memory_needed + program_footprint) << run.shown;
    EXPECT_LE(count_after(validation, "Logical Disk Usage:    "), disk_needed) << validation;
    // The swap configuration the run used, every folder named.
    EXPECT_NE(validation.find("Raid-File 0/3 Settings"), std::string::npos) << validation;
    for (const fs::path& path : folders.paths()) {
        EXPECT_NE(validation.find("Path       :\t" + path.string()), std::string::npos) << validation;
    }
}

INSTANTIATE_TEST_SUITE_P(Constants, SwapCompute, ::testing::ValuesIn(swap_cases),
                         [](const ::testing::TestParamInfo<SwapCase>& info) { return info.param.label; });

// What a swap-mode run shows while it computes, on the screen a user reads
// (colours gone, every carriage-return redraw taken into account): the
// series' first line keeps its term count, each block of the tail-first sum
// is shown by its percentage and number, as in RAM mode, the stages of the
// drivers under their labels, and the base conversion ends with its time.
struct ProgressCase {
    SwapCase run;
    bool swap_blocks;  // the cap leaves blocks of the series to sum in swap files
    std::vector<const char*> labels;  // status labels the run shows, in this order
};

const ProgressCase progress_cases[] = {
    {{"PiChudnovskyRaid0", 3, 0, Oracle::pi, "Pi - % - Chudnovsky", 2, 2},
     true,
     {"Finalizing: Q * Qn: ", "Finalizing: Q * Qd: ", "Finalizing: Q - P: ", "Hashing A: ", "Hashing B: ",
      "Hashing C: "}},
    {{"PiRamanujanRaid0", 3, 0, Oracle::pi, "Pi - % - Ramanujan", 2, 2, 1},
     true,
     {"Finalizing: Q * Qn: ", "Finalizing: Q * Qd: ", "Finalizing: Q + P: ", "Hashing A: ", "Hashing B: ",
      "Hashing C: "}},
    // The evaluation of one series: a factor of Q added, then Q scaled.
    {{"Zeta3Az1Raid0", 6, 0, Oracle::zeta3, "Zeta(3) - % - Amdeberhan-Zeiberger 1", 2, 2, 1, "146MB"},
     true,
     {"Finalizing: Q * Qn: ", "Finalizing: P + Q: ", "Finalizing: Q * Qd: "}},
    // Q itself added.
    {{"ArcCoth7Raid0", 4, 7, Oracle::arccoth, "ArcCoth(7) - % - Taylor", 2, 2},
     true,
     {"Finalizing: P + Q: ", "Finalizing: Q * Qd: "}},
    // One range recursion, no tail and no finishing labels.
    {{"EExpMinus1Raid0", 2, 0, Oracle::e, "e - % - exp(-1)", 2, 2, 1}, false, {}},
};

// A block of the tail-first sum as its status line shows it while a range of
// the block is summed in RAM: "Summing: <percent>%  ( <block> ) " and the
// path of halves down to that range, which ends in ":".
struct ShownBlock {
    std::uint64_t percent;
    std::uint64_t block;
};

std::optional<ShownBlock> shown_block(const std::string& state) {
    const std::string stage = "Summing: ";
    if (state.rfind(stage, 0) != 0) return std::nullopt;
    std::size_t at = stage.size();
    auto number = [&](std::uint64_t& value) {
        const std::size_t first = at;
        value = 0;
        for (; at < state.size() && (std::isdigit(static_cast<unsigned char>(state[at])) != 0 || state[at] == ','); at++) {
            if (state[at] != ',') value = 10 * value + static_cast<std::uint64_t>(state[at] - '0');
        }
        return at > first;
    };
    auto text = [&](const std::string& piece) {
        if (state.compare(at, piece.size(), piece) != 0) return false;
        at += piece.size();
        return true;
    };
    ShownBlock shown{};
    if (!number(shown.percent) || !text("%  ( ") || !number(shown.block) || !text(" ) ")) return std::nullopt;
    while (at < state.size() && (state[at] == '0' || state[at] == '1')) at++;
    if (!text(":")) return std::nullopt;
    return shown;
}

void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.run.label; }

class SwapProgress : public SwapFixture, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(SwapProgress, ShowsBlocksStagesLabelsAndTheConversionTime) {
    const ProgressCase& c = GetParam();
    SwapFolders folders(c.run.folders);
    const ProgramRun run = run_program(kalvex_test::sse3_build, answers(c.run, folders), directory_.path(), {}, run_limit);
    ASSERT_EQ(run.exit_status, 0) << run.shown;
    const kalvex_test::Screen screen = kalvex_test::screen_of(run.shown);
    std::string lines;
    for (const std::string& line : screen.lines) lines += line + "\n";

    // The series' first line as the user reads it at the end: its term count
    // right after it.
    const std::string stage = "Summing Series...  ";
    const auto series_line = std::find_if(screen.lines.begin(), screen.lines.end(),
                                          [&](const std::string& line) { return line.rfind(stage, 0) == 0; });
    const std::string terms = " terms";
    EXPECT_TRUE(series_line != screen.lines.end() && count_after(*series_line, stage) > 0 &&
                series_line->size() > terms.size() &&
                series_line->compare(series_line->size() - terms.size(), terms.size(), terms) == 0)
        << "no line \"" << stage << "<terms> terms\"\n" << lines;

    // The tail is summed from its last block to block 0: the blocks shown
    // count down to 0 while the share of terms done only grows.
    std::vector<ShownBlock> blocks;
    for (const std::string& state : screen.drawn) {
        if (const auto block = shown_block(state)) blocks.push_back(*block);
    }
    if (c.swap_blocks) {
        EXPECT_FALSE(blocks.empty()) << "no block shown with its percentage";
        for (std::size_t i = 1; i < blocks.size(); i++) {
            EXPECT_LE(blocks[i].block, blocks[i - 1].block) << i;
            EXPECT_GE(blocks[i].percent, blocks[i - 1].percent) << i;
        }
        if (!blocks.empty()) {
            EXPECT_EQ(blocks.back().block, 0u);
            EXPECT_LT(blocks.back().percent, 100u);
        }
    } else {
        EXPECT_TRUE(blocks.empty()) << run.shown;
    }

    // Every label of the drivers' stages drawn, in order (a label alone on
    // the line shows no trailing blank).
    std::size_t from = 0;
    for (const char* label : c.labels) {
        const std::string text = kalvex_test::trimmed_right(label);
        const auto drawn = std::find_if(screen.drawn.begin() + static_cast<std::ptrdiff_t>(from), screen.drawn.end(),
                                        [&](const std::string& state) { return state.rfind(text, 0) == 0; });
        if (drawn == screen.drawn.end()) {
            ADD_FAILURE() << "\"" << label << "\" not shown in order";
            continue;
        }
        from = static_cast<std::size_t>(drawn - screen.drawn.begin());
    }

    // The conversion, which may take most of a swap run, leaves its time on
    // the screen before the digits are written.
    const auto converting = std::find(screen.lines.begin(), screen.lines.end(), "Base Converting:");
    const auto writing = std::find_if(converting, screen.lines.end(), [](const std::string& line) {
        return line.rfind("Writing Decimal Digits:", 0) == 0;
    });
    ASSERT_NE(writing, screen.lines.end()) << lines;
    EXPECT_TRUE(std::any_of(converting, writing,
                            [](const std::string& line) { return line.rfind("Time:    ", 0) == 0; }))
        << "no time of the base conversion\n" << lines;
}

INSTANTIATE_TEST_SUITE_P(Constants, SwapProgress, ::testing::ValuesIn(progress_cases),
                         [](const ::testing::TestParamInfo<ProgressCase>& info) { return info.param.run.label; });

}  // namespace

}  // namespace swap_compute_test
