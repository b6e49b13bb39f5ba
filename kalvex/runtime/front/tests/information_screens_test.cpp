/*
 * Checks the text of the program's fixed information screens, from the banner to the objects
 * library. A screen is printed inside a child process, its output comes back as one string without
 * colour codes, and the tests compare that string with literal text, whole or in part. Where the
 * layout matters more than the wording, the string is split into lines or its tabs are counted.
 * The tests share no state, so their order does not matter.
 */
#include "kalvex/runtime/front/information_screens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kalvex/testing/child_process.h"

namespace {

using kalvex_test::run_in_child;
using kalvex_test::strip_colours;

// The child's return string stays empty because only what the screen prints is of interest. The
// parameter is a plain function pointer, so a screen that needs an argument cannot go through
// here.
std::string shown_by(void (*screen)()) {
    const auto run = run_in_child("", [&] {
        screen();
        return std::string();
    });
    // EXPECT rather than ASSERT: the fatal form returns without a value, which a function
    // returning a string cannot do.
    EXPECT_EQ(run.exit_status, 0);
    return strip_colours(run.output);
}

// A final newline adds no empty line at the end, so "a\n\n" gives "a" and "". The line counts in
// the tests below rely on this.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The test programs answer as the baseline build.
TEST(Banner, NameVersionPaddingAndBuildLabel) {
    const std::string shown = shown_by(kxr_print_banner);
    const auto lines = lines_of(shown);
    // Fatal, so that lines[0] is not read from an empty vector.
    ASSERT_GE(lines.size(), 6u);
    // The version and the padding together take 32 characters.
    EXPECT_EQ(lines[0].substr(0, 8 + 32 + 1), "kalvex v1.0.0 Build 1001                (");
    EXPECT_TRUE(lines[0].ends_with(")"));
    EXPECT_NE(shown.find("\nVersion: x64 SSE3 - Linux ~ Pelrix\n\n\n"), std::string::npos);
    // The search above wants the label at the start of a line; this one wants nothing printed
    // after it.
    EXPECT_TRUE(shown.ends_with("Version: x64 SSE3 - Linux ~ Pelrix\n\n\n"));
}

TEST(About, TitleVersionAndDisclaimer) {
    const std::string shown = shown_by(kxr_print_about);
    EXPECT_TRUE(shown.starts_with("\n\nkalvex\n\nVersion: 1.0.0 Build 1001 (x64 SSE3 - Linux ~ Pelrix)\n"));
    EXPECT_NE(shown.find("multi-threaded"), std::string::npos);
    EXPECT_NE(shown.find("Pi benchmark"), std::string::npos);
    EXPECT_NE(shown.find("\n\nDisclaimer:\n"), std::string::npos);
}

TEST(WordOfWarning, HeadingParagraphAndDisclaimer) {
    const std::string shown = shown_by(kxr_print_word_of_warning);
    EXPECT_TRUE(shown.starts_with("\n\nA Word of Warning...\n\n"));
    EXPECT_NE(shown.find("MAKE SURE"), std::string::npos);
    const size_t disclaimer = shown.find("Disclaimer:\n");
    // Fatal, because substr throws when it is given npos as its start.
    ASSERT_NE(disclaimer, std::string::npos);
    // Six lines of warning, then an empty line before the disclaimer.
    const auto paragraph = lines_of(shown.substr(0, disclaimer));
    // The 4 are two empty lines, the heading and the empty line below it.
    ASSERT_EQ(paragraph.size(), 4u + 6u + 1u);
    EXPECT_EQ(paragraph.back(), "");
    // The same disclaimer as the About screen.
    const std::string about = shown_by(kxr_print_about);
    EXPECT_EQ(about.substr(about.find("Disclaimer:\n")), shown.substr(disclaimer));
}

TEST(HardwareFeatures, GroupsInScreenOrderWithSse4aBeforeSse41) {
    kxr_CpuFeatures features;
    // Clears every flag, so that a row reads Yes only for a flag set below.
    std::memset(&features, 0, sizeof features);
    features.AMD = 1;
    features.OS_x64 = 1;
    features.HW_SSE4a = 1;
    features.HW_AVX2 = 1;
    features.HW_SHA = 1;      // stored but not shown
    features.HW_AVX512F = 1;  // stored but not shown
    // The lambda captures features and so cannot become the function pointer that shown_by takes.
    const auto run = run_in_child("", [&] {
        kmb_CON_print_features(features);
        return std::string();
    });
    // The whole output is compared, so an added row for SHA or AVX512F would fail. OS_x64 and the
    // x64 hardware row are separate: here the first is Yes and the second No.
    EXPECT_EQ(strip_colours(run.output),
              "CPU Vendor:\n"
              "    AMD         = Yes\n"
              "    Intel       = No\n"
              "\n"
              "OS Features:\n"
              "  * 64-bit      = Yes\n"
              "  * AVX + XSAVE = No\n"
              "\n"
              "Hardware Features:\n"
              "    MMX         = No\n"
              "  * x64         = No\n"
              "  * ABM         = No\n"
              "    RDRAND      = No\n"
              "    BMI1        = No\n"
              "  * BMI2        = No\n"
              "    ADX         = No\n"
              "\n"
              "SIMD: 128-bit\n"
              "  * SSE         = No\n"
              "  * SSE2        = No\n"
              "  * SSE3        = No\n"
              "  * SSSE3       = No\n"
              "    SSE4a       = Yes\n"
              "  * SSE4.1      = No\n"
              "    SSE4.2      = No\n"
              "    AES-NI      = No\n"
              "\n"
              "SIMD: 256-bit\n"
              "  * AVX         = No\n"
              "  * XOP         = No\n"
              "  * FMA3        = No\n"
              "  * FMA4        = No\n"
              "  * AVX2        = Yes\n");
}

TEST(HardwareFeatures, ThisMachineShowsEveryLine) {
    const std::string shown = shown_by(kmb_CON_hardware_features);
    // Five headings, four empty lines between the groups, then the rows of each group: 33 lines.
    EXPECT_EQ(lines_of(shown).size(), 5u + 4u + 2u + 2u + 7u + 8u + 5u);
    // The other rows depend on the processor running the test, so only their number is checked.
    EXPECT_NE(shown.find("  * 64-bit      = Yes\n"), std::string::npos);
}

TEST(FeatureControls, PaddedLabelsAndValues) {
    const std::string shown = shown_by(kxr_print_feature_controls);
    EXPECT_TRUE(shown.starts_with(std::string(64, '=') + "\nGlobal Feature Controls\n\nAssertions:\n"));
    // Labels are padded to 31 characters before the tab: "Array Overrun Detection" has 23 and gets
    // 8 spaces.
    EXPECT_NE(shown.find("\n    Array Overrun Detection        \tEnabled\n"), std::string::npos);
    EXPECT_NE(shown.find("\n    Allocation Heap Failure Dumps  \tDisabled\n"), std::string::npos);
    EXPECT_NE(shown.find("\n    EulerGamma Parameter Override  \tDisabled\n"), std::string::npos);
    // Also fixes this row as the last one before the toggleable features.
    EXPECT_NE(shown.find("Force Low VST Threshold        \tDisabled\n\nToggleable Features*:\n"), std::string::npos);
    EXPECT_TRUE(shown.ends_with("    x64 AVX2 ~ Quon                \tEnabled\n"
                                "\n*Includes experimental, incomplete, and deprecated features.\n\n"));
    // Each row has one tab between label and value, so this counts the rows: 21 in all.
    EXPECT_EQ(kalvex_test::count_of(shown, "\t"), 4u + 9u + 8u);
}

TEST(PlatformAndObjects, FixedRows) {
    EXPECT_EQ(shown_by(kxr_print_platform_io),
              "Console IO:    \tPOSIX\nTime:      \tPOSIX\nFile IO:   \tDefault\nThreads:   \tPOSIX\n");
    EXPECT_EQ(shown_by(kxr_print_objects_library),
              std::string(64, '=') +
                  "\nObjects Library\n\n"
                  "cdi Binary Size: \t64 bits\n"
                  "cdi Decimal Size:\t19 digits\n"
                  "Verbose Status: \tDisabled\n"
                  "\n"
                  "kob_cdi_EFPh:\n"
                  "    Malloc Extra:      \t2 words\n"
                  "    Bypass to Basecase:\t10 words\n"
                  "\n"
                  "kob_cdi_GFP:\n"
                  "    Extra Precision:   \t2 words\n"
                  "    Addition Buffer:   \t128 words\n"
                  "\n"
                  "kof_cdi_GFP:\n"
                  "    Malloc Extra:      \t10 words\n"
                  "\n");
}

}  // namespace
