/*
 * Converts the fraction of a result to words of 19 decimal digits, writes the digits to files and
 * decides whether those files get their final names. The files are first read back against a hash
 * of the words, which ties the disk to the words. Then the radix power is rebuilt by squaring and
 * multiplied by the fraction's top words, and the product's hash is compared with the words' hash,
 * which ties the words to the fraction. Steps that report failure are repeated a bounded number of
 * times; a disagreement in the last comparison discards the held files and stops.
 */
#include "kalvex/digits/decimal_output.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kalvex/bignum/word_multiply.h"
#include "kalvex/digits/digit_kernels.h"
#include "kalvex/digits/radix_convert.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/status_line.h"

kxr_CBR_convert_function kxr_CBR_convert_override = nullptr;

namespace {

constexpr double inverse_ln2 = 1.4426950408889634;
constexpr double inverse_word_bits = 0.015625;

// Clears the low four bits. The callers add 63 to a size of whole words first, so 6 or 7 spare
// words remain: 986 words give 7888 + 63 = 7951, rounded down to 7936 bytes or 992 words.
km_u64 round_down16(km_u64 bytes) {
    return bytes & ~km_u64{15};
}

struct RadixSizes {
    double words_per_digit;
    double odd_words_per_digit;
};

RadixSizes radix_sizes(km_u64 R) {
    const double log2_R = std::log(static_cast<double>(R)) * inverse_ln2;
    const double zeros = static_cast<double>(__builtin_ctzll(R));
    return {log2_R * inverse_word_bits, (log2_R - zeros) * inverse_word_bits};
}

km_u64 count_digits(double words) {
    return static_cast<km_u64>(words * kmb_digits_per_word) + 1;
}

// Digit string hash (Horner, most significant first) of raw decimal digits.
km_u64 hash_digits(const char* digits, km_u64 count) {
    // The digits are values 0 to 9, not characters. 4, 2 gives 4 and then 4 * 10 + 2 = 42; no
    // digits give 0.
    km_u64 hash = 0;
    for (km_u64 i = 0; i < count; i++) {
        hash = kmb_HSH_addmod(kmb_HSH_mulmod(hash, 10), static_cast<km_u64>(digits[i]));
    }
    return hash;
}

void warn_and_log(kxr_Computation& computation, const char* message) {
    kmb_CON_warning((std::string(message) + "\n\n").c_str());
    kxr_EventLog::log(&computation.event_log, message);
}

// Every failed attempt is reported; after the last one the output stops
// with the reason rather than looping on a failure that repeats, and says
// which digit files stay (the hexadecimal ones, checked and named before).
void note_failure(kxr_Computation& computation, kxr_DigitFiles& files, int attempt, const char* retry_message,
                  const char* stop_message) {
    // With four attempts allowed, failures 1 to 3 get the retry warning and return to the caller's
    // loop; the fourth stops the output.
    if (attempt >= kxr_conversion_attempts) {
        kxr_EventLog::log(&computation.event_log, stop_message);
        kxr_stop_digit_output(files, stop_message);
    }
    warn_and_log(computation, retry_message);
}

}  // namespace

