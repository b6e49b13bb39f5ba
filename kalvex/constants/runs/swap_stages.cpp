/*
 * Carries a swap-mode driver through its common steps: announcing a stage, laying out and retrying
 * a block summed in RAM, dividing the series' two numbers, and writing the digits of the result.
 * Numbers pass from step to step as objects held by the driver frame, either adopted from the
 * caller or loaded back on a replay. Within a step the order is fixed: set the step number, keep
 * the numbers, then commit. The digit files stay held until the saved result has been checked
 * again.
 */
#include "kalvex/constants/runs/swap_stages.h"

#include "kalvex/bignum/swap_newton.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/number_format.h"

namespace {

// This counts failures, not retries: the fourth failure stops the run, so a block is re-attempted
// at most three times.
constexpr int block_attempts = 4;
constexpr std::uint64_t word_bytes = 8;
// A range this small always fits a working memory the estimate allowed.
constexpr std::uint64_t smallest_split_words = 9;

}  // namespace

void kxr_begin_swap_stage(kxr_Computation& computation, const char* line, const char* log) {
    kmb_CON_print(line);
    kxr_EventLog::log(&computation.event_log, log);
    kmb_StatusLine::restart(computation.status);
}

void kxr_swap_stage(kxr_Computation& computation, StatusLabels& labels, const char* line, const char* log,
                    const char* label) {
    kxr_begin_swap_stage(computation, line, log);
    labels.push(label, 'W', kxr_stage_label_mode);
}

void kxr_swap_step_label(StatusLabels& labels, const char* label) {
    labels.release();
    labels.push(label, 'W', kxr_stage_label_mode);
}

void kxr_note_block_failure(kxr_Computation& computation, int& attempts, const char* what) {
    // The caller owns the counter, so both kinds of failure of one block add up: two failed
    // multiplications and two failed modular checks already reach the limit.
    if (++attempts >= block_attempts) {
        kxr_EventLog::log(&computation.event_log, "Series block failed on every attempt");
        kmb_ERR_fatal("Series block failed on every attempt.");
    }
    kxr_EventLog::log(&computation.event_log, what);
}

kof_cdi_GFP* kxr_keep_number(kxr_Computation& computation, kxr_DriverFrame& frame, std::int64_t step,
                             const wchar_t* name, std::int64_t index, kof_cdi_GFP& number) {
    // The load receives neither name nor index, so a replay has to ask for its numbers in the
    // order in which they were first kept. The argument number is left untouched on this path.
    if (frame.replays(step)) return frame->process_GFP_loading(*computation.swap.files);
    return frame->process_GFP_adopt(name, index, number);
}

kof_cdi_GFP kxr_divide_series_S(kxr_Computation& computation, kxr_DriverFrame& frame, StatusLabels& labels,
                                const wchar_t* first_name, kof_cdi_GFP& first, const wchar_t* second_name,
                                kof_cdi_GFP& second, kxr_SeriesQuotient quotient, const wchar_t* quotient_file,
                                km_pL p, const std::function<void()>& keep_more) {
    frame->set_step(1);
    const kof_cdi_GFP* saved_first = kxr_keep_number(computation, frame, 1, first_name, 0, first);
    const kof_cdi_GFP* saved_second = kxr_keep_number(computation, frame, 1, second_name, 0, second);
    // Runs before the commit so that whatever the driver keeps here belongs to the same step as
    // the two numbers.
    if (keep_more) keep_more();
    computation.commit_step(*frame.frame);
    kxr_swap_stage(computation, labels, "Division...\n", "Division", "Iterating: ");
    // Both operands are read through the returned pointers, because on a replay first and second
    // are not filled in. With P kept first and Q second, second_over_first yields Q / P.
    if (quotient == kxr_SeriesQuotient::second_over_first) {
        return kxm_div_t9_S(computation.swap, quotient_file, *saved_second, *saved_first, p);
    }
    return kxm_div_t9_S(computation.swap, quotient_file, *saved_first, *saved_second, p);
}

