/*
 * Reads the digits after the point of a number file at any position, as characters or as raw
 * values. Sequential reads are served from one buffer, which is refilled at the current position
 * through the virtual digit read; that read can also be called directly and leaves buffer and
 * position alone. Position and buffer offset advance together, so moving the position or changing
 * the output form must empty the buffer. The text reader locates the point once, at construction,
 * and from then on turns a digit index into a file byte by adding that offset.
 */
#include "kalvex/digits/digit_readers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

// These codes have the top bit set, so they are negative as std::int32_t, while failed file calls
// below pass errno instead.
constexpr std::int32_t code_bad_argument = static_cast<std::int32_t>(0x80000001u);
constexpr std::int32_t code_unsupported_radix = static_cast<std::int32_t>(0x80001003u);
constexpr std::int32_t code_no_decimal_point = static_cast<std::int32_t>(0x80001005u);
constexpr std::int32_t code_invalid_digit = static_cast<std::int32_t>(0x80001006u);
constexpr std::int32_t code_misuse = static_cast<std::int32_t>(0x80004000u);
constexpr std::int32_t code_out_of_range = static_cast<std::int32_t>(0x80004008u);
constexpr std::int32_t code_no_more_digits = static_cast<std::int32_t>(0x80008001u);

// The integer part of a text file is looked for in this many bytes; the radix
// is guessed from one byte more.
constexpr std::uint64_t point_search_bytes = 63;
constexpr std::uint64_t radix_probe_bytes = 64;

void print_number_line(const char* label, std::uint64_t value) {
    kmb_CON_print(label);
    kmb_CON_print(std::to_string(value).c_str());
    kmb_CON_print("\n");
}

}  // namespace

