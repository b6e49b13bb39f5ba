#include "kalvex/runtime/front/validation_file.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "kalvex/checkpoint/swap_settings.h"
#include "kalvex/digits/digit_output.h"
#include "kalvex/digits/unfinished_file.h"
#include "kalvex/runtime/base/build_level.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/files.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/text.h"
#include "kalvex/runtime/front/compute_driver.h"
#include "kalvex/runtime/front/information_screens.h"
#include "kalvex/swap/raid_descriptor.h"

namespace {

constexpr std::uint64_t low60 = (std::uint64_t{1} << 60) - 1;
constexpr std::uint64_t top4 = ~low60;
constexpr char16_t byte_order_mark = 0xFEFF;
// The mark read as little-endian from a big-endian file.
constexpr char16_t swapped_byte_order_mark = 0xFFFE;
// The text after the mark begins with the version line, whose characters
// lie in this range: a first unit in it is that text with its mark gone.
constexpr char16_t highest_text_unit = 0x7F;
// A user name this long is not one.
constexpr std::size_t longest_user_name = 1000;
// The timer check: allowed gap between wall clock and tick counter, and the
// least ratio of the two over runs long enough for the ratio to matter.
constexpr double timer_tolerance_seconds = 0.1;
constexpr double timer_least_ratio = 0.99;
constexpr double timer_short_run_seconds = 16;
constexpr std::size_t checksum_characters = 64;
constexpr std::size_t version_capacity = 1000;
constexpr std::size_t path_capacity = 1020;

const wchar_t* const crlf = L"\r\n";

std::wstring widen(const std::string& text) {
    return kmb_STR_a_to_w_direct(text);
}

std::wstring commas(std::uint64_t value) {
    return widen(kmb_STR_commas_u64(value));
}

std::wstring plain(std::uint64_t value) {
    return std::to_wstring(value);
}

std::wstring fixed3(double value) {
    return kmb_STR_fixed3_w(value);
}

// The "Username.txt" matcher: a line feed arms it; while armed, the next
// character of the label advances the match; the stop characters disarm it.
// The match count is never reset. Returns the index after the label's last
// character, or the length when the label is not found.
std::size_t find_label(const std::u16string& units, std::size_t from, const char* label, bool armed,
                       const char* stops) {
    std::size_t matched = 0;
    const std::size_t length = std::char_traits<char>::length(label);
    for (std::size_t i = from; i < units.size(); i++) {
        const char16_t c = units[i];
        if (c == u'\n') {
            armed = true;
        } else if (c < 128 && std::char_traits<char>::find(stops, std::char_traits<char>::length(stops),
                                                           static_cast<char>(c)) != nullptr) {
            armed = false;
        } else if (armed && c == static_cast<char16_t>(label[matched])) {
            if (++matched == length) return i + 1;
        }
    }
    return units.size();
}

std::u16string read_units(const wchar_t* path, bool& found) {
    kmb_File file;
    std::u16string units;
    found = kmb_FIL_try_open(nullptr, file, path) == 0;
    if (!found) return units;
    unsigned char pair[2];
    while (kmb_FIL_read(file, pair, 2) == 2) units.push_back(static_cast<char16_t>(pair[0] | pair[1] << 8));
    kmb_FIL_close(&file);
    return units;
}

// A unit outside ASCII is no digit of a checksum, whatever its low byte.
char checksum_character(char16_t unit) {
    return unit < 128 ? static_cast<char>(unit) : '?';
}

std::uint32_t single_pattern(double seconds) {
    return std::bit_cast<std::uint32_t>(static_cast<float>(seconds));
}

void append_last_digits(std::wstring& text, const char* digits, std::uint64_t dec) {
    const std::uint64_t first = dec >= 100 ? 50 * ((dec - 51) / 50) : 0;
    std::uint64_t in_line = 0;
    for (std::uint64_t i = first + 1; i <= dec; i++) {
        text += static_cast<wchar_t>(digits[i - first - 1]);
        in_line++;
        if (in_line % 10 == 0) text += L' ';
        if (in_line == 50) {
            text += L" :  " + commas(i) + crlf;
            in_line = 0;
        }
    }
    if (in_line != 0) text += crlf;
}

}  // namespace