int kxr_CBR_verify_plan(const km_MULv3::TwiddleTables* tables, km_u64 R, km_u64 N, km_u64 threads,
                        kxr_CBR_VerifyPlan& plan) {
    const RadixSizes sizes = radix_sizes(R);
    const auto whole_words = static_cast<km_u64>(static_cast<double>(N) * sizes.words_per_digit);
    const auto odd_words = static_cast<km_u64>(static_cast<double>(N) * sizes.odd_words_per_digit);
    const auto h = static_cast<km_u64>(0.5 * static_cast<double>(N) * sizes.odd_words_per_digit);
    // The fraction gets at least six words more than the whole words of R^N, so the tail cut off
    // below them, times R^N, stays far below 1. It can therefore lower the floor by at most one.
    const km_u64 fraction_bytes = round_down16(8 * whole_words + 63);
    plan.words = fraction_bytes / 8;
    km_u64 powering = 0;
    try {
        powering = round_down16(8 * h + 63) + km_MULv3::memory_c64(2 * h + 8, threads);
        // The product needs room for the stripped power, at most odd_words + 1 words, and the
        // fraction words taken; the added 4 covers that rounding.
        km_MULv3::make_tp_c64(plan.params, odd_words + plan.words + 4, threads, tables);
    } catch (const km_exception&) {
        return -1;
    }
    plan.transform_bytes = kmb_round16(plan.params.params->transform_bytes);
    plan.scratch_bytes = kmb_round16(plan.params.params->scratch_bytes);
    // The product's words lie below both transforms (fraction words plus N
    // for the power), so the inverse never writes over what it reads.
    const km_u64 product = fraction_bytes + 8 * N + 16 + 2 * plan.transform_bytes + plan.scratch_bytes;
    // Powering and product use the same block one after the other, so the larger need decides.
    plan.memory = std::max(powering, product);
    return 0;
}

std::int64_t kxr_CBR_memory_verify(km_u64 R, km_u64 N, km_u64 threads) {
    if (R < 2) return -1;
    kxr_CBR_VerifyPlan plan;
    if (kxr_CBR_verify_plan(nullptr, R, N, threads, plan) != 0) return -1;
    return static_cast<std::int64_t>(plan.memory);
}

