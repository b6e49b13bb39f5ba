// What the swap-mode drivers share: the console and log line of a stage and
// its labels, the "adopt now or load on resume" of a step's saved number, the
// division of a series' two numbers and the saving of the result that end a
// driver, and the RAM block with its bounded re-attempts. Then what one driver
// hands another: the three-number series summed over swap files and the
// formulas built on it that other constants take in (an ArcCoth term; Catalan's
// constant by Huvent's series).
#pragma once

#include <cstdint>
#include <functional>

#include "kalvex/bignum/swap_float.h"
#include "kalvex/checkpoint/checkpoint.h"
#include "kalvex/constants/computation.h"
#include "kalvex/constants/series/modular_checks.h"
#include "kalvex/constants/series/series_engine.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/status_line.h"

inline constexpr auto kxr_stage_label_mode = kmb_StatusLine::draw_now;

// The line that names a stage, its log line and the status clock.
void kxr_begin_swap_stage(kxr_Computation& computation, const char* line, const char* log);
// The same and the stage's label.
void kxr_swap_stage(kxr_Computation& computation, StatusLabels& labels, const char* line, const char* log,
                    const char* label);

// The labels of the holder replaced by the one of the stage's next step.
void kxr_swap_step_label(StatusLabels& labels, const char* label);

// Counts a failed attempt of a RAM block; a block that fails this often in a
// row fails for a reason no re-attempt removes, and the run stops, keeping
// its checkpoint.
void kxr_note_block_failure(kxr_Computation& computation, int& attempts, const char* what);

void kxr_warn_multiplication_failure();

// "1,234 terms" and the line break after a series stage's first line, then
// its label "Summing: ": a redraw before the count would erase that line.
void kxr_begin_summing(StatusLabels& labels, std::uint64_t terms);

// The number a step saves: loaded back when the step is being replayed,
// otherwise taken over from number.
kof_cdi_GFP* kxr_keep_number(kxr_Computation& computation, kxr_DriverFrame& frame, std::int64_t step,
                             const wchar_t* name, std::int64_t index, kof_cdi_GFP& number);

// Which of the two numbers handed to the division it puts over the other.
enum class kxr_SeriesQuotient { first_over_second, second_over_first };

// Step 1 of a series driver: its two numbers (P and Q of most series, T and V
// of Euler's A/B) kept under their names, first then second (loaded back on
// resume) and, through keep_more, what the driver keeps beside them; the step
// committed; then the stage "Division..." with its label in labels and the
// quotient at precision p in the file quotient_file.
kof_cdi_GFP kxr_divide_series_S(kxr_Computation& computation, kxr_DriverFrame& frame, StatusLabels& labels,
                                const wchar_t* first_name, kof_cdi_GFP& first, const wchar_t* second_name,
                                kof_cdi_GFP& second, kxr_SeriesQuotient quotient, const wchar_t* quotient_file,
                                km_pL p, const std::function<void()>& keep_more = {});

// The last step of a driver: the result saved (or loaded on resume) and
// committed, the stopwatch stopped if a resume started it after the
// arithmetic, then both digit outputs.
void kxr_finish_swap_run(kxr_Computation& computation, kxr_DriverFrame& frame, std::int64_t step,
                         const wchar_t* name, kof_cdi_GFP& result);

// A range [a, b) summed in RAM in the context's buffer: the product scratch,
// then numbers of words words each.
struct kxr_RamBlock {
    // Lays the block out for `numbers` numbers; fits is false when the buffer
    // is too small, and a range of at most 9 words that does not fit is the
    // fatal stop `too_small`.
    // node_words, when given, sizes a number from the range's size estimate
    // (a series whose merges need room beyond it).
    kxr_RamBlock(const kxr_SwapContext& context, const kx_BSS& series, std::uint64_t a, std::uint64_t b,
                 std::uint64_t numbers, const char* too_small, std::uint64_t (*node_words)(std::uint64_t) = nullptr);
    std::uint64_t* number(std::uint64_t i) const;

    bool fits = false;
    unsigned char* base = nullptr;
    std::uint64_t scratch_bytes = 0;
    std::uint64_t number_bytes = 0;
    std::uint64_t words = 0;
};

// Sums a RAM block until the sum succeeds and passes its modular check, each
// failure logged and counted.
template <class Sum, class Check>
void kxr_sum_block(kxr_Computation& computation, Sum&& sum, Check&& check) {
    StatusLabels labels(computation.status);
    labels.push(":", 'G', kxr_stage_label_mode);
    for (int attempts = 0;;) {
        if (sum() != 0) {
            kxr_warn_multiplication_failure();
            kxr_note_block_failure(computation, attempts, "Multiplication Failure");
            continue;
        }
        try {
            check();
        } catch (const kx_BSRModularCheckFailed&) {
            kxr_note_block_failure(computation, attempts, "Modular Redundancy Check Failed");
            continue;
        }
        return;
    }
}

class kx_BSS_P2B3_Type0;
// The whole three-number series of the table into the tail (P, Q), tail first.
void kxr_P2B3_tail_S(const kx_BSS_P2B3_Type0& series, kxr_Computation& computation, const kx_BSS_Table& table,
                     kof_cdi_GFP& P, kof_cdi_GFP& Q);
// The stage "Summing Series...": the series at the computation's precision
// into (P, Q), tail first.
void kxr_P2B3_sum_S(const kx_BSS_P2B3_Type0& series, kxr_Computation& computation, kof_cdi_GFP& P,
                    kof_cdi_GFP& Q);
// ((P + add Q) / (q_multiplier Q)) result_multiplier for the series' sum P/Q.
kof_cdi_GFP kxr_P2B3_evaluate_S(const kx_BSS_P2B3_Type0& series, kxr_Computation& computation, std::uint64_t add,
                                std::uint64_t q_multiplier, std::int64_t result_multiplier);

// accumulator + coefficient ArcCoth(argument), evaluated over swap files;
// the accumulator is only read.
kof_cdi_GFP kxf_ArcCoth_term_S(kxr_Computation& computation, const kof_cdi_GFP& accumulator,
                               std::uint64_t argument, std::int64_t coefficient);

// Catalan's constant by Huvent's series, its digits written.
void kxf_Catalan_Huvent_S(kxr_Computation& computation);