void kxr_seal_digest(const std::u16string& units, std::uint64_t digest[4]) {
    std::uint32_t state[8];
    kmb_SHA256(units.data(), 16 * units.size(), state);
    for (int i = 0; i < 4; i++) {
        digest[i] = static_cast<std::uint64_t>(state[2 * i]) | static_cast<std::uint64_t>(state[2 * i + 1]) << 32;
    }
}

std::string kxr_seal(const std::uint64_t digest[4], std::uint64_t salt1, std::uint64_t salt2,
                     std::uint32_t computation_seconds, std::uint32_t total_seconds) {
    const std::uint64_t x = digest[0] ^ digest[3] ^ computation_seconds;
    const std::uint64_t y = digest[1] ^ digest[2] ^ total_seconds;
    const std::uint64_t s1 = salt1 & low60;
    const std::uint64_t s2 = salt2 & low60;
    const std::uint64_t p1 = s1 | (x & top4);
    const std::uint64_t p2 = s2 | (y & top4);
    const auto inverse_power = [](std::uint64_t s) {
        return kmb_HSH_pow(kxr_seal_base, static_cast<std::int64_t>(kxr_seal_modulus - 1 - s));
    };
    const std::uint64_t j = kmb_HSH_mulmod(x & low60, inverse_power(s1));
    const std::uint64_t i = kmb_HSH_mulmod(y & low60, inverse_power(s2));
    char text[checksum_characters + 1];
    std::snprintf(text, sizeof text, "%016llx%016llx%016llx%016llx", static_cast<unsigned long long>(~p1),
                  static_cast<unsigned long long>(j), static_cast<unsigned long long>(~p2),
                  static_cast<unsigned long long>(i));
    return text;
}

bool kxr_unseal(const std::string& checksum, const std::uint64_t digest[4], float& computation_seconds,
                float& total_seconds) {
    // Only what the seal writes can open it: 64 lower-case hexadecimal
    // digits. Anything else (upper case, a cut or lengthened checksum) is
    // another checksum, not another spelling of this one.
    if (checksum.size() != checksum_characters || checksum.find_first_not_of("0123456789abcdef") != std::string::npos) {
        return false;
    }
    std::uint64_t words[4] = {};
    for (std::size_t k = 0; k < checksum_characters; k++) {
        const char c = checksum[k];
        const std::uint64_t digit = c <= '9' ? static_cast<std::uint64_t>(c - '0') : static_cast<std::uint64_t>(c - 'a' + 10);
        words[k / 16] = (words[k / 16] << 4) + digit;
    }
    // Each half gives back the 64-bit word it sealed: the residue times G^S
    // is the low 60 bits, the salt word's top 4 bits the rest. The writer's
    // residue is below the modulus and its 60 bits below 2^60; a checksum
    // that breaks either was not written by it.
    const auto open = [](std::uint64_t salt_word, std::uint64_t residue, std::uint64_t& sealed) {
        if (residue >= kxr_seal_modulus) return false;
        const std::uint64_t p = ~salt_word;
        const std::uint64_t low =
            kmb_HSH_mulmod(residue, kmb_HSH_pow(kxr_seal_base, static_cast<std::int64_t>(p & low60)));
        if (low > low60) return false;
        sealed = low | (p & top4);
        return true;
    };
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    if (!open(words[0], words[1], x) || !open(words[2], words[3], y)) return false;
    const std::uint64_t c = x ^ digest[0] ^ digest[3];
    const std::uint64_t t = y ^ digest[1] ^ digest[2];
    // Both times were sealed as 32-bit patterns in 64-bit words: the upper
    // halves must come back zero, each time's own, or the time shown would be
    // one the seal does not hold.
    if ((c >> 32) != 0 || (t >> 32) != 0) return false;
    computation_seconds = std::bit_cast<float>(static_cast<std::uint32_t>(c));
    total_seconds = std::bit_cast<float>(static_cast<std::uint32_t>(t));
    return true;
}