int kxr_CBR_verify_B(const km_MULv3::TwiddleTables* tables, km_u64 R, km_u64 N, const km_u64* fraction_end,
                     km_u64 fraction_words, km_u64* hash, void* block, km_u64 threads, kmb_StatusLine* status) {
    if (R < 2) return -3;
    if (N == 0 || fraction_words == 0) {
        *hash = 0;
        return 0;
    }
    kmb_StatusLine::restart(status);
    // Formed by modular powering alone, without the long products, so that a fault in the
    // squarings below cannot affect both sides.
    const km_u64 expected = kmb_HSH_pow(R, static_cast<std::int64_t>(N));
    unsigned char* bytes = static_cast<unsigned char*>(block);
    km_u64* words = static_cast<km_u64*>(block);

    // R^N by left-to-right squaring; its low zero words are stripped as they
    // appear and counted in g, so the power's length follows the odd part.
    km_u64 c = 1;
    km_u64 g = 0;
    km_u64 offset = 0;
    words[0] = R;
    {
        StatusLabels labels(status);
        labels.push("Powering...   ", 'W', kmb_StatusLine::draw_now);
        // The leading one bit of N is already covered by words[0] = R, so the loop starts one bit
        // below it. N = 13 (1101) goes through R, R^3, R^6 and R^13; N = 1 skips the loop.
        for (int bit = 62 - __builtin_clzll(N); bit >= 0; bit--) {
            km_MULv3::ParameterHolder square;
            km_MULv3::make_tp_c64(square, 2 * c, threads, tables);
            StatusLabels count(status);
            count.push_count(count_digits(static_cast<double>(c)), 'Y', kmb_StatusLine::draw_throttled);
            // The square is written from word 0 over up to 2c words, so the transform starts
            // beyond both that range and the operand at offset. The operand may be overwritten
            // because the forward transform has read it by then.
            unsigned char* transform = bytes + kmb_round16(8 * (offset + 2 * c));
            unsigned char* scratch = transform + kmb_round16(square.params->transform_bytes);
            square.params->forward_c64(transform, words + offset, c, scratch);
            square.params->inverse_sqr_c64(transform, words, 0, 2 * c, scratch);
            count.release();
            km_u64 length = 2 * c;
            if ((N >> bit) & 1) {
                // Multiplies in place and appends the carry word. That word may fall on the
                // transform, which is no longer needed.
                words[length] = kmi_MUL_c64_mul_word_add(words, length, R, 0);
                length++;
            }
            while (length > 0 && words[length - 1] == 0) length--;
            km_u64 zeros = 0;
            while (zeros < length && words[zeros] == 0) zeros++;
            // Squaring doubles the words stripped so far. For R = 10^19 and N = 13, R^3 has 57 low
            // zero bits and strips nothing, R^6 has 114 and makes g = 1, and R^13 strips one more:
            // 2 * 1 + 1 = 3, matching 247 / 64 rounded down.
            g = 2 * g + zeros;
            // The zero words are skipped, not moved away: the next pass reads from offset and
            // writes from word 0 again.
            offset = zeros;
            c = length - zeros;
        }
    }
    // The stripped words are only the odd part and some low bits, so their hash is multiplied by
    // 2^(64 g) before it is compared with R^N.
    const km_u64 power_hash = kmb_HSH_mulmod(kmb_HSH_hash_c64(words + offset, c),
                                             kmb_HSH_pow2_64(static_cast<std::int64_t>(g)));
    if (power_hash != expected) {
        kmb_CON_warning("Radix Conversion: Power Hash Mismatch");
        kmb_CON_print("\nExpected: ");
        kmb_CON_print_u64(expected);
        kmb_CON_print("\nActual  : ");
        kmb_CON_print_u64(power_hash);
        kmb_CON_print("\n");
        return kxr_CBR_power_hash_mismatch;
    }

    kxr_CBR_VerifyPlan plan;
    if (kxr_CBR_verify_plan(tables, R, N, threads, plan) != 0) return -1;
    // A fraction shorter than the plan is taken whole, and nothing is cut off it.
    const km_u64 index = std::min(plan.words, fraction_words);
    const km_u64 t = c + index;
    StatusLabels labels(status);
    labels.push("Multiplying...    ", 'W', kmb_StatusLine::draw_now);
    labels.push_count(count_digits(static_cast<double>(t >> 1)), 'Y', kmb_StatusLine::draw_throttled);
    // The power still lies in the low part of the block, below T1, and the product is written
    // there once both transforms hold their operands.
    unsigned char* T1 = bytes + kmb_round16(8 * (plan.words + N));
    unsigned char* T2 = T1 + plan.transform_bytes;
    unsigned char* scratch = T2 + plan.transform_bytes;
    const km_MULv3::abstract_btp& params = *plan.params.params;
    params.forward_c64(T1, words + offset, c, scratch);
    params.forward_c64(T2, fraction_end - index, index, scratch);
    // f_top R^N = F P 2^(64 (g - index)) for the fraction's top index words F
    // and the stripped power P; its floor drops the product words below
    // index - g, or gains g - index zero words.
    if (index < g) {
        params.inverse_mul_c64(T1, T2, words, 0, t, scratch);
        *hash = kmb_HSH_mulmod(kmb_HSH_hash_c64(words, t), kmb_HSH_pow2_64(static_cast<std::int64_t>(g - index)));
    } else {
        // Keeps the product words from index - g up to t, which are c + g words. For R = 10^19 and
        // N = 1000 with a long fraction, g = 296, c = 691 and index = 992: 696 of the 1683 words
        // are dropped and 987 stay.
        params.inverse_mul_c64(T1, T2, words, index - g, t, scratch);
        *hash = kmb_HSH_hash_c64(words, c + g);
    }
    labels.release();
    kmb_StatusLine::print_time(status, 'T');
    return 0;
}

namespace {

[[noreturn]] void refuse_decimal_digits(kxr_DigitFiles& files, km_u64 word_hash, km_u64 check) {
    // The files hold digits the check refused: none keeps a name a reader
    // would take for the result. Those an earlier output named (its own
    // check passed) stay, and the user is told which.
    files.held.discard_all();
    kmb_CON_red();
    kmb_CON_print("R = ");
    kmb_CON_print_u64(word_hash);
    kmb_CON_print("\nB = ");
    kmb_CON_print_u64(check);
    kmb_CON_print("\n");
    // Built after the discard, so that it lists only files that remain, and still alive when the
    // fatal stop below runs.
    const kmb_ERR_FatalNote note(L"The decimal digit files written from this conversion were deleted.\n" +
                                 files.held.kept_note());
    kmb_ERR_fatal("Base Conversion Failed: Checksum Mismatch");
}

}  // namespace

