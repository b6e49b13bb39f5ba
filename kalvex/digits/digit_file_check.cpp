#include "kalvex/digits/digit_file_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "kalvex/digits/compressed_writer.h"
#include "kalvex/digits/digit_kernels.h"
#include "kalvex/runtime/base/files.h"
#include "kalvex/runtime/base/hash.h"

namespace {

// Read in pieces of this size: the files are as large as the output, the
// memory the read takes stays small.
constexpr std::uint64_t read_piece_bytes = std::uint64_t{1} << 20;
constexpr std::uint64_t word_bytes = sizeof(std::uint64_t);
constexpr unsigned char not_a_digit = 0xff;

std::uint64_t digits_per_word(int radix) {
    return radix == 10 ? kmh_CVN_digits_per_word_dec : kmh_CVN_digits_per_word_hex;
}

std::uint64_t power(std::uint64_t radix, std::uint64_t exponent) {
    std::uint64_t result = 1;
    for (std::uint64_t i = 0; i < exponent; i++) result *= radix;
    return result;
}

// The value of each character the text writer writes for a digit of the radix;
// every other character is not_a_digit.
std::array<unsigned char, 256> character_values(int radix) {
    std::array<unsigned char, 256> values;
    values.fill(not_a_digit);
    for (int digit = 0; digit < radix; digit++) {
        const char character = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        values[static_cast<unsigned char>(character)] = static_cast<unsigned char>(digit);
    }
    return values;
}

// A held file open for reading; closed with the object.
class ReadBack {
public:
    explicit ReadBack(const std::wstring& path) { m_open = kmb_FIL_try_open(nullptr, m_file, path.c_str()) == 0; }
    ~ReadBack() {
        if (m_open) kmb_FIL_close(&m_file);
    }
    ReadBack(const ReadBack&) = delete;
    ReadBack& operator=(const ReadBack&) = delete;

    bool is_open() const { return m_open; }
    // Exactly bytes bytes, or false.
    bool read(void* buffer, std::uint64_t bytes) { return kmb_FIL_read(m_file, buffer, bytes) == bytes; }
    // Nothing follows what was read.
    bool at_end() {
        char extra;
        return kmb_FIL_read(m_file, &extra, 1) == 0;
    }

private:
    kmb_File m_file;
    bool m_open = false;
};

// One buffer of words serves both kinds of file: a text file reads its
// characters into its bytes.
using ReadBuffer = std::vector<std::uint64_t>;

// The value of a word's worth of characters, most significant first; any
// character that is no digit sets the bits above 15 in invalid. Two chains of
// products, one per half, keep the multiplier busy: the read-back costs little
// next to the output it checks.
class TextGroups {
public:
    explicit TextGroups(int radix)
        : m_values(character_values(radix)),
          m_radix(static_cast<std::uint64_t>(radix)),
          m_per_word(digits_per_word(radix)),
          m_half(m_per_word / 2),
          m_low_power(power(m_radix, m_per_word - m_half)) {}