std::wstring kxr_ValidationFile::user_name(const std::u16string& units) {
    const std::wstring invalid = L"Invalid Username";
    std::size_t i = find_label(units, 0, "Username", false, ":#");
    if (i >= units.size()) return invalid;
    while (i < units.size() && (units[i] == u':' || units[i] == u' ')) i++;
    if (i >= units.size()) return invalid;
    // A line end right after the label leaves no name: recorded as invalid.
    if (units[i] == u'\r' || units[i] == u'\n') return invalid;
    std::wstring name(1, static_cast<wchar_t>(units[i++]));
    for (; i < units.size() && units[i] != u'\r' && units[i] != u'\n'; i++) {
        if (units[i] < 32 || units[i] == 127) return invalid;
        name += static_cast<wchar_t>(units[i]);
        if (name.size() > longest_user_name) return invalid;
    }
    return name;
}

int kxr_ValidationFile::timer_check(const std::vector<kxr_ClockSample>& samples, const kxr_Computation& computation) {
    if (samples.size() < 2) return 0;
    const double rate = static_cast<double>(computation.cpu_frequency) + 1;
    double largest_gap = 0;
    double largest_ratio = 0;
    for (std::size_t i = 1; i < samples.size(); i++) {
        std::int64_t seconds = samples[i].seconds - samples[0].seconds;
        std::int64_t micro = samples[i].microseconds - samples[0].microseconds;
        if (micro < 0) {
            seconds -= 1;
            micro += 1'000'000;
        }
        const double wall = static_cast<double>(seconds) + static_cast<double>(micro) * 0.000001;
        const double ticks = static_cast<double>(samples[i].ticks - samples[0].ticks) / rate;
        const double lo = wall < ticks ? wall : ticks;
        const double hi = wall < ticks ? ticks : wall;
        if (lo == 0) return -1;
        if (hi - lo > largest_gap) largest_gap = hi - lo;
        if (lo / hi > largest_ratio) largest_ratio = lo / hi;
    }
    if (computation.total_time < timer_short_run_seconds) return largest_gap > timer_tolerance_seconds ? 1 : 0;
    return largest_gap > timer_tolerance_seconds && largest_ratio < timer_least_ratio ? 1 : 0;
}

void kxr_ValidationFile::append_checksum(std::wstring& text, const kxr_Computation& computation) {
    std::uint64_t digest[4];
    kxr_seal_digest(kmb_STR_w_to_u16(text), digest);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    std::uint64_t salts[2] = {};
    for (int s = 0; s < 2; s++) {
        for (int k = 0; k < 8; k++) salts[s] |= static_cast<std::uint64_t>(std::rand() & 0xFF) << (8 * k);
    }
    const std::string checksum =
        kxr_seal(digest, salts[0], salts[1], single_pattern(computation.stopwatch.m_bench_wall_time),
                 single_pattern(computation.total_time));
    text += L"\r\n\r\nChecksum:   " + widen(checksum) + crlf;
}

