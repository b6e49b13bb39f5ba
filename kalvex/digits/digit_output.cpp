/*
 * Writes the digits of a result to files, reads them back and gives them their names only once
 * they agree with the digits computed. The hexadecimal output unpacks the fraction words to raw
 * digits, hashes the words and passes the digits to a text or compressed writer. The held files
 * are the shared state: a mark taken before writing tells which of them belong to this output, so
 * a failed write or a differing file discards those and leaves earlier ones alone. Files that
 * still differ after the second writing end the run.
 */
#include "kalvex/digits/digit_output.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "kalvex/checkpoint/checkpoint.h"
#include "kalvex/digits/digit_kernels.h"
#include "kalvex/digits/text_writer.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/text.h"

namespace {

// Kept back from the heap's free space when the compressed writer takes the
// rest: room for the block's guard words and its table entry.
constexpr km_u64 writer_buffer_reserve = 80;
constexpr km_u64 hex_digits_per_word = 16;

// Handed to the compressed writer together with its buffer, as the function that gives the block
// back to the heap.
void release_to_heap(std::uint64_t* buffer) {
    kmb_ALC_free_if(buffer);
}

// Free bytes between the highest block and the allocation table.
km_u64 heap_free_bytes(const kmb_Heap* heap) {
    // The subtraction is unsigned, so a table at or below the highest block must give 0 here and
    // not a huge size.
    if (heap == nullptr || heap->table_bottom <= heap->usage_end) return 0;
    return heap->table_bottom - heap->usage_end;
}

}  // namespace

// The name carries no extension; the text branch of kxr_open_digit_writer adds its own.
std::wstring kxr_digit_file_name(const kxr_Computation& computation, int radix) {
    const char* separator = radix == 10 ? " - Dec - " : " - Hex - ";
    return kmb_STR_a_to_w_direct(computation.name_short + separator + computation.algorithm_short);
}

std::unique_ptr<DigitIO::DigitWriter> kxr_open_digit_writer(kxr_Computation& computation, kxr_DigitFiles& files,
                                                            int radix, const std::string& first_digits) {
    if (radix != 10 && radix != 16) kmb_ERR_fatal("Invalid Base");
    const std::wstring name = kxr_digit_file_name(computation, radix);
    std::wstring folder = files.path;
    // An empty path stays empty, since a slash added to it would point at the root instead of the
    // current directory.
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'/';
    // 0 digits per file selects plain text, a negative number one compressed file, and a positive
    // number compressed files of that many digits.
    if (files.digits_per_file != 0) {
        // With 1000 bytes free, 920 remain after the reserve and 912 after rounding down. The
        // writer takes all of this space, so whatever else the output needs from the heap has to
        // be allocated before the writer is opened.
        const km_u64 free_bytes = heap_free_bytes(computation.heap);
        // The writer refuses a buffer below its minimum; whole 16-byte units.
        const km_u64 bytes =
            free_bytes > writer_buffer_reserve ? (free_bytes - writer_buffer_reserve) & ~km_u64{15} : 0;
        std::uint64_t* buffer = nullptr;
        if (bytes != 0) buffer = static_cast<std::uint64_t*>(kmb_ALC_alloc(computation.heap, bytes, 16));
        const std::uint64_t per_file = files.digits_per_file < 0 ? DigitIO::kxd_single_file
                                                                  : static_cast<std::uint64_t>(files.digits_per_file);
        return std::make_unique<DigitIO::KXDWriter>(folder, name, first_digits, per_file, 0, radix, bytes, buffer,
                                                    release_to_heap, &files.held);
    }
    return std::make_unique<DigitIO::TextWriter>(folder + name + L".txt", first_digits, true, radix, &files.held);
}

// Repeats the attempt until it returns without a WriteFailure; there is no limit on the number,
// but each failure waits at a prompt first. Other exceptions pass through with the held files
// untouched.
void kxr_write_reattempting(kxr_HeldDigitFiles& held, const std::function<void(int attempt)>& attempt) {
    for (int attempts = 0;; attempts++) {
        const kxr_HeldDigitFiles::Mark mark = held.mark();
        try {
            attempt(attempts);
            return;
        } catch (const DigitIO::WriteFailure& failure) {
            // Files the failed attempt had already completed go too, because the next attempt
            // starts again from the first digit.
            held.discard_from(mark);
            failure.print();
            kmb_CON_red(true);
            kmb_CON_print("Re-attempting...\n");
            kmb_CON_white();
            kmb_CON_prompt_number(kmb_CON_press_enter, 0, std::numeric_limits<std::uint64_t>::max());
            kmb_CON_print("\n");
        }
    }
}

