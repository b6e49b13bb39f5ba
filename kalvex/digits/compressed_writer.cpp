#include "kalvex/digits/compressed_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>

#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"

namespace {

constexpr std::int32_t code_bad_argument = static_cast<std::int32_t>(0x80000001u);
constexpr std::int32_t code_unsupported_radix = static_cast<std::int32_t>(0x80001003u);
constexpr std::int32_t code_misuse = static_cast<std::int32_t>(0x80004000u);
// The TotalDigits field is rewritten in place at close, so its width is fixed.
constexpr int total_field_width = 20;
constexpr std::uint64_t buffer_alignment = 16;

std::string zero_padded_total(std::uint64_t value) {
    std::string text = std::to_string(value);
    return std::string(total_field_width - text.size(), '0') + text;
}

}  // namespace

std::string kxd_header(const std::string& first_digits, int radix, std::uint64_t digits_per_file,
                       std::uint64_t file_id, std::uint64_t total, std::uint64_t* total_offset) {
    std::string header = "#Compressed Digit File\r\n\r\n";
    header += "FileVersion:\t1.1.0\r\n\r\n";
    header += "Base:\t" + std::to_string(radix) + "\r\n\r\n";
    header += "FirstDigits:\t" + first_digits + "\r\n\r\n";
    header += "TotalDigits:\t";
    if (total_offset != nullptr) *total_offset = header.size();
    header += zero_padded_total(total) + "\r\n\r\n";
    header += "Blocksize:\t" + std::to_string(digits_per_file) + "\r\n";
    header += "BlockID:\t" + std::to_string(file_id) + "\r\n\r\n";
    header += "EndHeader\r\n\r\n";
    header += '\0';
    return header;
}

namespace DigitIO {

DigitWriter::~DigitWriter() noexcept(false) {
    if (m_buffer != nullptr) kmb_ALC_free(m_buffer);
}

void DigitWriter::push(const char* digits, std::uint64_t count) {
    m_total += count;
    while (count != 0) {
        if (m_fill == m_buffer_size) flush();
        const std::uint64_t piece = std::min(count, m_buffer_size - m_fill);
        std::memcpy(m_buffer + m_fill, digits, piece);
        m_fill += piece;
        digits += piece;
        count -= piece;
    }
}

void DigitWriter::flush() {
    if (m_buffer == nullptr) {
        m_buffer = static_cast<char*>(kmb_ALC_alloc(nullptr, push_buffer_bytes, buffer_alignment));
        m_buffer_size = push_buffer_bytes;
        m_fill = 0;
        return;
    }
    const std::uint64_t fill = m_fill;
    m_fill = 0;
    if (fill != 0) write(m_buffer, fill);
}

}  // namespace DigitIO

KXDOutputFile::KXDOutputFile(std::wstring path, const std::string& first_digits, std::uint64_t digits_per_file,
                             std::uint64_t file_id, int radix, kxr_HeldDigitFiles* held)
    : m_held(held),
      m_radix(radix), m_digits_per_file(digits_per_file), m_file_id(file_id), m_hash(radix) {
    if (radix == 10) {
        m_digits_per_word = kmh_CVN_digits_per_word_dec;
        m_packer = kmh_CVN_raw_to_u64_dec;
    } else if (radix == 16) {
        m_digits_per_word = kmh_CVN_digits_per_word_hex;
        m_packer = kmh_CVN_raw_to_u64_hex;
    } else {
        // Checked before the file is created, so a refused radix leaves no file.
        throw km_exception(code_unsupported_radix, "Unsupported Radix");
    }
    const std::string header = kxd_header(first_digits, radix, digits_per_file, file_id, 0, &m_total_field_offset);

    m_file.create(path);
    m_file.write(header.data(), header.size());
    m_words_per_file = (digits_per_file - 1) / m_digits_per_word + 1;
}

KXDOutputFile::KXDOutputFile(KXDOutputFile&& other) noexcept { *this = std::move(other); }