void kxr_ValidationFile::build(const kxr_Computation& computation, bool uninterrupted) {
    name_short = computation.name_short;
    dec = computation.dec;
    std::wstring t(1, static_cast<wchar_t>(byte_order_mark));
    const auto line = [&t](const std::wstring& content) { t += content + crlf; };
    line(L"Validation Version:    " + widen(kxr_validation_version));
    line(L"");
    line(L"Program:               kalvex - a multi-threaded computer of mathematical constants");
    line(L"                       Written by the kalvex developers");
    line(L"");
    line(L"");
    bool found = false;
    const std::u16string user = read_units(L"Username.txt", found);
    line(L"User:                  " + (found ? user_name(user) : std::wstring(L"\"Username.txt\" Not found.")));
    line(L"");
    line(L"");
    const std::wstring undetected = L"Unable to Detect";
    line(L"Processor(s):          " + (computation.cpu_name[0] == '\0' ? undetected : widen(computation.cpu_name)));
    line(L"Logical Cores:         " + (computation.logical_cores == 0 ? undetected : commas(computation.logical_cores)));
    line(L"Physical Memory:       " +
         (computation.physical_memory == 0 ? undetected
                                           : commas(computation.physical_memory) + L" bytes  ( " +
                                                 kmb_STR_bytes_w(computation.physical_memory, -1) + L" )"));
    line(L"CPU Frequency:         " +
         (computation.cpu_frequency == 0 ? undetected : commas(computation.cpu_frequency) + L" Hz"));
    line(L"");
    line(L"Program Version:       " + widen(kxr_program_version) + L" (" + widen(kxr_build_level().build_label) +
         L")");
    line(L"Constant:              " + widen(computation.name));
    line(L"Algorithm:             " + widen(computation.algorithm_name));
    line(L"Decimal Digits:        " + commas(computation.dec));
    line(L"Hexadecimal Digits:    " + (computation.hex == 0 ? std::wstring(L"Disabled") : commas(computation.hex)));
    line(L"Threading Mode:        " + commas(computation.threads) + L" threads");
    line(L"Computation Mode:      " + std::wstring(computation.mode == 0 ? L"Ram Only" : L"Swap Mode"));
    line(L"Working Memory:        " + commas(computation.memory_bytes) + L" bytes  ( " +
         kmb_STR_bytes_w(computation.memory_bytes, 0) + L" )");
    // No swap files in a RAM computation: no logical disk use. In swap mode,
    // the highest the swap files reached (a resumed run's saved peak
    // included).
    const std::uint64_t disk =
        computation.mode != 0 && computation.swap.files != nullptr ? computation.swap.files->peak_disk_usage() : 0;
    line(L"Logical Disk Usage:    " + commas(disk) + L" bytes  ( " + kmb_STR_bytes_w(disk, 0) + L" )");
    // The swap configuration the digits were computed over, as the
    // checkpoint records it.
    if (const auto* descriptor = dynamic_cast<const km_R03_rfd*>(computation.swap.files);
        computation.mode != 0 && descriptor != nullptr) {
        line(L"");
        kxr_CPT_write_swap_settings(t, *descriptor);
        t += crlf;
    }
    line(L"");
    line(L"Start Date:            " + computation.time_start);
    line(L"End Date:              " + computation.time_end);
    line(L"");
    const double wall = computation.stopwatch.m_bench_wall_time;
    const double cpu = computation.stopwatch.m_bench_cpu_time;
    line(L"Computation Time:      " + fixed3(wall) + L" seconds");
    line(L"Total Time:            " + fixed3(computation.total_time) + L" seconds" +
         (uninterrupted ? L"" : L" (since last checkpoint)"));
    line(L"");
    const double utilisation = wall > 0 ? 100 * cpu / wall : 0;
    const bool measured = cpu > 0 && utilisation != 0;
    const double efficiency =
        computation.logical_cores != 0 ? utilisation / static_cast<double>(computation.logical_cores) : 0;
    line(L"CPU Utilization:           " + (measured ? fixed3(utilisation) + L" %" : L"Not Available"));
    line(L"Multi-core Efficiency:     " +
         (measured && efficiency != 0 ? fixed3(efficiency) + L" %" : L"Not Available"));
    line(L"");
    line(L"Last Digits:");
    append_last_digits(t, computation.files.last_digits, computation.dec);
    line(L"");
    std::wstring counts = L"Dec Counts: {";
    for (int d = 0; d < 10; d++) counts += (d ? L"," : L"") + plain(computation.files.dec_counts[d]);
    line(counts + L"}");
    if (computation.hex != 0) {
        counts = L"Hex Counts: {";
        for (int d = 0; d < 16; d++) counts += (d ? L"," : L"") + plain(computation.files.hex_counts[d]);
        line(counts + L"}");
    }
    line(L"");
    line(L"Binary Hash: Floor(bin * 10^dec) mod (2^61 - 1) = " + plain(computation.files.binary_hash));
    line(L"");
    std::wstring timer = L"Disabled due to checkpoint restart";
    if (uninterrupted) {
        const int check = timer_check(computation.samples, computation);
        timer = check == 0 ? L"Passed" : check == 1 ? L"Failed" : L"Unable to Validate";
    }
    line(L"Timer Sanity Check:        " + timer);
    line(L"Frequency Sanity Check:    Disabled in this version of kalvex");
    // Nothing in this program recovers from a memory error, so nothing counts one.
    line(L"ECC Recovered Errors:      0");
    line(L"");
    line(L"Event Log:");
    t += widen(computation.event_log.contents());
    line(L"");
    t += L"----";
    append_checksum(t, computation);
    text = kmb_STR_w_to_u16(t);
}

