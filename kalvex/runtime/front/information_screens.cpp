/*
 * Prints fixed text screens on the console, mixing literal text with the build label and, on one
 * screen, the features detected on the running processor. The longer lists are constant tables: a
 * row holds a label and what to show for it, a group holds a heading with a pointer to its rows
 * and their number, and a print function walks the groups in order. Text colour is console state
 * that lasts until the next colour call, so coloured passages here end with a call that restores
 * white. The functions keep no state between calls.
 */
#include "kalvex/runtime/front/information_screens.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "kalvex/runtime/base/build_level.h"
#include "kalvex/runtime/base/console.h"

namespace {

constexpr const char* program_name = "kalvex";
constexpr const char* program_version = kxr_program_version;
// The banner pads the version to this width before the web address.
constexpr size_t banner_version_width = 32;
constexpr const char* web_address = "https://kalvex.example";
constexpr const char* credit_line = "Written by the kalvex developers.";

constexpr const char* disclaimer =
    "Disclaimer:\n"
    "This software is provided \"as is\", without guarantee of any kind.\n"
    "No warranty is given that it is correct, complete or fit for any purpose.\n"
    "You use it entirely at your own risk.\n"
    "The authors accept no liability for anything that results from its use.\n";

constexpr const char* rule = "================================================================\n";

// Shared by the About screen and the warning screen. It sets its own colour and leaves white
// behind, so it can be the last call of either.
void print_disclaimer() {
    kmb_CON_teal(true);
    kmb_CON_print(disclaimer);
    kmb_CON_white();
}

// The flag is a pointer to member: it says which byte of a kxr_CpuFeatures to read, not where one
// object keeps it. The tables can therefore be compile-time constants and be applied to whatever
// object is passed in.
struct FeatureLine {
    const char* label;
    uint8_t kxr_CpuFeatures::*flag;
};

// The pointer has lost the length of the array, so count must be that of the same array. The
// tables below take it from std::size, and a row added to an array is then printed without further
// change.
struct FeatureGroup {
    const char* heading;
    const FeatureLine* lines;
    size_t count;
};

// Each label carries its own indentation, star and padding, so that the equals signs line up over
// the groups. A new label has to keep the same width.
constexpr FeatureLine vendor_lines[] = {
    {"    AMD         = ", &kxr_CpuFeatures::AMD},
    {"    Intel       = ", &kxr_CpuFeatures::Intel},
};
constexpr FeatureLine os_lines[] = {
    {"  * 64-bit      = ", &kxr_CpuFeatures::OS_x64},
    {"  * AVX + XSAVE = ", &kxr_CpuFeatures::OS_AVX},
};
constexpr FeatureLine hardware_lines[] = {
    {"    MMX         = ", &kxr_CpuFeatures::HW_MMX},
    {"  * x64         = ", &kxr_CpuFeatures::HW_x64},
    {"  * ABM         = ", &kxr_CpuFeatures::HW_ABM},
    {"    RDRAND      = ", &kxr_CpuFeatures::HW_RDRAND},
    {"    BMI1        = ", &kxr_CpuFeatures::HW_BMI1},
    {"  * BMI2        = ", &kxr_CpuFeatures::HW_BMI2},
    {"    ADX         = ", &kxr_CpuFeatures::HW_ADX},
};
// SSE4a is shown before SSE4.1 although it is stored after SSE4.2.
constexpr FeatureLine simd128_lines[] = {
    {"  * SSE         = ", &kxr_CpuFeatures::HW_SSE},
    {"  * SSE2        = ", &kxr_CpuFeatures::HW_SSE2},
    {"  * SSE3        = ", &kxr_CpuFeatures::HW_SSE3},
    {"  * SSSE3       = ", &kxr_CpuFeatures::HW_SSSE3},
    {"    SSE4a       = ", &kxr_CpuFeatures::HW_SSE4a},
    {"  * SSE4.1      = ", &kxr_CpuFeatures::HW_SSE41},
    {"    SSE4.2      = ", &kxr_CpuFeatures::HW_SSE42},
    {"    AES-NI      = ", &kxr_CpuFeatures::HW_AES},
};
constexpr FeatureLine simd256_lines[] = {
    {"  * AVX         = ", &kxr_CpuFeatures::HW_AVX},
    {"  * XOP         = ", &kxr_CpuFeatures::HW_XOP},
    {"  * FMA3        = ", &kxr_CpuFeatures::HW_FMA3},
    {"  * FMA4        = ", &kxr_CpuFeatures::HW_FMA4},
    {"  * AVX2        = ", &kxr_CpuFeatures::HW_AVX2},
};
// The order here is the order on the screen, and each heading brings its own line break.
constexpr FeatureGroup feature_groups[] = {
    {"CPU Vendor:\n", vendor_lines, std::size(vendor_lines)},
    {"OS Features:\n", os_lines, std::size(os_lines)},
    {"Hardware Features:\n", hardware_lines, std::size(hardware_lines)},
    {"SIMD: 128-bit\n", simd128_lines, std::size(simd128_lines)},
    {"SIMD: 256-bit\n", simd256_lines, std::size(simd256_lines)},
};

// The enabled flags in the tables below are literals and are read just by
// kxr_print_feature_controls. Changing one changes what the screen says, not how the program
// behaves.
struct FeatureControl {
    const char* name;
    bool enabled;
};

struct FeatureControlGroup {
    const char* heading;
    const FeatureControl* rows;
    size_t count;
};

constexpr FeatureControl assertion_controls[] = {
    {"Array Overrun Detection", true},
    {"Parameter Assertions", false},
    {"Result Assertions", true},
    {"Alignment Assertions", false},
};
constexpr FeatureControl developer_controls[] = {
    {"Developer Toolbox", false},
    {"Crash Debugging", false},
    {"Catch Exceptions", true},
    {"Allocation Heap Failure Dumps", false},
    {"Swap File Safety Buffer", true},
    {"Print All The Things!!!", false},
    {"Show Memory Breakdowns", false},
    {"Allow Checkpoint Hashfails", false},
    {"Force Low VST Threshold", false},
};
constexpr FeatureControl toggleable_controls[] = {
    {"Integrity Check", false},
    {"Pi - Reduced Memory Mode", false},
    {"Euler-Mascheroni Constant", true},
    {"EulerGamma Parameter Override", false},
    {"Legacy x86", false},
    {"x64 SSE4.1 ~ Tovane", false},
    {"x64 XOP ~ Fesk", true},
    {"x64 AVX2 ~ Quon", true},
};
// The star in the last heading points to the footnote that kxr_print_feature_controls prints after
// the groups.
constexpr FeatureControlGroup feature_control_groups[] = {
    {"Assertions:\n", assertion_controls, std::size(assertion_controls)},
    {"Developer:\n", developer_controls, std::size(developer_controls)},
    {"Toggleable Features*:\n", toggleable_controls, std::size(toggleable_controls)},
};
// Four spaces, the name padded to this width, a TAB.
constexpr size_t feature_control_name_width = 31;

}  // namespace

