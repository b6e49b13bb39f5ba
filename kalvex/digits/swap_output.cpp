/*
 * Writes the digits of a swap-file number to digit files and proves them by hashes. Hexadecimal
 * digits are unpacked straight from the number's words; decimal digits go through a file of radix
 * words, which stays until the written files have been read back and checked. Both paths work from
 * the most significant word down, in chunks sized by the free heap. The decimal path also takes
 * large working blocks from that heap, so each one is released before digit buffers are allocated.
 * A last computation, which reads no digits, gives the hash that the radix words must match.
 */
#include "kalvex/digits/swap_output.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "kalvex/bignum/swap_kernels.h"
#include "kalvex/digits/decimal_output.h"
#include "kalvex/digits/digit_kernels.h"
#include "kalvex/digits/digit_output.h"
#include "kalvex/digits/swap_radix_convert.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/status_line.h"
#include "kalvex/swap/swap_file.h"

namespace {

constexpr km_u64 word_bytes = 8;
constexpr km_u64 hex_digits_per_word = 16;
// Bytes of heap each chunk word costs: the word and its raw digits (and, for
// hexadecimal digits, the room the writer's buffer keeps).
constexpr km_u64 decimal_chunk_bytes = 54;
// Of these 48 bytes the word takes 8 and its raw digits 16, so 24 remain for the writer.
constexpr km_u64 hex_chunk_bytes = 48;
constexpr km_u64 smallest_chunk = 16;
constexpr const wchar_t* radix_file_name = L"kxr_R.sf";

// The free part is the gap between usage_end and table_bottom. An empty or inverted gap gives 0,
// since the unsigned subtraction would otherwise wrap to a huge size.
km_u64 heap_free_bytes(const kmb_Heap* heap) {
    if (heap == nullptr || heap->table_bottom <= heap->usage_end) return 0;
    return heap->table_bottom - heap->usage_end;
}

// Measures the heap as it stands, so it must run before the buffers it sizes are allocated. With
// 4800 bytes free and 48 per word the chunk is 100 words; below 16 words, or without a heap, the
// program stops.
km_u64 chunk_words(const kxr_Computation& computation, km_u64 per_word) {
    const km_u64 chunk = heap_free_bytes(computation.heap) / per_word;
    if (chunk < smallest_chunk) kmb_ERR_fatal("Memory Allocation Failure.");
    return chunk;
}

// A block of the working memory and the swap context that uses it.
struct Budget {
    explicit Budget(kxr_Computation& computation) : heap(computation.heap) {
        // Rounds down to a multiple of 16, for example 1000 to 992.
        const km_u64 bytes = computation.memory_bytes & ~km_u64{15};
        // A copy, so the block's size and address never reach computation.swap.
        context = computation.swap;
        context.bytes = bytes;
        context.buffer = bytes != 0 ? static_cast<km_u64*>(kmb_ALC_alloc(heap, bytes, 16)) : nullptr;
    }
    ~Budget() { kmb_ALC_free_if(context.buffer); }
    // A copy would free the same block a second time.
    Budget(const Budget&) = delete;
    Budget& operator=(const Budget&) = delete;