namespace {

const kxr_ReadBackTexts validation_file_texts{
    "The validation file read back from the disk does not hold the text written:\n", nullptr,
    "Written again, the validation file still does not hold the text written\n"
    "when it is read back from the disk:\n",
    "Validation File Mismatch: the disk does not keep the validation file written to it."};

constexpr const char* validation_deleted_note =
    "The unfinished validation file was deleted: it was not kept under this name.";

}  // namespace

void kxr_ValidationFile::write() {
    const std::wstring file_name =
        L"Validation - " + widen(name_short) + L" - " + commas(dec) + L".txt";
    std::string bytes;
    bytes.reserve(2 * text.size());
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    // The file is the user's proof of the run: it is written, read back and
    // named as the digit files are, and a write that fails (a full disk) is
    // written again after ENTER, the text still in hand.
    kxr_HeldDigitFiles held;
    const auto write_file = [&](int) {
        DigitIO::UnfinishedFile file(validation_deleted_note);
        file.create(file_name);
        file.write(bytes.data(), bytes.size());
        file.finish(&held);
    };
    const kxr_HeldDigitFiles::Mark mark = held.mark();
    kxr_write_reattempting(held, write_file);
    const std::vector<std::wstring> differing = kxr_read_back(
        nullptr, held, mark, validation_file_texts,
        [&] {
            const bool same = kmb_FIL_holds_bytes(held.files.back().unfinished.c_str(), bytes.data(), bytes.size());
            return same ? std::vector<std::wstring>() : std::vector<std::wstring>{file_name};
        },
        [&] { kxr_write_reattempting(held, write_file); });
    if (!differing.empty()) {
        kxr_say_still_differs(validation_file_texts, differing);
        held.discard_all();
        kmb_ERR_fatal(validation_file_texts.stop);
    }
    held.name_all();
    kmb_CON_print("\n");
    kmb_CON_green();
    kmb_CON_print("Result File: ");
    kmb_CON_purple();
    kmb_CON_wprint(file_name.c_str());
    kmb_CON_white();
}

void kxr_ValidationFile::menu_validate() {
    kmb_CON_purple();
    kmb_CON_print("Benchmark Validator");
    kmb_CON_white();
    kmb_CON_print("\n\n");
    kmb_CON_print("Enter Path of Validation File:");
    kmb_CON_print("\n");
    wchar_t line[path_capacity + 1] = {};
    // A cut path would name another file, or none.
    if (kmb_CON_read_line(line, path_capacity) >= path_capacity) {
        kmb_ERR_fatal("The path is too long: this question takes at most 1,019 characters. Give a\n"
                      "shorter path to the file (a link to it, for instance).");
    }
    std::wstring name = line;
    if (!(name.size() > 4 && name.ends_with(L"txt"))) name += L".txt";

    kmb_File file;
    if (kmb_FIL_try_open(nullptr, file, name.c_str()) != 0) {
        // A path that names no file is an answer to correct, not a disk to
        // wait for: waiting and trying again would find nothing either.
        if (errno == ENOENT || errno == ENOTDIR) {
            kmb_ERR_fatal_w((L"No file exists at this path:\n" + name).c_str());
        }
        kmb_FIL_open(nullptr, file, name.c_str());
    }
    unsigned char pair[2];
    if (kmb_FIL_read(file, pair, 2) != 2) kmb_ERR_fatal_w(L"Invalid File");
    kmb_FIL_seek(file, 0);
    const char16_t first = static_cast<char16_t>(pair[0] | pair[1] << 8);
    if (first == swapped_byte_order_mark) {
        kmb_ERR_fatal("This validation file is UTF-16 big-endian. Please re-save it in UTF-16 little-endian.");
    }
    // A UTF-16 copy saved without its mark: telling its user to save it in
    // UTF-16 would ask for what the file already is.
    if (first != 0 && first <= highest_text_unit) {
        kmb_ERR_fatal("This validation file is UTF-16 without its byte-order mark. Please re-save it in\n"
                      "UTF-16 with its byte-order mark.");
    }
    if (first != byte_order_mark) kmb_ERR_fatal("Please re-save this validation file in UTF-16.");
    std::u16string units;
    while (kmb_FIL_read(file, pair, 2) == 2) units.push_back(static_cast<char16_t>(pair[0] | pair[1] << 8));
    kmb_FIL_close(&file);
    // The seal covers the line ends: a file whose CR LF all became LF, as a
    // transfer in text mode leaves it, cannot match, whatever else it holds.
    if (units.find(u'\r') == std::u16string::npos && units.find(u'\n') != std::u16string::npos) {
        kmb_ERR_fatal("The lines of this validation file end in LF alone, where the program ends them in CR LF\n"
                      "(as a transfer in text mode leaves them). Please copy the file as it was written.");
    }

    std::size_t i = find_label(units, 0, "Validation Version", true, ":");
    if (i >= units.size()) kmb_ERR_fatal_w(L"Invalid File");
    while (i < units.size() && (units[i] == u':' || units[i] == u' ')) i++;
    std::string version;
    for (; i < units.size() && units[i] != u'\r'; i++) {
        version += static_cast<char>(units[i] & 0xFF);
        if (version.size() > version_capacity) kmb_ERR_fatal_w(L"Invalid File");
    }
    if (i >= units.size()) kmb_ERR_fatal_w(L"Invalid File");
    const auto scaled = [](const char* text) {
        return static_cast<std::int64_t>(std::strtod(text, nullptr) * 100000 + 0.5);
    };
    const std::int64_t found = scaled(version.c_str());
    const std::int64_t ours = scaled(kxr_validation_version);
    if (found < ours) kmb_ERR_fatal("This validation file version is too old.");
    if (found > ours) kmb_ERR_fatal("This validation file version is too new.");
    verify(name);
}