void kxr_print_banner() {
    kmb_CON_green(false);
    kmb_CON_print(program_name);
    kmb_CON_print(" v");
    kmb_CON_print(program_version);
    // Pads on the right so that the address starts in a fixed column. "1.0.0 Build 1001" has 16
    // characters and gets 16 spaces; a version of 32 or more characters gets none, and the bracket
    // follows it directly.
    for (size_t width = std::strlen(program_version); width < banner_version_width; ++width) {
        kmb_CON_print(" ");
    }
    kmb_CON_print("(");
    kmb_CON_print(web_address);
    kmb_CON_print(")\n");
    kmb_CON_teal(false);
    kmb_CON_print(credit_line);
    kmb_CON_print("\n\n");
    kmb_CON_white();
    kmb_CON_print("Free to use and to pass on unchanged; see \"About\" for the disclaimer.\n\n");
    kmb_CON_print("Version: ");
    kmb_CON_green(true);
    kmb_CON_print(kxr_build_level().build_label);
    kmb_CON_print("\n");
    kmb_CON_white();
    kmb_CON_print("\n\n");
}

void kxr_print_about() {
    kmb_CON_print("\n\n");
    kmb_CON_green(true);
    kmb_CON_print(program_name);
    kmb_CON_print("\n");
    kmb_CON_white();
    kmb_CON_print("\n");
    kmb_CON_green(false);
    kmb_CON_print("Version: ");
    kmb_CON_print(program_version);
    kmb_CON_print(" (");
    kmb_CON_print(kxr_build_level().build_label);
    kmb_CON_print(")\n");
    kmb_CON_print(credit_line);
    kmb_CON_print("\n");
    kmb_CON_white();
    kmb_CON_print("\n");
    kmb_CON_teal(true);
    kmb_CON_print(
        "kalvex is a multi-threaded number-crunching program that computes\n"
        "mathematical constants such as Pi, e and the golden ratio to very many digits.\n"
        "\n"
        "For overclockers: it doubles as a multi-threaded Pi benchmark and as a\n"
        "stress test of the processor and the memory.\n"
        "\n");
    print_disclaimer();
}

void kxr_print_word_of_warning() {
    kmb_CON_print("\n\n");
    kmb_CON_yellow(true);
    kmb_CON_print("A Word of Warning...\n");
    kmb_CON_white();
    kmb_CON_print("\n");
    kmb_CON_teal(true);
    kmb_CON_print(
        "Large multi-threaded computations put the whole computer under extreme\n"
        "stress for long periods of time: processor, memory and disks run flat out.\n"
        "Before you start a large computation, MAKE SURE that your hardware is\n"
        "stable and fit for it: adequate cooling, a sound power supply and no\n"
        "unstable overclock.\n"
        "No responsibility is taken for any damage to your hardware or your data.");
    kmb_CON_print("\n\n");
    print_disclaimer();
}