    kmb_Heap* heap;
    kxr_SwapContext context{};
};

// Raw decimal digits [a, a + count) of the N radix words of the file (digit
// 0 is the top digit of word N - 1).
std::string read_raw_digits(km_SFP_sf* file, km_u64 N, km_u64 a, km_u64 count) {
    // Without this exit, a + count - 1 would name the digit before a, or wrap when a is 0.
    if (count == 0) return {};
    // Digit positions run down from the top while words are numbered up from the bottom. With D
    // digits per word, position D + 3 lies in word N - 2.
    const km_u64 top = N - 1 - a / kxr_decimal_digits_per_word;
    const km_u64 bottom = N - 1 - (a + count - 1) / kxr_decimal_digits_per_word;
    const km_u64 words = top - bottom + 1;
    std::unique_ptr<km_u64[]> buffer(new km_u64[words]);
    kof_read_bytes(file, word_bytes * bottom, word_bytes * words, buffer.get());
    std::string raw(kxr_decimal_digits_per_word * words, '\0');
    kmh_CVN_u64_to_raw_dec(raw.data(), buffer.get(), words);
    // The unpacker puts the highest word first, so only the digits of that word before position a
    // are skipped. The results are values 0 to 9, not characters.
    return raw.substr(a % kxr_decimal_digits_per_word, count);
}

// Horner's rule under the hash modulus: the values 1, 2, 3 give 1, 12, 123. An empty string gives
// 0. The input must be raw digit values, not characters.
km_u64 hash_digits(const std::string& digits) {
    km_u64 hash = 0;
    for (const char digit : digits) {
        hash = kmb_HSH_addmod(kmb_HSH_mulmod(hash, 10), static_cast<km_u64>(digit));
    }
    return hash;
}

// A repeated failure is not transient; it stops with its reason instead of
// looping. Too little memory never improves, so it stops at once. Either stop
// says which digit files stay (the hexadecimal ones, checked and named
// before).
void note_failure(kxr_Computation& computation, kxr_DigitFiles& files, int attempt, bool does_not_fit,
                  const char* retry, const char* stop) {
    if (does_not_fit) {
        kxr_EventLog::log(&computation.event_log, "Radix Conversion: the working memory is too small.");
        kxr_stop_digit_output(files, "Radix Conversion: the working memory is too small.");
    }
    // Attempts count from 1, so the failure numbered kxr_conversion_attempts is the last. An
    // earlier one returns, and the caller's loop tries again.
    if (attempt >= kxr_conversion_attempts) {
        kxr_EventLog::log(&computation.event_log, stop);
        kxr_stop_digit_output(files, stop);
    }
    kmb_CON_warning((std::string(retry) + "\n\n").c_str());
    kxr_EventLog::log(&computation.event_log, retry);
}

}  // namespace

void kxr_output_hex_S(kxr_Computation& computation, kxr_DigitFiles& files, const kof_cdi_GFP& x) {
    if (computation.hex == 0) return;
    kmb_CON_print("Writing Hexadecimal Digits:   ");
    kxr_EventLog::log(&computation.event_log, "Writing hexadecimal Digits");
    if (x.mag() > 1) kmb_ERR_fatal("Number is out of range.");
    // Word 0 is the integer part and the fraction lies at negative positions, so more than one
    // word above the point cannot be printed here.
    const km_u64 integer = x.mag() == 1 ? x.word_at(0) : 0;
    km_u64 top[4];
    x.read_words(top, -4, 4);
    const std::string first = kmh_CVN_first_digits_hex(computation.hex, top + 4, integer);
    const km_u64 words = x.exp < 0 ? static_cast<km_u64>(-x.exp) : 0;
    // The number may hold fewer digits than were asked for: 5 fraction words give at most 80,
    // whatever the request. A number without fraction words gives 0, and the loop below writes
    // nothing.
    const km_u64 total = std::min(computation.hex, hex_digits_per_word * words);

    const km_u64 chunk = chunk_words(computation, hex_chunk_bytes);
    char* digits = static_cast<char*>(kmb_ALC_alloc(computation.heap, hex_digits_per_word * chunk, 16));
    km_u64* buffer = static_cast<km_u64*>(kmb_ALC_alloc(computation.heap, word_bytes * chunk, 16));
    // The digit hash is 0 for now; each completed writing pass fills it in.
    kxr_DigitFileContent content{16, first, total, 0};
    const auto write_digits = [&](int) {
        // A repeated pass starts from nothing: counts, hash, writer and position are all set anew,
        // or digits of the failed pass would count twice.
        std::fill(std::begin(files.hex_counts), std::end(files.hex_counts), 0);
        kxr_DigitHash hash(16);
        std::unique_ptr<DigitIO::DigitWriter> writer = kxr_open_digit_writer(computation, files, 16, first);
        std::int64_t position = 0;
        for (km_u64 left = total; left != 0;) {
            const km_u64 n = std::min(hex_digits_per_word * chunk, left);
            // Rounds up to whole words. For 40 digits left, w is 3: the words at -3 to -1 unpack
            // to 48 digits, and only the first 40 are counted and written. Only the last chunk can
            // end inside a word.
            const km_u64 w = (n + hex_digits_per_word - 1) / hex_digits_per_word;
            position -= static_cast<std::int64_t>(w);
            x.read_words(buffer, position, w);
            kxr_hash_hex_words(hash, buffer, w, n);
            kmh_CVN_u64_to_raw_hex(digits, buffer, w);
            for (km_u64 i = 0; i < n; i++) files.hex_counts[static_cast<unsigned char>(digits[i])]++;
            writer->write(digits, n);
            left -= n;
        }
        writer->finish();
        content.digit_hash = hash.value();
    };
    const kxr_HeldDigitFiles::Mark mark = files.held.mark();
    kxr_write_digits_reattempting(files, write_digits);
    const std::vector<std::wstring> differing = kxr_check_digit_files(
        computation, files, mark, content, [&] { kxr_write_digits_reattempting(files, write_digits); });
    if (!differing.empty()) kxr_refuse_digit_files(computation, files, differing);
    // The buffers must outlive the check, because its callback may run the writing pass again.
    kmb_ALC_free(buffer);
    kmb_ALC_free(digits);
    kxr_name_digit_files(files);
    kmb_CON_print_u64_commas(computation.hex, 0);
    kmb_CON_print("  digits written\n\n");
}