namespace DigitIO {

DigitReader::~DigitReader() = default;

void DigitReader::allocate_buffer() {
    if (m_buffer) return;
    // Left uninitialised: every byte is written by a read before it is handed out.
    m_buffer.reset(new char[read_buffer_bytes]);
    m_buffer_size = read_buffer_bytes;
}

// A position equal to the total is accepted; the next read of at least one digit then throws in
// reload(). A total of 0 means unknown, so nothing is checked.
void DigitReader::set_pos(std::uint64_t pos) {
    const std::uint64_t total = get_digits();
    if (total != 0 && pos > total) throw km_exception(code_out_of_range, "Out of range.");
    m_position = pos;
    clear_buffer();
}

// Offset and size both start at 0, so the first read goes straight to reload(). If a reload throws
// midway, the position stands just after the digits already copied out.
void DigitReader::read(char* out, std::uint64_t count) {
    while (count != 0) {
        if (m_buffer_offset == m_buffer_size) reload();
        const std::uint64_t piece = std::min(count, m_buffer_size - m_buffer_offset);
        std::memcpy(out, m_buffer.get() + m_buffer_offset, piece);
        out += piece;
        count -= piece;
        m_buffer_offset += piece;
        m_position += piece;
    }
}

void DigitReader::reload() {
    allocate_buffer();
    // A new buffer has offset 0 and its full size, which would look full of digits; this marks it
    // empty until the read below succeeds.
    clear_buffer();
    const std::uint64_t total = get_digits();
    if (total == 0)
        throw km_exception(code_misuse,
                           "DigitReader::reload() does not support unknown sizes.\n"
                           "You must override this function when total_digits could be 0.");
    if (m_position >= total)
        throw km_exception(code_no_more_digits, "No more digits left: ", std::to_string(total));
    // With 100 digits and position 90, n is 10: the last 10 bytes are filled and the offset is set
    // to size - 10.
    const std::uint64_t n = std::min(total - m_position, m_buffer_size);
    // The digits end where the buffer ends, so the buffer ends where the stream ends.
    read_digits(m_position, m_buffer.get() + m_buffer_size - n, n);
    m_buffer_offset = m_buffer_size - n;
}

TextReader::TextReader(const std::wstring& path, bool raw, int radix) : m_radix(radix) {
    if (kmb_FIL_try_open(nullptr, m_file, path.c_str()) != 0)
        throw km_exception(errno, "Unable to open file.", {}, path);
    try {
        if (m_radix == 0) detect_radix();
        set_raw(raw);
        kmb_FIL_seek(m_file, 0);
        std::uint64_t read = 0;
        for (;;) {
            if (read == point_search_bytes)
                throw km_exception(code_no_decimal_point,
                                   "A decimal place was not found within the first 63 bytes of the file.");
            char byte;
            if (kmb_FIL_read(m_file, &byte, 1) != 1) throw km_exception(errno, "Unexpected End of File", {}, path);
            ++read;
            if (byte == '.') break;
        }
        // The count includes the point: "3.14" gives offset 2 and, with a file size of 4, 2
        // digits.
        m_data_offset = read;
        m_digits_in_file = kmb_FIL_size(path.c_str()) - m_data_offset;
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the file is
        // closed here.
        kmb_FIL_close(&m_file);
        throw;
    }
}

TextReader::~TextReader() { kmb_FIL_close(&m_file); }

void TextReader::detect_radix() {
    clear_buffer();
    kmb_FIL_seek(m_file, 0);
    // Set first because a file shorter than the probe returns early and stays decimal. The first
    // lowercase a to f settles on 16 without looking further.
    m_radix = 10;
    for (std::uint64_t i = 0; i < radix_probe_bytes; ++i) {
        char byte;
        if (kmb_FIL_read(m_file, &byte, 1) != 1) return;
        if (byte == '.' || (byte >= '0' && byte <= '9')) continue;
        if (byte >= 'a' && byte <= 'f') {
            m_radix = 16;
            return;
        }
        throw km_exception(0, "Invalid Digit");
    }
}

void TextReader::set_raw(bool raw) {
    // Buffered digits are still in the old form. The position is kept, so the next read fetches
    // from there in the new one.
    clear_buffer();
    if (m_radix != 10 && m_radix != 16) throw km_exception(code_unsupported_radix, "Unsupported Radix");
    if (!raw) {
        m_convert = nullptr;
    } else {
        m_convert = m_radix == 10 ? kmh_CVN_str_to_raw_dec : kmh_CVN_str_to_raw_hex;
    }
}

// An empty or reversed range throws instead of answering false. With 100 digits, 90 to 100 is true
// and 90 to 101 is false.
bool TextReader::check_range(std::uint64_t start, std::uint64_t end) {
    if (start >= end) throw km_exception(code_bad_argument, "Invalid Parameters");
    return start < m_digits_in_file && end <= m_digits_in_file;
}

std::string TextReader::get_first_digits(std::uint64_t count) {
    if (count == 0) return {};
    std::string text(count, '\0');
    // Starts at the file's first byte, so integer part and point count too: 3 from "3.14" gives
    // "3.1". Moving the file position is harmless, as read_digits() seeks before it reads.
    kmb_FIL_seek(m_file, 0);
    kmb_FIL_read(m_file, text.data(), count);
    return text;
}

void TextReader::read_digits(std::uint64_t pos, char* out, std::uint64_t count) {
    // Comparing count with what remains after pos avoids the sum pos + count, which could wrap
    // around.
    if (pos > m_digits_in_file || count > m_digits_in_file - pos)
        throw km_exception(code_out_of_range, "Out of range.");
    kmb_FIL_seek(m_file, m_data_offset + pos);
    if (kmb_FIL_read(m_file, out, count) != count) throw km_exception(errno, "Error Reading from File");
    if (m_convert != nullptr && m_convert(out, count) != 0)
        throw km_exception(code_invalid_digit, "Invalid Digit: ",
                           std::to_string(pos) + " - " + std::to_string(pos + count));
}

void TextReader::print() const {
    kmb_CON_print("File: ");
    kmb_CON_wprint(m_file.path != nullptr ? m_file.path : L"");
    kmb_CON_print("\n\n");
    print_number_line("Radix:                  ", static_cast<std::uint64_t>(m_radix));
    print_number_line("Decimal Place Offset:   ", m_data_offset);
    print_number_line("Digits in File:         ", m_digits_in_file);
    kmb_CON_print("\n");
    // This is a digit index counted from the point; the matching file byte is the index plus the
    // offset printed above.
    print_number_line("Iterator File Offset:   ", m_position);
    print_number_line("Iterator Buffer Offset: ", m_buffer_offset);
    kmb_CON_print("\n");
}

}  // namespace DigitIO