// Takes the features as an argument instead of detecting them, so a set that was obtained
// elsewhere can be printed too. No line break is printed after a value here, so kmb_CON_yes_no has
// to end the line.
void kmb_CON_print_features(const kxr_CpuFeatures& features) {
    bool first = true;
    for (const FeatureGroup& group : feature_groups) {
        if (!first) {
            kmb_CON_print("\n");
        }
        first = false;
        kmb_CON_print(group.heading);
        for (size_t i = 0; i < group.count; ++i) {
            kmb_CON_print(group.lines[i].label);
            // The flags are bytes, so the comparison turns whatever non-zero value is stored into
            // a plain yes.
            kmb_CON_yes_no(features.*(group.lines[i].flag) != 0);
        }
    }
}

void kmb_CON_hardware_features() {
    kxr_CpuFeatures features;
    detect_cpu_features(features);
    kmb_CON_print_features(features);
}

void kxr_print_feature_controls() {
    kmb_CON_teal(true);
    kmb_CON_print(rule);
    kmb_CON_yellow(true);
    kmb_CON_print("Global Feature Controls\n\n");
    kmb_CON_white();
    bool first = true;
    for (const FeatureControlGroup& group : feature_control_groups) {
        // The blank line goes before each group but the first, which leaves none after the last
        // one.
        if (!first) {
            kmb_CON_print("\n");
        }
        first = false;
        kmb_CON_white();
        kmb_CON_print(group.heading);
        for (size_t i = 0; i < group.count; ++i) {
            // The buffer holds 37 bytes: 4 spaces, 31 for the name, a TAB at index 35 and the
            // terminator at index 36. It is filled with spaces first, so a short name needs no
            // padding of its own: the 23 characters of "Array Overrun Detection" take 4 to 26, and
            // 27 to 34 stay blank.
            char label[4 + feature_control_name_width + 2];
            std::memset(label, ' ', sizeof label);
            // A name longer than 31 characters is cut, since otherwise it would run over the TAB
            // and past the end of the buffer. The longest names in the tables have 29.
            const size_t length = std::min(std::strlen(group.rows[i].name), feature_control_name_width);
            std::memcpy(label + 4, group.rows[i].name, length);
            label[4 + feature_control_name_width] = '\t';
            label[4 + feature_control_name_width + 1] = '\0';
            const bool enabled = group.rows[i].enabled;
            kmb_CON_print_setting(label, enabled ? "Enabled" : "Disabled", enabled ? 'G' : 'R');
        }
    }
    kmb_CON_print("\n*Includes experimental, incomplete, and deprecated features.\n\n");
}

// The values are literals, not the result of a query. The labels are padded to 11 or 15 characters
// before the TAB, so with tab stops of 8 columns the values start in column 16.
void kxr_print_platform_io() {
    kmb_CON_print_setting("Console IO:    \t", "POSIX", 'G');
    kmb_CON_print_setting("Time:      \t", "POSIX", 'G');
    kmb_CON_print_setting("File IO:   \t", "Default", 'R');
    kmb_CON_print_setting("Threads:   \t", "POSIX", 'G');
}

void kxr_print_objects_library() {
    kmb_CON_teal(true);
    kmb_CON_print(rule);
    kmb_CON_yellow(true);
    kmb_CON_print("Objects Library\n\n");
    kmb_CON_white();
    // The two sizes agree with each other: 64 bits hold every number of 19 decimal digits, but not
    // every one of 20. The labels on this screen are 16, 17 or 23 characters long before the TAB,
    // which puts the values in column 24 with tab stops of 8.
    kmb_CON_print_setting_commas("cdi Binary Size: \t", 64, "bits", 'G');
    kmb_CON_print_setting_commas("cdi Decimal Size:\t", 19, "digits", 'G');
    kmb_CON_print_setting("Verbose Status: \t", "Disabled", 'R');
    kmb_CON_print("\n");
    kmb_CON_print("kob_cdi_EFPh:\n");
    kmb_CON_print_setting_commas("    Malloc Extra:      \t", 2, "words", 'G');
    kmb_CON_print_setting_commas("    Bypass to Basecase:\t", 10, "words", 'G');
    kmb_CON_print("\n");
    kmb_CON_print("kob_cdi_GFP:\n");
    kmb_CON_print_setting_commas("    Extra Precision:   \t", 2, "words", 'G');
    kmb_CON_print_setting_commas("    Addition Buffer:   \t", 128, "words", 'G');
    kmb_CON_print("\n");
    kmb_CON_print("kof_cdi_GFP:\n");
    kmb_CON_print_setting_commas("    Malloc Extra:      \t", 10, "words", 'G');
    kmb_CON_print("\n");
}