    std::uint64_t per_word() const { return m_per_word; }
    std::uint64_t value(const char* text, unsigned& invalid) const {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        unsigned seen = 0;
        for (std::uint64_t i = 0; i < m_half; i++) {
            const unsigned a = m_values[static_cast<unsigned char>(text[i])];
            const unsigned b = m_values[static_cast<unsigned char>(text[m_half + i])];
            seen |= a | b;
            high = high * m_radix + a;
            low = low * m_radix + b;
        }
        for (std::uint64_t i = 2 * m_half; i < m_per_word; i++) {
            const unsigned c = m_values[static_cast<unsigned char>(text[i])];
            seen |= c;
            low = low * m_radix + c;
        }
        invalid |= seen;
        return high * m_low_power + low;
    }
    // Characters to digit values in place.
    void to_values(char* text, std::uint64_t count, unsigned& invalid) const {
        for (std::uint64_t i = 0; i < count; i++) {
            const unsigned char value = m_values[static_cast<unsigned char>(text[i])];
            invalid |= value;
            text[i] = static_cast<char>(value);
        }
    }

private:
    std::array<unsigned char, 256> m_values;
    std::uint64_t m_radix;
    std::uint64_t m_per_word;
    std::uint64_t m_half;
    std::uint64_t m_low_power;  // radix^(digits of the low half)
};

// Bits no digit value of radix 10 or 16 has.
constexpr unsigned not_a_digit_bits = ~unsigned{15};

bool text_file_holds(const std::wstring& path, const kxr_DigitFileContent& content, ReadBuffer& words) {
    ReadBack file(path);
    if (!file.is_open()) return false;
    const std::string::size_type point = content.first_digits.find('.');
    const std::string integer_part =
        point == std::string::npos ? std::string() : content.first_digits.substr(0, point + 1);
    std::string integer_read(integer_part.size(), '\0');
    if (!file.read(integer_read.data(), integer_read.size()) || integer_read != integer_part) return false;
    const TextGroups groups(content.radix);
    const std::uint64_t per_word = groups.per_word();
    char* const buffer = reinterpret_cast<char*>(words.data());
    // Whole groups in every piece but the last.
    const std::uint64_t piece_bytes = word_bytes * words.size() / per_word * per_word;
    kxr_DigitHash hash(content.radix);
    unsigned invalid = 0;
    for (std::uint64_t left = content.digits; left != 0;) {
        const std::uint64_t piece = std::min(left, piece_bytes);
        if (!file.read(buffer, piece)) return false;
        std::uint64_t i = 0;
        for (; i + per_word <= piece; i += per_word) hash.add_group(groups.value(buffer + i, invalid), per_word);
        groups.to_values(buffer + i, piece - i, invalid);
        hash.add_digits(buffer + i, piece - i);
        if ((invalid & not_a_digit_bits) != 0) return false;
        left -= piece;
    }
    return file.at_end() && hash.value() == content.digit_hash;
}

// One file of a compressed stream: its header as the writer makes it, then
// its words, each a word's worth of digits of the radix, the last completed
// with zero digits. The digits go into hash, a fresh one.
bool compressed_file_holds(const std::wstring& path, const kxr_DigitFileContent& content,
                           std::uint64_t digits_per_file, std::uint64_t file_id, std::uint64_t file_digits,
                           kxr_DigitHash& hash, ReadBuffer& piece) {
    ReadBack file(path);
    if (!file.is_open()) return false;
    // Only a file closed before it is full records the total.
    const std::uint64_t total = file_digits != digits_per_file ? file_id * digits_per_file + file_digits : 0;
    const std::string header = kxd_header(content.first_digits, content.radix, digits_per_file, file_id, total);
    std::string header_read(header.size(), '\0');
    if (!file.read(header_read.data(), header_read.size()) || header_read != header) return false;

    const std::uint64_t per_word = digits_per_word(content.radix);
    // Decimal words hold 19 digits, below 10^19; hexadecimal words any value.
    const std::uint64_t word_limit = content.radix == 10 ? power(10, per_word) : 0;
    const std::uint64_t words = (file_digits + per_word - 1) / per_word;
    const std::uint64_t piece_words = piece.size();
    for (std::uint64_t done = 0; done < words;) {
        const std::uint64_t n = std::min(piece_words, words - done);
        if (!file.read(piece.data(), word_bytes * n)) return false;
        for (std::uint64_t i = 0; i < n; i++) {
            const std::uint64_t word = piece[i];
            if (word_limit != 0 && word >= word_limit) return false;
            const std::uint64_t digits = std::min(per_word, file_digits - (done + i) * per_word);
            if (digits == per_word) {
                hash.add_group(word, per_word);
                continue;
            }
            const std::uint64_t padding = power(static_cast<std::uint64_t>(content.radix), per_word - digits);
            if (word % padding != 0) return false;
            hash.add_group(word / padding, digits);
        }
        done += n;
    }
    return file.at_end();
}

}  // namespace

std::vector<std::wstring> kxr_differing_digit_files(const kxr_HeldDigitFiles& held, kxr_HeldDigitFiles::Mark from,
                                                    std::int64_t digits_per_file, const std::wstring& folder,
                                                    const kxr_DigitFileContent& content) {
    const std::vector<kxr_HeldDigitFiles::File> files(held.files.begin() + static_cast<std::ptrdiff_t>(from.files),
                                                      held.files.end());
    ReadBuffer buffer(read_piece_bytes / word_bytes);
    const auto incomplete = [&]() -> std::vector<std::wstring> {
        return {files.empty() ? folder : files.back().final_name};
    };
    if (digits_per_file == 0) {
        if (files.size() != 1) return incomplete();
        if (text_file_holds(files[0].unfinished, content, buffer)) return {};
        return {files[0].final_name};
    }
    const std::uint64_t per_file =
        digits_per_file < 0 ? DigitIO::kxd_single_file : static_cast<std::uint64_t>(digits_per_file);
    // No file is started for a stream of no digits.
    const std::uint64_t expected_files = content.digits == 0 ? 0 : (content.digits - 1) / per_file + 1;
    if (files.size() != expected_files) return incomplete();
    // Every file is read, so that each one the disk changed is named.
    std::vector<std::wstring> differing;
    kxr_DigitHash stream(content.radix);
    for (std::uint64_t id = 0; id < expected_files; id++) {
        const std::uint64_t file_digits = std::min(per_file, content.digits - id * per_file);
        kxr_DigitHash hash(content.radix);
        if (!compressed_file_holds(files[id].unfinished, content, per_file, id, file_digits, hash, buffer) ||
            hash.value() != files[id].digit_hash) {
            differing.push_back(files[id].final_name);
            continue;
        }
        stream.add_group(hash.value(), file_digits);
    }
    if (!differing.empty() || stream.value() == content.digit_hash) return differing;
    // Each file holds what its writer was handed, which differs from the
    // digits computed: that may lie in any of them, and the folder that
    // holds them is named.
    if (expected_files == 1) return {files[0].final_name};
    const std::wstring& first = files[0].final_name;
    return {first.substr(0, first.find_last_of(L"/\\") + 1)};
}