void kxr_ValidationFile::verify(const std::wstring& file_name) {
    kmb_CON_print("\n\nVersion 1.0.0 Validation\n\n");
    kmb_File file;
    kmb_FIL_open(nullptr, file, file_name.c_str());
    std::u16string units;
    unsigned char pair[2];
    while (kmb_FIL_read(file, pair, 2) == 2) units.push_back(static_cast<char16_t>(pair[0] | pair[1] << 8));
    kmb_FIL_close(&file);

    // The sealed text: every unit through the fourth dash of the first line
    // that begins with "----".
    std::size_t i = 0;
    bool line_start = false;
    int dashes = 0;
    for (;; i++) {
        if (i >= units.size()) kmb_ERR_fatal_w(L"Invalid File");
        const char16_t c = units[i];
        if (c == u'\n') {
            line_start = true;
            dashes = 0;
        } else if (c == u'-' && line_start) {
            if (++dashes == 4) break;
        } else {
            line_start = false;
            dashes = 0;
        }
    }
    const std::u16string sealed = units.substr(0, i + 1);
    i = find_label(units, i + 1, "Checksum", false, ":");
    if (i >= units.size()) kmb_ERR_fatal_w(L"Invalid File");
    i++;  // the ':'
    std::string checksum;
    for (; checksum.size() < checksum_characters; i++) {
        if (i >= units.size()) kmb_ERR_fatal_w(L"Invalid File");
        if (units[i] != u' ') checksum += checksum_character(units[i]);
    }
    // The checksum ends with its line: a character more on it is a longer
    // checksum, which no seal opens.
    while (i < units.size() && units[i] == u' ') i++;
    if (i < units.size() && units[i] != u'\r' && units[i] != u'\n') checksum += checksum_character(units[i]);

    std::uint64_t digest[4];
    kxr_seal_digest(sealed, digest);
    float computation_seconds = 0;
    float total_seconds = 0;
    kmb_CON_print("\n");
    if (!kxr_unseal(checksum, digest, computation_seconds, total_seconds)) {
        kmb_ERR_fatal_w(L"Validation Failed - File is either invalid or has been tampered with.");
    }
    kmb_CON_green();
    kmb_CON_print("Validation Passed!");
    kmb_CON_white();
    kmb_CON_print("\n\n");
    kmb_CON_print("Computation Time: ");
    kmb_CON_yellow();
    kmb_CON_print_g(computation_seconds);
    kmb_CON_white();
    kmb_CON_print("\n");
    kmb_CON_print("Total Time:       ");
    kmb_CON_yellow();
    kmb_CON_print_g(total_seconds);
    kmb_CON_white();
    kmb_CON_print("\n");
}
