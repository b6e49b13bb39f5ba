// Digit files of a computation: which writer, which file names, and the
// hexadecimal output of a result in RAM (one word is 16 digits, so nothing is
// converted). The decimal output (decimal_output.h) opens its writer here too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kalvex/bignum/big_float.h"
#include "kalvex/constants/computation.h"
#include "kalvex/digits/compressed_writer.h"
#include "kalvex/digits/digit_file_check.h"

// kxr_DigitFiles (output settings, digit statistics, hash) is part of the
// running computation (kalvex/constants/computation.h).

// The writer of the computation's digit files of radix 10 or 16; any other
// radix is a fatal stop. A compressed writer takes the heap's remaining space
// for its buffer, so the caller allocates every other buffer first. The files
// it completes are held in files.held: the output names them once its checks
// pass.
std::unique_ptr<DigitIO::DigitWriter> kxr_open_digit_writer(kxr_Computation& computation, kxr_DigitFiles& files,
                                                            int radix, const std::string& first_digits);

// The file name without folder or extension: short name, " - Dec - " or
// " - Hex - ", algorithm short name.
std::wstring kxr_digit_file_name(const kxr_Computation& computation, int radix);

// Every file of a result (the digit files, the validation file) is written
// the same way: under its unfinished name (DigitIO::UnfinishedFile) and held,
// a failed write re-attempted after ENTER (kxr_write_reattempting); then read
// back from the disk before anything names it, written once more when it
// differs (kxr_read_back), and the run stopped when it differs again. What
// is said on the way is the kind of file's own.
struct kxr_ReadBackTexts {
    // Warned, followed by the file's name and that it is written again.
    const char* differs;
    // The event log's line for a file written again; null: none.
    const char* logged;
    // Before the name of a file that differed again, ahead of the stop.
    const char* still_differs;
    // The message of that stop.
    const char* stop;
};

inline constexpr kxr_ReadBackTexts kxr_digit_file_texts{
    "A digit file read back from the disk does not hold the digits computed:\n",
    "Digit File Mismatch - Rewriting...",
    "Written again, this digit file still does not hold the digits computed\n"
    "when it is read back from the disk:\n",
    "Digit File Mismatch: the disk does not keep the digits written to it."};

// Runs attempt (open the files, write them, finish them into held) until it
// succeeds. A write that fails (a full disk) has deleted its file; the files
// this attempt completed are deleted too, the failure is shown, and after
// ENTER the whole attempt runs again: what is written is still in hand, which
// a run that stopped would lose.
void kxr_write_reattempting(kxr_HeldDigitFiles& held, const std::function<void(int attempt)>& attempt);
// kxr_write_reattempting of the output's held files.
void kxr_write_digits_reattempting(kxr_DigitFiles& files, const std::function<void(int attempt)>& attempt);

// Reads the files held since mark back through differing, which answers the
// names of those that do not hold what was written (none when all do). Each
// that differs is said (texts.differs, its name) and logged in log when
// given; the files from mark on are deleted and written once more by
// write_again, then read back again. Empty when they hold what was written;
// else the files that differed again, for the caller to stop on
// (kxr_say_still_differs, then texts.stop) once it has let go of what the
// rewrite needed.
std::vector<std::wstring> kxr_read_back(kxr_EventLog* log, kxr_HeldDigitFiles& held, kxr_HeldDigitFiles::Mark mark,
                                        const kxr_ReadBackTexts& texts,
                                        const std::function<std::vector<std::wstring>()>& differing,
                                        const std::function<void()>& write_again);

// texts.still_differs and the file's name, in red, for each file: said
// before the stop.
void kxr_say_still_differs(const kxr_ReadBackTexts& texts, const std::vector<std::wstring>& differing);

// Reads the files written since mark back from the disk (digit_file_check.h)
// before anything names them. Files that differ are said, all of the
// output's deleted and written once more by write_again (which writes them as
// the first time did), then read back again. Empty when they hold the
// content; else the files that differed again, for the caller to stop with
// kxr_refuse_digit_files once it has let go of what the rewrite needed.
std::vector<std::wstring> kxr_check_digit_files(kxr_Computation& computation, kxr_DigitFiles& files,
                                                kxr_HeldDigitFiles::Mark mark, const kxr_DigitFileContent& content,
                                                const std::function<void()>& write_again);

// The stop for files that differed twice, as for a failed conversion check:
// the files named, this output's files deleted, the earlier ones that stay
// named.
[[noreturn]] void kxr_refuse_digit_files(kxr_Computation& computation, kxr_DigitFiles& files,
                                         const std::vector<std::wstring>& differing);

// For a stop of a digit output: the held files (unchecked or refused) are
// deleted; the note of the stop says which files named before stay, then
// after, when given.
[[noreturn]] void kxr_stop_digit_output(kxr_DigitFiles& files, const char* message,
                                        const std::wstring& after = {});

// Names the held files unless the caller names them (files.caller_names).
void kxr_name_digit_files(kxr_DigitFiles& files);

// The first digits hexadecimal digits of count words (least significant
// first, the digits from the top word down) into hash.
void kxr_hash_hex_words(kxr_DigitHash& hash, const km_u64* words, km_u64 count, km_u64 digits);

// Hexadecimal digits of a result below 2^64; nothing when computation.hex is 0.
void kxr_output_hex_B(kxr_Computation& computation, kxr_DigitFiles& files, const kob_cdi_GFP& x);
