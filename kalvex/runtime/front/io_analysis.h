// Main-menu entry 2, "Run I/O Performance Analysis": its settings menu with a
// swap-file descriptor of its own, and the measurement (km_R03_rfd::
// benchmark_io): sequential and strided bandwidth of a benchmark swap file,
// and how long a Vector Transform multiplication pass takes beside the swap
// I/O of the same size. Advice notes close the run.
#pragma once

#include <cstdint>

// The menu; it returns once the analysis has run.
void kxr_menu_io_analysis();

// The measured values the notes are drawn from. Rates in bytes per second,
// ratios plain.
struct kxr_IoMeasurement {
    double sequential_write;
    double sequential_read;
    bool strided_measured;  // false when the working memory is below the I/O size
    double strided_write;   // strided write rate / sequential write rate
    double strided_read;    // strided read rate / sequential write rate
    double overlapped;      // multiplication time / I/O time
};

namespace km_VST {
class ftp_t;
struct Context;
}  // namespace km_VST

// The working-block layout of the overlapped test for the parameters of its
// transform length. From the start of the block: four regions of region
// bytes (two for the I/O, the two operands' blocks); the parameters' work
// and inner areas at its end.
struct kxr_OverlapPlan {
    std::uint64_t areas = 0;    // work area + inner area
    std::uint64_t scratch = 0;  // the smallest chunk area the parameters take
    std::uint64_t packed_words = 0;  // 16-byte words of one packed block
    std::uint64_t blocks = 0;   // per operand: a multiple of 2^k, k the parameters' memory levels
    std::uint64_t region = 0;
};
// With fewer than areas + scratch bytes in W, only those two are set.
kxr_OverlapPlan kxr_overlap_plan(const km_VST::ftp_t& parameters, const km_VST::Context& context, std::uint64_t W,
                                 std::uint64_t threads, std::uint64_t passes);

// "\nNotes:\n\n" and the notes the figures call for.
void kxr_print_io_notes(const kxr_IoMeasurement& measured);
