/*
 * Prints one of two fixed sets of label lines, chosen by the executable name of the running build.
 * Both entry points ask has_sse41_kernels on each call and hand the matching table to print_group.
 * The tables are plain text that nothing here ties to the kernels, so a change of kernel needs an
 * edit here too.
 */
#include "kalvex/bignum/cvn_code_path.h"

#include <span>

#include "kalvex/bignum/mulb_switch_points.h"
#include "kalvex/runtime/base/build_level.h"
#include "kalvex/runtime/base/console.h"

namespace {

struct CodePathLine {
    const char* label;
    const char* value;
    char letter;
};

constexpr const char* kernel_indent = "    ";

constexpr CodePathLine forward_sse3[] = {
    {"CVN_u64_forward:\t", "SSE2", 'B'},
    {kernel_indent, "kmh_CVN_str_to_raw_SSE2", 'B'},
    {kernel_indent, "kmh_CVN_raw_to_str_SSE2", 'B'},
    {kernel_indent, "kmh_CVN_raw_to_u64_SSE2", 'B'},
    {kernel_indent, "kmh_CVN_u64_to_raw_Default", 'w'},
    {kernel_indent, "kmh_CVN_u64_to_str_Default", 'w'},
};
constexpr CodePathLine reverse_sse3[] = {
    {"CVN_cdi_reverse:\t", "Default", 'w'},
    {kernel_indent, "kmh_CVN_cdi_to_raw_Default", 'w'},
};

// The two conversions between str and raw keep the SSE2 label and letter they have in the SSE3
// table; the other three kernels change to SSE4.1.
constexpr CodePathLine forward_sse41[] = {
    {"CVN_u64_forward:\t", "SSE4.1", 'T'},
    {kernel_indent, "kmh_CVN_str_to_raw_SSE2.h", 'B'},
    {kernel_indent, "kmh_CVN_raw_to_str_SSE2.h", 'B'},
    {kernel_indent, "kmh_CVN_raw_to_u64_SSE41.h", 'T'},
    {kernel_indent, "kmh_CVN_u64_to_raw_SSE41.h", 'T'},
    {kernel_indent, "kmh_CVN_u64_to_str_SSE41.h", 'T'},
};
constexpr CodePathLine reverse_sse41[] = {
    {"CVN_cdi_reverse:\t", "SSE4.1", 'T'},
    {kernel_indent, "kmh_CVN_cdi_to_raw_SSE41.h", 'T'},
};

// Tests for the one build without these kernels, so any other build value, including one added
// later, selects the SSE4.1 tables.
bool has_sse41_kernels() {
    return kmi_MULB_build_of(kxr_build_level().executable_name) != kmi_MULB_Build::sse3;
}

void print_group(std::span<const CodePathLine> lines) {
    for (const CodePathLine& line : lines) {
        kmb_CON_print_setting(line.label, line.value, line.letter);
    }
    kmb_CON_print("\n");
}

}  // namespace

void kmh_CVN_print_forward() {
    if (has_sse41_kernels()) {
        print_group(forward_sse41);
    } else {
        print_group(forward_sse3);
    }
}

void kmh_CVN_print_reverse() {
    if (has_sse41_kernels()) {
        print_group(reverse_sse41);
    } else {
        print_group(reverse_sse3);
    }
}