// Example: words holding 14159 with dec = 2 and integer 3. The extra digits 159 are taken off,
// 14000 times 10^-3 gives 14, and 3 * 10^2 makes 314. The negative power is an inverse, which
// exists because the modulus 2^61 - 1 is prime.
km_u64 kxr_decimal_binary_hash(km_u64 word_hash, km_u64 extra_hash, km_u64 raw_count, km_u64 dec, km_u64 integer) {
    // The extra digits out of the word hash, then the integer word's share.
    km_u64 binary = kmb_HSH_submod(word_hash, extra_hash);
    if (raw_count != dec) {
        const std::int64_t shift = static_cast<std::int64_t>(dec) - static_cast<std::int64_t>(raw_count);
        binary = kmb_HSH_mulmod(binary, kmb_HSH_powmod(10, shift));
    }
    const km_u64 integer_share =
        kmb_HSH_mulmod(kmb_HSH_reduce(integer), kmb_HSH_powmod(10, static_cast<std::int64_t>(dec)));
    return kmb_HSH_addmod(binary, integer_share);
}

void kxr_judge_decimal_digits(kxr_DigitFiles& files, km_u64 word_hash, km_u64 check) {
    // Both sides are floors of nearly equal values; they may differ by the
    // carry of the words neither formed.
    if (check != word_hash && check + 1 != word_hash && word_hash + 1 != check) {
        refuse_decimal_digits(files, word_hash, check);
    }
    kxr_name_digit_files(files);
}