KXDOutputFile& KXDOutputFile::operator=(KXDOutputFile&& other) {
    if (this == &other) return *this;
    close();
    m_file = std::move(other.m_file);
    m_held = other.m_held;
    m_radix = other.m_radix;
    m_digits_per_word = other.m_digits_per_word;
    m_packer = other.m_packer;
    m_words_per_file = other.m_words_per_file;
    m_digits_per_file = other.m_digits_per_file;
    m_file_id = other.m_file_id;
    m_total_field_offset = other.m_total_field_offset;
    m_words_written = other.m_words_written;
    m_digits_written = other.m_digits_written;
    std::memcpy(m_partial, other.m_partial, sizeof m_partial);
    m_partial_count = other.m_partial_count;
    other.m_partial_count = 0;
    m_hash = other.m_hash;
    return *this;
}

KXDOutputFile::~KXDOutputFile() noexcept(false) {
    if (std::uncaught_exceptions() == 0) {
        close();
        return;
    }
    // Given up while an earlier failure unwinds: completing the file would
    // record a total of digits that were never all written.
    discard();
}

std::uint64_t KXDOutputFile::write(const char* digits, std::uint64_t count, std::uint64_t* buffer,
                                   std::uint64_t buffer_words) {
    if (!is_open()) throw km_exception(code_misuse, "This file is already closed.");
    if (count == 0) return 0;
    if (m_digits_written == m_digits_per_file) {
        close();
        return 0;
    }
    std::uint64_t remaining = count;
    while (m_digits_written < m_digits_per_file && remaining != 0) {
        const std::uint64_t room = m_digits_per_file - m_digits_written;
        if (m_partial_count != 0 || remaining < m_digits_per_word || room < m_digits_per_word || buffer_words == 0) {
            m_partial[m_partial_count++] = *digits++;
            --remaining;
            ++m_digits_written;
            if (m_partial_count == m_digits_per_word) {
                std::uint64_t word;
                m_packer(&word, m_partial, 1);
                write_words(&word, 1);
                m_partial_count = 0;
            }
            continue;
        }
        const std::uint64_t words = std::min(std::min(remaining, room) / m_digits_per_word, buffer_words);
        m_packer(buffer, digits, words);
        write_words(buffer, words);
        const std::uint64_t consumed = words * m_digits_per_word;
        digits += consumed;
        remaining -= consumed;
        m_digits_written += consumed;
    }
    if (remaining == 0) return count;
    close();
    return count - remaining;
}

void KXDOutputFile::write_words(const std::uint64_t* words, std::uint64_t count) {
    store_words(words, count);
    m_hash.add_words(words, count);
}

void KXDOutputFile::store_words(const std::uint64_t* words, std::uint64_t count) {
    if (count > m_words_per_file - m_words_written)
        throw km_exception(code_misuse, "Attempted to write beyond the range of this file.");
    // The data are little-endian words; this program runs only on little-endian
    // processors, so the words go out as they lie in memory.
    m_file.write(words, sizeof(std::uint64_t) * count);
    m_words_written += count;
}

void KXDOutputFile::flush_partial() {
    if (m_partial_count == 0) return;
    // The zeros that complete the word are no digits of the file.
    m_hash.add_digits(m_partial, m_partial_count);
    std::fill(m_partial + m_partial_count, m_partial + m_digits_per_word, char{0});
    std::uint64_t word;
    m_packer(&word, m_partial, 1);
    m_partial_count = 0;
    store_words(&word, 1);
}

void KXDOutputFile::close() {
    if (!is_open()) return;
    // Whatever fails below, the unfinished file is given up (a failed write
    // deletes it): a failed close must not be retried by the destructor on a
    // half-written file.
    try {
        flush_partial();
        if (m_digits_written != m_digits_per_file) {
            const std::string total = zero_padded_total(m_file_id * m_digits_per_file + m_digits_written);
            // Moving the file pointer writes out the buffered words first; a
            // full disk is then a failed write, not a failed move.
            m_file.flush();
            kmb_FIL_seek(m_file.file(), m_total_field_offset);
            m_file.write(total.data(), total.size());
        }
    } catch (...) {
        m_file.discard();
        throw;
    }
    m_file.finish(m_held);
    if (m_held != nullptr) m_held->files.back().digit_hash = m_hash.value();
}

