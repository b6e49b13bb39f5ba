// Main-menu entry 2 through the real executable, and the advice notes.
#include "kalvex/runtime/front/io_analysis.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kalvex/mul/vst/v1/swap_transform.h"
#include "kalvex/mul/vst/v1/table.h"

#include "kalvex/runtime/base/number_format.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/program_runner.h"

namespace {

using kalvex_test::answers_for;
using kalvex_test::count_of;
using kalvex_test::ProgramRun;
using kalvex_test::read_file;
using kalvex_test::run_in_child;
using kalvex_test::run_program;
using kalvex_test::Screen;
using kalvex_test::screen_of;
using kalvex_test::ScratchDirectory;
using kalvex_test::write_file;
using kalvex_test::sse3_build;
using kalvex_test::strip_colours;
namespace fs = std::filesystem;

constexpr const char* marker_name = "kxr_SwapPathID.txt";

// Runs body in a child of its own, with a tmpfs of size mounted on folder in
// a mount namespace of that child's, so that the file system and whatever a
// run leaves on it end with the child: nothing reaches the machine's own
// /dev/shm. "skip: " and the reason when the namespace or the mount cannot
// be made (only root mounts).
std::string in_private_tmpfs(const fs::path& folder, const char* size, const std::function<std::string()>& body) {
    fs::create_directories(folder);
    const auto child = run_in_child("", [&]() -> std::string {
        if (unshare(CLONE_NEWNS) != 0) return std::string("skip: no mount namespace: ") + std::strerror(errno);
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, size) != 0) {
            return std::string("skip: cannot mount a file system: ") + std::strerror(errno);
        }
        return body();
    });
    return child.result;
}

class IoAnalysisMenu : public ::testing::Test {
protected:
    // Folders for the swap paths, inside the run's working directory.
    std::string folder(int i) {
        const fs::path path = directory_.path() / ("drive" + std::to_string(i));
        fs::create_directories(path);
        return path.string();
    }
    ProgramRun run(const std::string& answers, const std::string& stop_text = {}) {
        return run_program(sse3_build, answers_for(sse3_build, answers), directory_.path(), stop_text);
    }
    ScratchDirectory directory_;
};

TEST_F(IoAnalysisMenu, QuickRaid0OverThreeFoldersWritesOneMarkerPerGroup) {
    const std::string answers = "2\n6\n2\n3\n" + folder(0) + "\n" + folder(1) + "\n" + folder(2) + "\n";
    const ProgramRun r = run(answers, "Start I/O Performance Analysis!");
    ASSERT_NE(r.shown.find("Configure RAID 0\n\nHow many drives? (min = 1, max = 64)\nDrives = "),
              std::string::npos)
        << r.shown;
    const char* expected[] = {"00\t0", "01\t0", "02\t0"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read_file(fs::path(folder(i)) / marker_name), expected[i]) << i;
    }
}

TEST_F(IoAnalysisMenu, QuickRaid3AsksAgainForOneDrive) {
    const std::string answers = "2\n6\n3\n1\n2\n" + folder(0) + "\n" + folder(1) + "\n";
    const ProgramRun r = run(answers, "Start I/O Performance Analysis!");
    EXPECT_EQ(count_of(r.shown, "Drives = "), 2u) << r.shown;
    EXPECT_EQ(read_file(fs::path(folder(0)) / marker_name), "00\t0");
    EXPECT_EQ(read_file(fs::path(folder(1)) / marker_name), "00\t1");
}

TEST_F(IoAnalysisMenu, NinthPathSixtyFifthGroupAndARepeatedFolderAreRefused) {
    // A RAID-3 group and eight paths, then a ninth; 63 more groups, then one more.
    std::string answers = "2\n6\n4\n1\n";
    for (int i = 0; i < 9; ++i) {
        answers += "5\n0\n" + folder(i) + "\n";
    }
    answers += "\n";
    for (int i = 1; i < 64; ++i) {
        answers += "4\n0\n";
    }
    answers += "4\n\n";
    // Then the quick RAID 0 with one folder given twice: asked again.
    answers += "2\n2\n" + folder(10) + "\n" + folder(10) + "\n" + folder(11) + "\n";
    const ProgramRun r = run(answers, "Start I/O Performance Analysis!");
    EXPECT_EQ(count_of(r.shown, "The maximum number of paths per group has been exceeded."), 1u) << r.shown;
    EXPECT_EQ(count_of(r.shown, "The maximum number of groups has been exceeded."), 1u);
    EXPECT_NE(r.shown.find("Total Groups:  64\n"), std::string::npos);
    EXPECT_EQ(count_of(r.shown, "Unable to create marker file. Are you already using this path?"), 1u);
    EXPECT_FALSE(fs::exists(fs::path(folder(8)) / marker_name));
    EXPECT_EQ(read_file(fs::path(folder(10)) / marker_name), "00\t0");
    EXPECT_EQ(read_file(fs::path(folder(11)) / marker_name), "01\t0");
}