void kxr_write_digits_reattempting(kxr_DigitFiles& files, const std::function<void(int attempt)>& attempt) {
    kxr_write_reattempting(files.held, attempt);
}

// Returns an empty list once the files agree, else the names that differ at the last reading.
// Those files are still held then, and the caller has to deal with them.
std::vector<std::wstring> kxr_read_back(kxr_EventLog* log, kxr_HeldDigitFiles& held, kxr_HeldDigitFiles::Mark mark,
                                        const kxr_ReadBackTexts& texts,
                                        const std::function<std::vector<std::wstring>()>& differing,
                                        const std::function<void()>& write_again) {
    for (int reading = 1;; reading++) {
        const std::vector<std::wstring> changed = differing();
        // With two writings allowed, a difference at reading 1 leads to a rewrite, and reading 2
        // is returned whatever it finds.
        if (changed.empty() || reading == kxr_file_writings) return changed;
        // Everything from the mark is discarded, including files that agreed, since the rewrite
        // produces the whole output again.
        held.discard_from(mark);
        for (const std::wstring& file : changed) {
            kmb_CON_print("\n");
            kmb_CON_warning(texts.differs);
            kmb_CON_wprint(file.c_str());
            kmb_CON_print("\nIt was deleted and is written again.\n\n");
            if (texts.logged != nullptr) kxr_EventLog::log(log, texts.logged);
        }
        write_again();
    }
}

void kxr_say_still_differs(const kxr_ReadBackTexts& texts, const std::vector<std::wstring>& differing) {
    for (const std::wstring& file : differing) {
        kmb_CON_print("\n\n");
        kmb_CON_red(true);
        kmb_CON_print(texts.still_differs);
        kmb_CON_wprint(file.c_str());
        kmb_CON_print("\n");
        kmb_CON_white();
    }
}

std::vector<std::wstring> kxr_check_digit_files(kxr_Computation& computation, kxr_DigitFiles& files,
                                                kxr_HeldDigitFiles::Mark mark, const kxr_DigitFileContent& content,
                                                const std::function<void()>& write_again) {
    // The check answers with the folder when no file is there, so an empty path needs a text that
    // can be shown.
    const std::wstring folder = files.path.empty() ? std::wstring(L"./") : files.path;
    return kxr_read_back(
        &computation.event_log, files.held, mark, kxr_digit_file_texts,
        [&] { return kxr_differing_digit_files(files.held, mark, files.digits_per_file, folder, content); },
        write_again);
}

void kxr_refuse_digit_files(kxr_Computation& computation, kxr_DigitFiles& files,
                            const std::vector<std::wstring>& differing) {
    kxr_EventLog::log(&computation.event_log, "Digit File Mismatch");
    kxr_say_still_differs(kxr_digit_file_texts, differing);
    // A swap-mode run saved its result before the output: the stop leaves
    // it, and the next start writes the files from it again.
    kxr_stop_digit_output(files, kxr_digit_file_texts.stop,
                          computation.saved != nullptr ? computation.saved->saved_result_note() : std::wstring());
}

void kxr_stop_digit_output(kxr_DigitFiles& files, const char* message, const std::wstring& after) {
    // Read before discard_all, because the message speaks of what was held up to this point.
    const bool deleted = !files.held.files.empty();
    files.held.discard_all();
    const std::wstring kept = files.held.kept_note();
    // The note is a named object so that it still exists while kmb_ERR_fatal runs; a temporary
    // would be gone by then.
    const kmb_ERR_FatalNote note((deleted ? L"The digit files written by this output were deleted.\n" + kept : kept) +
                                 (after.empty() ? L"" : L"\n\n" + after));
    kmb_ERR_fatal(message);
}

void kxr_name_digit_files(kxr_DigitFiles& files) {
    if (!files.caller_names) files.held.name_all();
}