void KXDOutputFile::discard() noexcept {
    m_partial_count = 0;
    m_file.discard();
}

namespace DigitIO {

KXDWriter::KXDWriter(std::wstring path, std::wstring name, std::string first_digits, std::uint64_t digits_per_file,
                     std::uint64_t first_file_id, int radix, std::uint64_t buffer_bytes, std::uint64_t* buffer,
                     release_function release, kxr_HeldDigitFiles* held)
    : m_path(std::move(path)),
      m_name(std::move(name)),
      m_radix(radix),
      m_first_digits(std::move(first_digits)),
      m_digits_per_file(digits_per_file),
      m_next_file_id(first_file_id),
      m_release(release),
      m_held(held) {
    if (buffer_bytes < kxd_min_buffer_bytes)
        throw km_exception(code_bad_argument, "Requested buffer size is too small.");
    if (radix != 10 && radix != 16) throw km_exception(code_unsupported_radix, "Unsupported Radix");
    // A file of no digits is full at once: the stream would start new files
    // for ever.
    if (digits_per_file == 0) throw km_exception(code_bad_argument, "Invalid Digits per File");
    if (!m_path.empty() && m_path.back() != L'/' && m_path.back() != L'\\') m_path += L'/';
    if (digits_per_file != kxd_single_file) {
        m_path += m_name + L"/";
        kmb_FIL_make_directory(m_path.c_str());
    }
    m_binary_words = buffer_bytes / sizeof(std::uint64_t);
    if (buffer != nullptr) {
        m_binary = buffer;
        m_buffer_is_callers = true;
    } else {
        m_binary = static_cast<std::uint64_t*>(
            kmb_ALC_alloc(nullptr, m_binary_words * sizeof(std::uint64_t), buffer_alignment));
    }
}

KXDWriter::~KXDWriter() noexcept(false) {
    if (std::uncaught_exceptions() != 0) {
        // Already unwinding from an earlier failure, which is the one
        // reported; the file being written has not all its digits.
        release_binary();
        m_current.discard();
        return;
    }
    try {
        finish();
    } catch (...) {
        release_binary();
        throw;
    }
    release_binary();
}

void KXDWriter::finish() {
    if (m_finished) return;
    // Digits pushed but not yet written would otherwise be lost; they need
    // the binary buffer, so they go out before it is released.
    if (m_fill != 0) flush();
    m_current.close();
    m_finished = true;
    drop_stale_files();
}

std::wstring KXDWriter::file_path(std::uint64_t id) const {
    return m_path + m_name + L" - " + std::to_wstring(id) + L".kxd";
}

void KXDWriter::drop_stale_files() {
    // A single file has no neighbours of its stream, and a stream that wrote
    // no file replaces nothing.
    if (m_digits_per_file == kxd_single_file || !m_started) return;
    for (std::uint64_t id = m_next_file_id;; id++) {
        const std::wstring path = file_path(id);
        if (!kmb_FIL_exists(path.c_str())) return;
        if (m_held != nullptr) {
            m_held->stale.push_back(path);
        } else {
            kxr_remove_stale_digit_file(path);
        }
    }
}

void KXDWriter::release_binary() noexcept {
    if (m_binary == nullptr) return;
    if (m_buffer_is_callers) {
        if (m_release != nullptr) m_release(m_binary);
    } else {
        kmb_ALC_free(m_binary);
    }
    m_binary = nullptr;
}

void KXDWriter::write(char* digits, std::uint64_t count) {
    while (count != 0) {
        if (!m_current.is_open()) start_file(m_next_file_id++);
        const std::uint64_t consumed = m_current.write(digits, count, m_binary, m_binary_words);
        digits += consumed;
        count -= consumed;
    }
}

void KXDWriter::start_file(std::uint64_t id) {
    m_started = true;
    m_current = KXDOutputFile(file_path(id), m_first_digits, m_digits_per_file, id, m_radix, m_held);
}

}  // namespace DigitIO