namespace {

// The result's words as the outputs read them: its residue now against the
// one recorded when it was saved. It was right when saved (or checked when
// loaded on resume); right again after an output's last read, it was right
// for every read between, so that output's digits stand on the number the
// computation made. Otherwise no held file gets its name.
void settle_digit_files(kxr_Computation& computation, kxr_DriverFrame& frame) {
    kxr_HeldDigitFiles& held = computation.files.held;
    // With no digit files waiting there is nothing to settle, which spares a residue pass over the
    // whole result.
    if (held.files.empty() && held.stale.empty()) return;
    const kxr_SavedObject* damaged = nullptr;
    for (const kxr_SavedNumber& number : frame->objects) {
        if (frame.checkpoint.residue_of(*number) != number->residue) damaged = number.get();
    }
    if (damaged == nullptr) {
        held.name_all();
        return;
    }
    held.discard_all();
    kmb_CON_print("\n\n");
    kmb_CON_red(true);
    kmb_CON_print("The saved result changed on disk while its digits were written: its words\n"
                  "no longer match the residue recorded when it was saved.\n\n");
    // The pointer refers to an object held by frame->objects, so the name must be printed before
    // that list is cleared.
    kmb_CON_wprint(damaged->name.c_str());
    kmb_CON_print("\n\nThe digits read from it since its last check cannot be trusted, so the\n"
                  "digit files written from them were deleted. The checkpoint rests on this\n"
                  "number alone and cannot be resumed, so it was removed with the number's\n"
                  "files; start the computation again.\n\n");
    kmb_CON_wprint(held.kept_note().c_str());
    // The number goes with the last handles on it, which deletes its files.
    frame.checkpoint.remove();
    // Clearing after the checkpoint is removed means an interruption in between leaves no
    // checkpoint that refers to deleted files. The caller's pointer to the result dangles from
    // here on, so the run has to end.
    frame->objects.clear();
    kmb_ERR_fatal("Checksum Mismatch. A saved number of the checkpoint is corrupted.");
}

}  // namespace

void kxr_finish_swap_run(kxr_Computation& computation, kxr_DriverFrame& frame, std::int64_t step,
                         const wchar_t* name, kof_cdi_GFP& result) {
    frame->set_step(step);
    const kof_cdi_GFP* saved = kxr_keep_number(computation, frame, step, name, 0, result);
    // Committed before any digit is written, so the result is already in the checkpoint if an
    // output is interrupted.
    computation.commit_step(*frame.frame);
    if (computation.stopwatch.running) computation.stopwatch.stop();
    // Each output's files are named only after the result is checked again
    // once that output has read it.
    computation.files.caller_names = true;
    computation.output_hex_S(*saved);
    // Settling between the outputs lets the hexadecimal files stand on their own check, whatever
    // happens to the number during the decimal pass.
    settle_digit_files(computation, frame);
    computation.output_decimal_S(*saved);
    settle_digit_files(computation, frame);
    computation.files.caller_names = false;
}

void kxr_begin_summing(StatusLabels& labels, std::uint64_t terms) {
    kmb_CON_print_u64_commas(terms, 0);
    kmb_CON_print(" terms\n");
    labels.push("Summing: ", 'W', kxr_stage_label_mode);
}

void kxr_warn_multiplication_failure() {
    kmb_CON_warning("Multiplication Failure Re-attempting current block...\n");
}

kxr_RamBlock::kxr_RamBlock(const kxr_SwapContext& context, const kx_BSS& series, std::uint64_t a, std::uint64_t b,
                           std::uint64_t numbers, const char* too_small,
                           std::uint64_t (*node_words)(std::uint64_t)) {
    const std::uint64_t w = series.words_between(a, b);
    const kx_BSS_RecursionMemory m =
        series.recursion_memory(node_words != nullptr ? node_words(w) : w, 1, context.threads);
    scratch_bytes = kmb_round16(m.scratch_bytes);
    // The rounding keeps each number at a multiple of 16 bytes from base, so the stride can exceed
    // the words in use: 5 words need 40 bytes but occupy 48.
    number_bytes = kmb_round16(word_bytes * m.words);
    words = m.words;
    base = reinterpret_cast<unsigned char*>(context.buffer);
    fits = scratch_bytes + numbers * number_bytes <= context.bytes;
    // A larger range that does not fit only leaves fits false, so the caller must test it before
    // using the block. The limit applies to the range's own estimate w, not to the size node_words
    // returns.
    if (!fits && w <= smallest_split_words) kmb_ERR_fatal(too_small);
}

// Points into the context's buffer, which the block does not own, and i is not checked against the
// count given to the constructor. With 1024 scratch bytes and a stride of 48, number(2) starts at
// byte 1120.
std::uint64_t* kxr_RamBlock::number(std::uint64_t i) const {
    return reinterpret_cast<std::uint64_t*>(base + scratch_bytes + i * number_bytes);
}