// Walks from the last word down, as the most significant word comes last. For 20 digits it takes
// one whole word, then shifts the next right by 48 bits to keep its top 4 digits. At least one
// digit is taken each time, so the shift stays at 60 or less.
void kxr_hash_hex_words(kxr_DigitHash& hash, const km_u64* words, km_u64 count, km_u64 digits) {
    for (km_u64 i = count; i != 0 && digits != 0; i--) {
        const km_u64 taken = std::min(digits, hex_digits_per_word);
        const km_u64 word = words[i - 1];
        hash.add_group(taken == hex_digits_per_word ? word : word >> (4 * (hex_digits_per_word - taken)), taken);
        digits -= taken;
    }
}

void kxr_output_hex_B(kxr_Computation& computation, kxr_DigitFiles& files, const kob_cdi_GFP& x) {
    if (computation.hex == 0) return;
    kmb_CON_print("Writing Hexadecimal Digits:   ");
    kxr_EventLog::log(&computation.event_log, "Writing hexadecimal Digits");
    // The first-digits text has room for an integer part of one word only.
    if (x.mag() > 1) kmb_ERR_fatal("Number is out of range.");
    const km_u64 integer = x.mag() == 1 ? x.word_at(0) : 0;
    // Positions -4 .. -1 in number order (zero outside the stored words).
    km_u64 top[4];
    x.read_words(top, -4, 4);
    const std::string first = kmh_CVN_first_digits_hex(computation.hex, top + 4, integer);
    // An exponent of -3 means three fraction words, hence 48 digits; at 0 or above there is no
    // fraction and both buffers stay null.
    const km_u64 words = x.exp < 0 ? static_cast<km_u64>(-x.exp) : 0;
    char* digits = nullptr;
    km_u64* fraction = nullptr;
    if (words != 0) {
        // The fraction stays while the digits are written: a text writer turns
        // them into characters, and a re-attempt unpacks them again.
        fraction = static_cast<km_u64*>(kmb_ALC_alloc(computation.heap, 8 * words, 16));
        x.read_words(fraction, x.exp, words);
        digits = static_cast<char*>(kmb_ALC_alloc(computation.heap, hex_digits_per_word * words, 16));
        kmh_CVN_u64_to_raw_hex(digits, fraction, words);
    }
    const km_u64 count = std::min(computation.hex, hex_digits_per_word * words);
    // Counted here, outside write_digits, so that a repeated attempt does not count twice, and
    // while the buffer still holds digit values from 0 to 15 that can serve as indexes.
    for (km_u64 i = 0; i < count; i++) files.hex_counts[static_cast<unsigned char>(digits[i])]++;
    kxr_DigitFileContent content{16, first, count, 0};
    {
        kxr_DigitHash hash(16);
        // The hash comes from the fraction words and not from the unpacked digits, so the
        // read-back covers the unpacking as well.
        kxr_hash_hex_words(hash, fraction, words, count);
        content.digit_hash = hash.value();
    }
    // Kept across both calls of kxr_write_digits_reattempting. The attempt number starts at 0
    // again for the rewrite after a read-back, so it cannot tell whether a writer has already
    // changed the buffer.
    bool digits_written = false;
    const auto write_digits = [&](int) {
        if (digits_written && words != 0) kmh_CVN_u64_to_raw_hex(digits, fraction, words);
        digits_written = true;
        std::unique_ptr<DigitIO::DigitWriter> writer = kxr_open_digit_writer(computation, files, 16, first);
        if (count != 0) writer->write(digits, count);
        // Part of the attempt, so that a WriteFailure raised while finishing is also met with
        // another try.
        writer->finish();
    };
    const kxr_HeldDigitFiles::Mark mark = files.held.mark();
    kxr_write_digits_reattempting(files, write_digits);
    const std::vector<std::wstring> differing = kxr_check_digit_files(
        computation, files, mark, content, [&] { kxr_write_digits_reattempting(files, write_digits); });
    if (!differing.empty()) kxr_refuse_digit_files(computation, files, differing);
    kmb_ALC_free_if(digits);
    kmb_ALC_free_if(fraction);
    kxr_name_digit_files(files);
    kmb_CON_print_u64_commas(computation.hex, 0);
    kmb_CON_print("  digits written\n\n");
}