void kxr_output_decimal_B(kxr_Computation& computation, kxr_DigitFiles& files, const kob_cdi_GFP& x) {
    kmb_CON_print("Base Converting:\n");
    kxr_EventLog::log(&computation.event_log, "Base Converting");
    const km_u64 dec = computation.dec;
    // The division rounds down, so 39 to 57 digits are left over: dec = 50 gives 2 + 3 = 5 words,
    // 95 digits and 45 extra ones.
    const km_u64 N = dec / kxr_decimal_digits_per_word + kxr_decimal_extra_words;
    if (x.mag() > 1) kmb_ERR_fatal("Number is out of range.");
    const km_u64 integer = x.mag() == 1 ? x.word_at(0) : 0;
    // The fraction: the stored words below position 0.
    const std::int64_t below_point = std::max<std::int64_t>(-x.exp, 0);
    // Words lie least significant first. With exp = -10 and L = 11 the fraction is T[0] to T[9],
    // its end is T + 10, and T[10] is the integer part.
    const km_u64* fraction_end = x.T + std::min<std::int64_t>(static_cast<std::int64_t>(x.L), below_point);
    const km_u64 fraction_words = static_cast<km_u64>(fraction_end - x.T);

    km_u64* output = static_cast<km_u64*>(kmb_ALC_alloc(computation.heap, 8 * N, 16));
    const std::int64_t block_bytes = kxr_CBR_memory_B(kxr_decimal_radix, N, computation.threads);
    computation.stopwatch.start();
    const kxr_CBR_convert_function convert =
        kxr_CBR_convert_override != nullptr ? kxr_CBR_convert_override : kxr_CBR_convert_B;
    void* block = block_bytes > 0 ? kmb_ALC_alloc(computation.heap, static_cast<km_u64>(block_bytes), 16) : nullptr;
    // Every attempt rebuilds the plan and the power tables in the block, so
    // nothing of a failed attempt is reused.
    for (int attempt = 1;; attempt++) {
        const int result = convert(computation.tables, kxr_decimal_radix, output + N, N, nullptr, fraction_end,
                                   fraction_words, block, computation.threads, computation.status);
        if (result == 0) break;
        note_failure(computation, files, attempt, "Radix Conversion Failed - Reattempting...",
                     "Radix Conversion Failed: the conversion fails on every attempt.");
    }
    kmb_ALC_free_if(block);
    computation.stopwatch.stop();

    kmb_CON_print("\nWriting Decimal Digits:   ");
    kxr_EventLog::log(&computation.event_log, "Writing Decimal Digits");
    const std::string first = kmh_CVN_first_digits_dec(dec, output + N, integer);
    const km_u64 raw_count = kxr_decimal_digits_per_word * N;
    char* raw = static_cast<char*>(kmb_ALC_alloc(computation.heap, raw_count, 16));
    kmh_CVN_u64_to_raw_dec(raw, output, N);

    const km_u64 last_from = kxr_last_digits_from(dec);
    files.last_digits_position = last_from;
    // Must run before the writing, while raw holds digit values; a text writer leaves characters
    // there, which would also spoil the counts below. For dec = 1000 the copy starts at 900, for
    // dec = 1001 at 950.
    for (km_u64 i = last_from; i < dec; i++) files.last_digits[i - last_from] = static_cast<char>('0' + raw[i]);
    files.last_digits[dec - last_from] = '\0';
    for (km_u64 i = 0; i < dec; i++) files.dec_counts[static_cast<unsigned char>(raw[i])]++;

    // The extra digits after the written ones: no writer touches them.
    const km_u64 extra_hash = hash_digits(raw + dec, raw_count - dec);
    const km_u64 word_hash = kmb_HSH_hash_base_r(kxr_decimal_radix, output, N);
    // The digits the files must hold, from the words the conversion check
    // judges below.
    const kxr_DigitFileContent content{10, first, dec,
                                       kxr_decimal_binary_hash(word_hash, extra_hash, raw_count, dec, 0)};
    bool digits_written = false;
    const auto write_digits = [&](int) {
        // A text writer turns the digits into characters in place.
        if (digits_written) kmh_CVN_u64_to_raw_dec(raw, output, N);
        digits_written = true;
        std::unique_ptr<DigitIO::DigitWriter> writer = kxr_open_digit_writer(computation, files, 10, first);
        if (dec != 0) writer->write(raw, dec);
        writer->finish();
    };
    // Taken before the first write, so that the read-back looks only at files held from here on
    // and not at those of an earlier output.
    const kxr_HeldDigitFiles::Mark mark = files.held.mark();
    kxr_write_digits_reattempting(files, write_digits);
    const std::vector<std::wstring> differing = kxr_check_digit_files(
        computation, files, mark, content, [&] { kxr_write_digits_reattempting(files, write_digits); });
    if (!differing.empty()) kxr_refuse_digit_files(computation, files, differing);
    kmb_ALC_free(raw);
    kmb_CON_print_u64_commas(dec, 0);
    kmb_CON_print("  digits written\n\n");

    kmb_CON_print("Verifying Base Conversion...");
    kxr_EventLog::log(&computation.event_log, "Verifying Base Conversion");
    kmb_CON_print("\n");
    // The verification needs only word_hash, so the words are given back before its block is
    // allocated.
    kmb_ALC_free(output);

    // Unlike the hash in content, this one includes the integer part; the files' digits are hashed
    // from the first one after the point.
    files.binary_hash = kxr_decimal_binary_hash(word_hash, extra_hash, raw_count, dec, integer);

    const std::int64_t verify_bytes = kxr_CBR_memory_verify(kxr_decimal_radix, N, computation.threads);
    km_u64 check = 0;
    void* verify_block =
        verify_bytes > 0 ? kmb_ALC_alloc(computation.heap, static_cast<km_u64>(verify_bytes), 16) : nullptr;
    // Only a failed plan or power repeats the loop. A completed product whose hash disagrees with
    // the words returns 0 and is left to the judgement below.
    for (int attempt = 1;; attempt++) {
        const int result = kxr_CBR_verify_B(computation.tables, kxr_decimal_radix, N, fraction_end, fraction_words,
                                            &check, verify_block, computation.threads, computation.status);
        if (result == 0) break;
        note_failure(computation, files, attempt, "Verification Failed - Reattempting...",
                     "Verification Failed: the verification fails on every attempt.");
    }
    kmb_ALC_free_if(verify_block);
    kxr_judge_decimal_digits(files, word_hash, check);
}