TEST_F(IoAnalysisMenu, SettingsPrintAndInvalidConfigurationCannotStart) {
    // 0 is refused while nothing is configured; 5 shows the empty settings.
    // Memory below twice the buffers shows as twice the buffers.
    const std::string answers = "2\n0\n5\n\n1\n16M\n2\n1M\n6\n2\n1\n" + folder(0) + "\n5\n\n";
    // The run ends where the answers do, at the menu's next prompt.
    const ProgramRun r = run(answers);
    EXPECT_NE(r.shown.find("      Cannot start: Please set the Swap-File configuration.\n\noption: option: "),
              std::string::npos)
        << r.shown;
    EXPECT_NE(r.shown.find("Total Groups:  0\n    Empty - You must have at least one group.\n\n"), std::string::npos);
    const std::string one_path =
        "Total Groups:  1\nBlock Size : " + kmb_STR_bytes(262'144, 0) + "\nBuffer Size: " +
        kmb_STR_bytes(67'108'864, 1) + " ( ~ " + kmb_STR_bytes(67'108'864, 0) + " / drive )\n\n" +
        "Group 0:\n    1 drive with No Redundancy. (no fault tolerance)\n" +
        "    Bytes Needed Per Path :  " + kmb_STR_bytes(16 * 1024 * 1024, 1) + "\n" +
        "    Group Block Size: " + kmb_STR_bytes(262'144, 0) + "\n    File Block Size : " +
        kmb_STR_bytes(262'144, 0) + "\n        Path 0:  " + folder(0) + "   ( Status: ok )\n\n\n";
    EXPECT_NE(r.shown.find(one_path), std::string::npos) << r.shown;
    EXPECT_NE(r.shown.find("   2  Memory:          " + kmb_STR_bytes(2 * 67'108'864, 0) + "\n"), std::string::npos);
    EXPECT_EQ(r.shown.find("   2  Memory:          " + kmb_STR_bytes(1024 * 1024, 0) + "\n"), std::string::npos);
}

TEST_F(IoAnalysisMenu, AnalysisOnATemporaryFolderMeasuresAdvisesAndLeavesItEmpty) {
    const std::string answers = "2\n6\n2\n1\n" + folder(0) + "\n1\n16M\n4\n0\n0\n";
    const ProgramRun r = run(answers);
    EXPECT_EQ(r.exit_status, 0) << r.shown;
    for (const char* line : {"Sequential Write:         ", "Sequential Read:          ", "Threshold Strided Write:  ",
                             "Threshold Strided Read:   "}) {
        EXPECT_EQ(count_of(r.shown, line), 1u) << line;
    }
    // The overlapped test's label is printed before the test and stays on
    // the status line while it runs, so the screen keeps one line of it, with
    // the ratio after it.
    const std::string overlapped = "Overlapped VST-I/O Ratio: ";
    const size_t labelled = r.shown.find(overlapped);
    ASSERT_NE(labelled, std::string::npos) << r.shown;
    EXPECT_LT(r.shown.find("Threshold Strided Read:   "), labelled);
    EXPECT_LT(labelled, r.shown.find("Preparing... 0%")) << r.shown;
    const Screen screen = screen_of(r.shown);
    std::vector<std::string> ratio_lines;
    for (const std::string& line : screen.lines) {
        if (line.rfind(overlapped, 0) == 0) ratio_lines.push_back(line.substr(overlapped.size()));
    }
    ASSERT_EQ(ratio_lines.size(), 1u) << r.shown;
    size_t parsed = 0;
    EXPECT_GE(std::stod(ratio_lines[0], &parsed), 0.0) << ratio_lines[0];
    EXPECT_EQ(parsed, ratio_lines[0].size()) << ratio_lines[0];
    for (const char* stage : {"Preparing... 0%", "Testing... 50%"}) {
        EXPECT_EQ(std::count(screen.drawn.begin(), screen.drawn.end(), overlapped + stage), 1) << stage;
    }
    // 0 bytes is no I/O size: the settings' floor of 256 KiB holds.
    EXPECT_NE(r.shown.find("Normalized Min I/O Size:    " + kmb_STR_bytes(262'144, 0) + "\n"), std::string::npos);
    EXPECT_NE(r.shown.find("Min I/O Size:       " + kmb_STR_bytes(262'144, 0) + "\n"), std::string::npos);
    EXPECT_EQ(count_of(r.shown, "\nNotes:\n\n"), 1u);
    EXPECT_TRUE(fs::is_empty(folder(0)));
    // The overlapped test's two stages show their pass on the status line.
    for (const char* label : {"Preparing... 0%", "Preparing... 50%", "Testing... 0%", "Testing... 50%"}) {
        EXPECT_EQ(count_of(r.shown, label), 1u) << label << "\n" << r.shown;
    }
}

TEST_F(IoAnalysisMenu, WorkingMemoryTooSmallForTheVectorTransformStopsNamingTheTest) {
    // 1 MiB of swap file: 512 KiB of working memory, less than the smallest
    // chunk of the transform the test measures.
    const std::string answers = "2\n6\n2\n1\n" + folder(0) + "\n1\n1M\n0\n\n";
    const ProgramRun r = run(answers);
    EXPECT_EQ(r.exit_status, 1) << r.shown;
    EXPECT_NE(r.shown.find("Threshold Strided Read:   "), std::string::npos) << r.shown;
    EXPECT_NE(r.shown.find("\n\nOverlapped VST-I/O Ratio: the working memory is too small for the test.\n\n"),
              std::string::npos)
        << r.shown;
    EXPECT_EQ(r.shown.find("\nNotes:\n\n"), std::string::npos);
    // The benchmark file went before the test; the test made no file yet.
    for (const auto& entry : fs::directory_iterator(folder(0))) {
        EXPECT_EQ(entry.path().filename().string(), marker_name);
    }
}

// The memory set is what the whole analysis holds: its working block, the
// I/O buffers and the transform test's table, beside the executable's own few
// MiB. The swap folder is on tmpfs, whose pages are not the program's.
TEST_F(IoAnalysisMenu, ResidentMemoryStaysWithinTheMemorySet) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a file system of the test's own needs root";
    const fs::path swap_folder = directory_.path() / "tmpfs";
    constexpr std::uint64_t memory = 200ull << 20;
    constexpr std::uint64_t program_footprint = 8ull << 20;
    const std::string answers = "2\n6\n2\n1\n" + swap_folder.string() + "\n1\n300M\n2\n200M\n0\n";
    // A child of its own, so that the peak read is this run's alone.
    const std::string result = in_private_tmpfs(swap_folder, "size=320m", [&] {
        const ProgramRun r = run(answers);
        write_file(directory_.path() / "shown.txt", r.shown);
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        return std::to_string(r.exit_status) + " " + std::to_string(usage.ru_maxrss);
    });
    if (result.rfind("skip: ", 0) == 0) GTEST_SKIP() << result;
    const std::string shown = read_file(directory_.path() / "shown.txt");
    ASSERT_EQ(result.substr(0, 2), "0 ") << shown;
    const std::uint64_t peak = 1024 * std::stoull(result.substr(2));
    EXPECT_NE(shown.find("Overlapped VST-I/O Ratio: "), std::string::npos) << shown;
    EXPECT_LE(peak, memory + program_footprint) << shown;
}

// A swap folder too small for the benchmark file: the menu of the failed
// operation comes up, and the user quits there. The program ends at that
// menu, and the benchmark file and the folder's marker used to stay behind:
// nothing is left. The folder is a 4 MiB file system of the test's own.
TEST_F(IoAnalysisMenu, QuitAtTheMenuOfAFullDiskLeavesNothingInTheFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a size-limited file system needs root";
    const fs::path swap_folder = directory_.path() / "small";
    const std::string answers = "2\n6\n2\n1\n" + swap_folder.string() + "\n1\n16M\n0\n3\n\n";
    const std::string result = in_private_tmpfs(swap_folder, "size=4m", [&] {
        const ProgramRun r = run(answers);
        write_file(directory_.path() / "shown.txt", r.shown);
        std::string left = "exit " + std::to_string(r.exit_status) + "\n";
        for (const auto& entry : fs::directory_iterator(swap_folder)) left += entry.path().filename().string() + "\n";
        return left;
    });
    if (result.rfind("skip: ", 0) == 0) GTEST_SKIP() << result;
    const std::string shown = read_file(directory_.path() / "shown.txt");
    EXPECT_NE(shown.find("Disk is Full"), std::string::npos) << shown;
    EXPECT_NE(shown.find("A Raid-File operation has failed."), std::string::npos) << shown;
    EXPECT_EQ(result, "exit 1\n") << shown;
}

// Below twice the I/O buffers (two folders: 128 MiB) the memory is raised,
// and the menu says so.
TEST_F(IoAnalysisMenu, MemoryRaisedToTwiceTheBuffersIsSaid) {
    const std::string answers = "2\n6\n2\n2\n" + folder(0) + "\n" + folder(1) + "\n2\n200M\n";
    const ProgramRun r = run(answers);
    const std::string raised = "The memory is raised to " + kmb_STR_bytes(256ull << 20, 0) +
                               ": the analysis needs at least twice the I/O buffers of the swap-file\n"
                               "configuration.\n\n";
    ASSERT_NE(r.shown.find(raised), std::string::npos) << r.shown;
    EXPECT_EQ(count_of(r.shown, raised), 1u);
    EXPECT_NE(r.shown.find("   2  Memory:          " + kmb_STR_bytes(256ull << 20, 0) + "\n",
                           r.shown.find(raised)),
              std::string::npos);
}

TEST_F(IoAnalysisMenu, StridedPassesAreSkippedWhenNoPieceFitsTheWorkingMemory) {
    // 16 MiB of swap file leaves 8 MiB of working memory: below a 64 MiB piece.
    const std::string answers = "2\n6\n2\n1\n" + folder(0) + "\n1\n16M\n4\n64M\n0\n";
    const ProgramRun r = run(answers);
    EXPECT_EQ(r.exit_status, 0) << r.shown;
    EXPECT_EQ(count_of(r.shown, "Skipped: the working memory is smaller than the Min I/O Size."), 2u) << r.shown;
    EXPECT_EQ(r.shown.find("non-sequential"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(folder(0)));
}

// The kernel-set table, built once for the layout cases.
const void* vst_table() {
    static const std::unique_ptr<void, void (*)(void*)> table = [] {
        km_VST::table_d plan;
        void* memory = std::aligned_alloc(64, (plan.table_bytes + 63) / 64 * 64);
        plan.build(memory);
        return std::unique_ptr<void, void (*)(void*)>(memory, std::free);
    }();
    return table.get();
}

std::uint64_t odd_part_of(std::uint64_t n) {
    while (n % 2 == 0) n /= 2;
    return n;
}

// The overlapped test's layout for transform lengths, working memories and
// thread counts: whole sub-transforms of depth k, no more than two passes.
// worth, a multiple of the odd part of the thread count when that many fit,
// and four regions that leave the two areas at the end of the block.
TEST(IoAnalysisOverlapPlan, BlocksAreWholeSubTransformsOfAtMostTwoPasses) {
    struct Case {
        const char* name;
        std::uint64_t bits;
        std::uint64_t W;
        std::uint64_t threads;
    };
    const Case cases[] = {
        {"one thread", 19'282'584, 4 << 20, 1},
        {"six threads, room for one pass only", 19'282'584, 4 << 20, 6},
        {"six threads, room for two passes", 19'282'584, 64 << 20, 6},
        {"seven threads", 353'393'325, 64 << 20, 7},
        {"eight threads", 353'393'325, 64 << 20, 8},
        {"fifteen threads, a gibibyte", 96'918'286'974, std::uint64_t{1} << 30, 15},
    };
    constexpr std::uint64_t passes = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        km_MULv3::TwiddleTables tables{};
        tables.vst_table = const_cast<void*>(vst_table());
        const km_VST::ftp_t tp(&tables, c.bits, c.W, 1'048'576, c.threads);
        const km_VST::Context& context = *km_VST::kernel_context(vst_table(), tp.prime_count, tp.odd_factor);
        const kxr_OverlapPlan plan = kxr_overlap_plan(tp, context, c.W, c.threads, passes);
        const std::uint64_t sub = std::uint64_t{1} << tp.memory_levels;
        const std::uint64_t U = tp.work_area() + tp.inner_area();
        EXPECT_EQ(plan.areas, U);
        EXPECT_EQ(plan.scratch, tp.chunk_area());
        EXPECT_EQ(plan.packed_words * 16, tp.packed_block_bytes);
        ASSERT_GT(plan.blocks, 0u);
        EXPECT_EQ(plan.blocks % sub, 0u);
        EXPECT_LE(plan.blocks, passes * sub);
        EXPECT_EQ(plan.region, plan.blocks * tp.packed_block_bytes);
        EXPECT_LE(4 * plan.region + U, c.W);
        // Sub-transforms that fit: at most two, the most four regions allow.
        const std::uint64_t fitting = std::min(passes, (c.W - U) / (4 * tp.packed_block_bytes) / sub);
        const std::uint64_t v = odd_part_of(c.threads);
        const std::uint64_t expected = fitting >= v ? fitting / v * v : fitting;
        EXPECT_EQ(plan.blocks / sub, expected) << "fitting " << fitting;
    }
    // Parameters planned for more memory than the block holds: below the
    // areas and the smallest chunk nothing is laid out.
    km_MULv3::TwiddleTables tables{};
    tables.vst_table = const_cast<void*>(vst_table());
    const km_VST::ftp_t tp(&tables, 19'282'584, 64 << 20, 1'048'576, 6);
    const km_VST::Context& context = *km_VST::kernel_context(vst_table(), tp.prime_count, tp.odd_factor);
    const std::uint64_t W = tp.work_area() + tp.inner_area() + tp.chunk_area() - 4096;
    const kxr_OverlapPlan plan = kxr_overlap_plan(tp, context, W, 6, passes);
    EXPECT_EQ(plan.areas + plan.scratch, W + 4096);
    EXPECT_EQ(plan.blocks, 0u);
    EXPECT_EQ(plan.region, 0u);
}

struct NotesCase {
    const char* name;
    kxr_IoMeasurement measured;
    std::vector<const char*> shown;
    std::vector<const char*> not_shown;
};

constexpr const char* balanced = "    None - Your system seems to be very well balanced. :)";
constexpr const char* slow_writes = "  - Your write bandwidth is significantly lower than your read bandwidth.";
constexpr const char* poor = "  - The overall I/O bandwidth is very poor compared to the CPU performance.";
constexpr const char* behind = "  - The overall I/O speed is unable to keep up with the CPU(s).";
constexpr const char* too_low = "  - The threshold non-sequential I/O bandwidth is too low.";
constexpr const char* somewhat_low = "  - The threshold non-sequential I/O bandwidth is somewhat low.";
constexpr const char* very_high = "  - Your threshold non-sequential I/O bandwidth is very high.";
constexpr const char* fast = "  - The overall I/O speed is much faster than the CPU(s).";

TEST(IoAnalysisNotes, EachFigureGetsItsNote) {
    const NotesCase cases[] = {
        {"balanced", {100, 150, true, 0.3, 0.4, 1.0}, {balanced}, {slow_writes, poor, behind, too_low, fast}},
        {"reads_twice_as_fast", {100, 201, true, 0.3, 0.4, 1.0}, {slow_writes}, {balanced}},
        {"poor_overall", {100, 100, true, 0.3, 0.4, 0.25}, {poor, "The I/O throughput is 4x slower"}, {balanced}},
        {"behind", {100, 100, true, 0.3, 0.4, 0.6}, {behind}, {poor, balanced}},
        {"strided_too_low", {100, 100, true, 0.1, 0.4, 1.0}, {too_low, "increase the \"Min I/O Size\""}, {balanced}},
        {"strided_somewhat_low", {100, 100, true, 0.3, 0.2, 1.0}, {somewhat_low}, {too_low, balanced}},
        {"strided_very_high",
         {100, 100, true, 0.6, 0.7, 1.0},
         {very_high, "decrease the \"Min I/O Size\""},
         {balanced}},
        {"fast_io", {100, 100, true, 0.3, 0.4, 3.0}, {fast, "The I/O throughput is 3x faster"}, {balanced}},
        {"fast_io_after_another_note", {100, 100, true, 0.1, 0.4, 3.0}, {too_low}, {fast}},
        // Not measured: no strided note at all.
        {"strided_skipped", {100, 100, false, 0, 0, 1.0}, {balanced}, {too_low}},
    };
    for (const NotesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_in_child("", [&] {
            kxr_print_io_notes(c.measured);
            return std::string();
        });
        const std::string shown = strip_colours(run.output);
        EXPECT_EQ(shown.rfind("\nNotes:\n\n", 0), 0u);
        for (const char* text : c.shown) {
            EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
        }
        for (const char* text : c.not_shown) {
            EXPECT_EQ(shown.find(text), std::string::npos) << text << "\n" << shown;
        }
    }
}

}  // namespace