void kxr_output_decimal_S(kxr_Computation& computation, kxr_DigitFiles& files, const kof_cdi_GFP& x) {
    computation.sample_clock();
    kmb_CON_print("Base Converting:\n");
    kxr_EventLog::log(&computation.event_log, "Base Converting");
    const km_u64 dec = computation.dec;
    // The division drops a partial word, which the extra words make up for. They also leave digits
    // beyond dec, and keep N large enough for the read of the top words below, even when dec is
    // less than one word.
    const km_u64 N = dec / kxr_decimal_digits_per_word + kxr_decimal_extra_words;
    if (x.mag() > 1) kmb_ERR_fatal("Number is out of range.");
    const km_u64 integer = x.mag() == 1 ? x.word_at(0) : 0;
    // The view leaves out the integer word, which goes separately into the first digits and the
    // final hash.
    const kof_cdi_GFP fraction = kxr_CBR_fraction_view(x);

    km_SFP_sf* radix_file = computation.swap.files->create_file(word_bytes * N, radix_file_name);
    // The conversion restarts the clock and leaves its own time on the
    // screen, as in RAM mode.
    computation.stopwatch.start();
    {
        // One block serves all attempts and is freed at the end of this scope, before the digit
        // buffers need the heap.
        Budget budget(computation);
        for (int attempt = 1;; attempt++) {
            // The words fill the file up to its end, the most significant last. Any nonzero result
            // counts as a failure, and note_failure returns only if another attempt is due.
            const int result =
                kxr_CBR_convert_S(budget.context, kxr_decimal_radix, radix_file, word_bytes * N, N, nullptr, fraction);
            if (result == 0) break;
            note_failure(computation, files, attempt, result == kxr_CBR_does_not_fit,
                         "Radix Conversion Failed - Reattempting...",
                         "Radix Conversion Failed: the conversion fails on every attempt.");
        }
    }
    computation.stopwatch.stop();

    kmb_CON_print("\nWriting Decimal Digits:   ");
    kxr_EventLog::log(&computation.event_log, "Writing Decimal Digits");
    km_u64 top[kxr_decimal_extra_words];
    kof_read_bytes(radix_file, word_bytes * (N - kxr_decimal_extra_words), word_bytes * kxr_decimal_extra_words, top);
    const std::string first = kmh_CVN_first_digits_dec(dec, top + kxr_decimal_extra_words, integer);

    const km_u64 last_from = kxr_last_digits_from(dec);
    files.last_digits_position = last_from;
    const std::string last = read_raw_digits(radix_file, N, last_from, dec - last_from);
    for (km_u64 i = 0; i < last.size(); i++) files.last_digits[i] = static_cast<char>('0' + last[i]);
    // The array needs room for dec - last_from digits and this terminator.
    files.last_digits[last.size()] = '\0';

    // Written again after a read-back that differs, from the radix words,
    // which stay until the files are checked.
    const auto write_digits = [&] {
        // Sized and allocated on every call, since the check may call this again later with a
        // different amount of heap free. Freeing the buffers at the end leaves the heap to the
        // next Budget.
        const km_u64 chunk = chunk_words(computation, decimal_chunk_bytes);
        char* raw = static_cast<char*>(kmb_ALC_alloc(computation.heap, kxr_decimal_digits_per_word * chunk, 16));
        km_u64* words = static_cast<km_u64*>(kmb_ALC_alloc(computation.heap, word_bytes * chunk, 16));
        kxr_write_digits_reattempting(files, [&](int) {
            std::fill(std::begin(files.dec_counts), std::end(files.dec_counts), 0);
            std::unique_ptr<DigitIO::DigitWriter> writer = kxr_open_digit_writer(computation, files, 10, first);
            // Starts just past the top word and moves down. The passes read only as many words as
            // dec digits need, rounded up, so position cannot fall below 0.
            km_u64 position = N;
            for (km_u64 left = dec; left != 0;) {
                const km_u64 n = std::min(kxr_decimal_digits_per_word * chunk, left);
                const km_u64 w = (n + kxr_decimal_digits_per_word - 1) / kxr_decimal_digits_per_word;
                position -= w;
                kof_read_bytes(radix_file, word_bytes * position, word_bytes * w, words);
                kmh_CVN_u64_to_raw_dec(raw, words, w);
                for (km_u64 i = 0; i < n; i++) files.dec_counts[static_cast<unsigned char>(raw[i])]++;
                writer->write(raw, n);
                left -= n;
            }
            writer->finish();
        });
        kmb_ALC_free(words);
        kmb_ALC_free(raw);
    };
    const kxr_HeldDigitFiles::Mark mark = files.held.mark();
    write_digits();
    kmb_CON_print_u64_commas(dec, 0);
    kmb_CON_print("  digits written\n\n");

    kmb_CON_print("Verifying Base Conversion...\n");
    kxr_EventLog::log(&computation.event_log, "Verifying Base Conversion");
    km_u64 word_hash = 0;
    {
        Budget budget(computation);
        StatusLabels labels(computation.status);
        labels.push("Hashing Decimal...  ", 'W', kmb_StatusLine::draw_now);
        word_hash = kof_hash_digits(kxr_decimal_radix, radix_file, 0, N, 0, budget.context.buffer,
                                    budget.context.bytes / word_bytes, computation.status);
    }
    // The word hash covers all raw_count digits, but the files hold only the first dec. The hash
    // of the tail accounts for the difference: for 14159 with three digits written, 14159 and the
    // tail 59 determine 141.
    const km_u64 raw_count = kxr_decimal_digits_per_word * N;
    const km_u64 extra_hash = hash_digits(read_raw_digits(radix_file, N, dec, raw_count - dec));
    const kxr_DigitFileContent content{10, first, dec,
                                       kxr_decimal_binary_hash(word_hash, extra_hash, raw_count, dec, 0)};
    const std::vector<std::wstring> differing = kxr_check_digit_files(computation, files, mark, content, write_digits);
    // The radix words go in either case, as after a failed conversion check.
    km_SFP_sf_discard(radix_file);
    if (!differing.empty()) kxr_refuse_digit_files(computation, files, differing);

    // The same hash with the integer part included; the content check above passed 0 because it
    // concerns the fraction's digits alone.
    files.binary_hash = kxr_decimal_binary_hash(word_hash, extra_hash, raw_count, dec, integer);

    km_u64 check = 0;
    {
        Budget budget(computation);
        for (int attempt = 1;; attempt++) {
            // Computes R^N afresh, multiplies it by the fraction and hashes the floor of the
            // product. N must be the count used for the conversion and for word_hash, or the two
            // hashes would describe different numbers. It needs no radix file, so that file can
            // already be gone.
            const int result = kxr_CBR_verify_S(budget.context, kxr_decimal_radix, N, fraction, &check);
            if (result == 0) break;
            note_failure(computation, files, attempt, result == kxr_CBR_verify_does_not_fit,
                         "Verification Failed - Reattempting...",
                         "Verification Failed: the verification fails on every attempt.");
        }
    }
    kxr_judge_decimal_digits(files, word_hash, check);
}
