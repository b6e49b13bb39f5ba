/*
 * Turns packed 64-bit words on disk back into digit characters, for one file and for a stream
 * split over many. KXDFile parses a header once, when it is constructed, and afterwards serves
 * word and digit ranges from the open handle. KXDReader keeps exactly one such file current: a
 * request is cut at file boundaries, set_current_file swaps in the file for each piece, and
 * read_chars unpacks that piece through the shared word buffer m_binary. Positions count digits
 * from the start of the stream, ranges end one past their last digit, and a total of 0 means the
 * total is not known yet. Failures are reported by throwing km_exception, except in check_range,
 * which catches them and answers with a bool.
 */
#include "kalvex/digits/compressed_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "kalvex/digits/compressed_writer.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"

namespace {

// The codes have their top bit set, so they are written as unsigned literals and cast; as
// std::int32_t they are negative.
constexpr std::int32_t code_bad_argument = static_cast<std::int32_t>(0x80000001u);
constexpr std::int32_t code_bad_header = static_cast<std::int32_t>(0x80001000u);
constexpr std::int32_t code_bad_extension = static_cast<std::int32_t>(0x80001002u);
constexpr std::int32_t code_unsupported_radix = static_cast<std::int32_t>(0x80001003u);
// Thrown by load_file alone, and check_range tests for it to tell a file that does not belong to
// the stream from one that cannot be opened.
constexpr std::int32_t code_mismatch = static_cast<std::int32_t>(0x80002000u);
constexpr std::int32_t code_file_not_found = static_cast<std::int32_t>(0x80004002u);
constexpr std::int32_t code_out_of_range = static_cast<std::int32_t>(0x80004008u);
constexpr std::int32_t code_no_more_digits = static_cast<std::int32_t>(0x80008001u);

// Below this a stream's files would be so many that it cannot have come from
// the writer.
constexpr std::uint64_t min_digits_per_file = 100;
constexpr std::uint64_t buffer_alignment = 16;
const std::wstring extension = L".kxd";

// Header numbers are taken character by character without a check, as the
// writer never pads them; a damaged number gives a wrong value, which the
// checks after parsing refuse. Unsigned arithmetic wraps instead of failing.
std::uint64_t parse_number(const std::string& text) {
    // Empty text gives 0, which is how an absent field looks to the checks in the KXDFile
    // constructor. Leading zeros add nothing, so the fixed-width TotalDigits field that the writer
    // fills with zeros reads as its plain value: "00120" gives 120.
    std::uint64_t value = 0;
    for (const char c : text) value = value * 10 + static_cast<std::uint64_t>(static_cast<unsigned char>(c) - '0');
    return value;
}

// A product or sum that does not fit says "beyond any file": all ones.
std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
    std::uint64_t result;
    return __builtin_mul_overflow(a, b, &result) ? ~std::uint64_t{0} : result;
}
// Used for the ends of files: with a very large digits_per_file the true end may exceed 64 bits,
// and a wrapped, small end would make valid positions look out of range. All ones still works as
// an upper limit in std::min.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t result;
    return __builtin_add_overflow(a, b, &result) ? ~std::uint64_t{0} : result;
}

void print_number_line(const char* label, std::uint64_t value) {
    kmb_CON_print(label);
    kmb_CON_print(std::to_string(value).c_str());
    kmb_CON_print("\n");
}

void print_text_line(const char* label, const std::string& value) {
    kmb_CON_print(label);
    kmb_CON_print(value.c_str());
    kmb_CON_print("\n");
}

// Both ranges are half-open: the number after each dash is one past the last position.
std::string range_text(const char* where, std::uint64_t from, std::uint64_t to, std::uint64_t available_from,
                       std::uint64_t available_to) {
    return std::string(where) + "Read out of bounds.\nRequested Range: " + std::to_string(from) + " - " +
           std::to_string(to) + "\nAvailable Range: " + std::to_string(available_from) + " - " +
           std::to_string(available_to);
}

}  // namespace

KXDFile::KXDFile(std::wstring path) : m_path(std::move(path)) {
    // The parameter has already been moved from, so the path is taken from m_path here and in the
    // errors below.
    if (kmb_FIL_try_open(nullptr, m_file, m_path.c_str()) != 0)
        throw km_exception(errno, "Unable to open file.", {}, m_path);
    // The destructor does not run for an object whose constructor throws, so every failure from
    // here on has to pass through the catch block that closes the handle.
    try {
        // The first line is passed over byte by byte and only has to end in a newline; the fields
        // start after it.
        char byte = 0;
        do {
            if (kmb_FIL_read(m_file, &byte, 1) != 1) {
                kmb_FIL_print_errno();
                throw km_exception(errno, "Invalid File Format", {}, m_path);
            }
        } while (byte != '\n');

        std::string radix_text;
        for (;;) {
            std::string line;
            for (;;) {
                if (kmb_FIL_read(m_file, &byte, 1) != 1) throw km_exception(errno, "Unexpected End of File", {}, m_path);
                if (byte == '\n') break;
                // Dropping carriage returns lets both line endings parse alike, and makes the
                // blank lines of a CR LF header compare as empty.
                if (byte != '\r') line += byte;
            }
            if (line.empty()) continue;
            if (line == "EndHeader") break;
            // A field is a key, colon included, then one tab, then the value. A line without a tab
            // becomes a key with an empty value, and keys that match nothing below are ignored. If
            // a key is repeated, the last value wins.
            const std::string::size_type tab = line.find('\t');
            const std::string key = line.substr(0, tab);
            const std::string value = tab == std::string::npos ? std::string{} : line.substr(tab + 1);
            if (key == "FileVersion:") m_file_version = value;
            else if (key == "Base:") radix_text = value;
            else if (key == "FirstDigits:") m_first_digits = value;
            else if (key == "TotalDigits:") m_total_digits = parse_number(value);
            else if (key == "Blocksize:") m_digits_per_file = parse_number(value);
            else if (key == "BlockID:") m_file_id = parse_number(value);
        }

        // The parsing above does not count bytes, so the file is read again from the start to find
        // where the data begin. The header ends in a zero byte, and the data start right after it:
        // with the zero byte at offset 200, m_data_offset becomes 201.
        kmb_FIL_seek(m_file, 0);
        m_data_offset = 0;
        do {
            if (kmb_FIL_read(m_file, &byte, 1) != 1) throw km_exception(errno, "Error Reading File");
            ++m_data_offset;
        } while (byte != '\0');

        if (m_file_version.empty()) throw km_exception(code_bad_header, "No version # found.", {}, m_path);
        if (m_file_version != "1.0.0" && m_file_version != "1.1.0")
            throw km_exception(code_bad_header,
                               "This .kxd file is of a later format version.\n"
                               "This version of the digit viewer is unable to view this file.",
                               {}, m_path);
        // Tested before the size is lowered to the total below, so a short stream is still
        // accepted: a Blocksize of 1000 with a total of 50 passes here and then becomes 50. A
        // missing Blocksize is 0 and is refused.
        if (m_digits_per_file < min_digits_per_file) throw km_exception(code_bad_header, "Invalid Digits per File");

        std::uint64_t digits_in_file = m_digits_per_file;
        if (m_total_digits != 0) {
            // Once the total is known, a stream shorter than one file counts as one file of
            // exactly that length. Its start for id 1 then equals the total, so the check below
            // accepts only id 0.
            if (m_digits_per_file > m_total_digits) m_digits_per_file = m_total_digits;
            const std::uint64_t start = saturating_multiply(m_digits_per_file, m_file_id);
            if (start >= m_total_digits)
                throw km_exception(code_out_of_range, "This file is out of range.\n",
                                   "Start:        " + std::to_string(start) + "\nEnd:          " +
                                       std::to_string(saturating_add(start, m_digits_per_file)) +
                                       "\nTotal Digits: " + std::to_string(m_total_digits) + "\n");
            // The last file may be short: with 1000 digits per file, a total of 2500 and id 2,
            // start is 2000 and the file holds 500 digits. As start is below the total, the result
            // is at least 1.
            digits_in_file = std::min(m_total_digits, saturating_add(start, m_digits_per_file)) - start;
        }

        // Without a Base field the text is empty and the radix 0, which the last branch refuses.
        // After this the radix is 10 or 16, and KXDReader::set_raw relies on that.
        const std::uint64_t radix = parse_number(radix_text);
        if (radix == 10) m_digits_per_word = kmh_CVN_digits_per_word_dec;
        else if (radix == 16) m_digits_per_word = kmh_CVN_digits_per_word_hex;
        else throw km_exception(code_unsupported_radix, "Unsupported Radix");
        m_radix = static_cast<int>(radix);
        // Rounds up, since a partly filled last word still takes a whole word on disk. Subtracting
        // first avoids the overflow that adding to a huge digit count could cause; digits_in_file
        // is never 0 here.
        m_words_in_this_file = (digits_in_file - 1) / m_digits_per_word + 1;
    } catch (...) {
        close();
        throw;
    }
}

// The members start from their defaults, so the close() inside the assignment finds no open stream
// and does nothing.
KXDFile::KXDFile(KXDFile&& other) noexcept { *this = std::move(other); }

KXDFile& KXDFile::operator=(KXDFile&& other) noexcept {
    // Without this test a self-move would close the very file it is meant to keep.
    if (this == &other) return *this;
    close();
    m_path = std::move(other.m_path);
    m_file = other.m_file;
    // Ownership of the handle passes here; if the source kept it, both destructors would close the
    // same stream.
    other.m_file = kmb_File{};
    m_file_version = std::move(other.m_file_version);
    m_radix = other.m_radix;
    m_first_digits = std::move(other.m_first_digits);
    m_total_digits = other.m_total_digits;
    m_digits_per_file = other.m_digits_per_file;
    m_file_id = other.m_file_id;
    m_digits_per_word = other.m_digits_per_word;
    m_words_in_this_file = other.m_words_in_this_file;
    m_data_offset = other.m_data_offset;
    return *this;
}

KXDFile::~KXDFile() { close(); }

// May be called repeatedly: m_file is reset at the end, so a second call returns at once. The
// parsed header values stay as they were.
void KXDFile::close() noexcept {
    if (m_file.stream == nullptr) return;
    // A file opened only for reading has nothing to lose at close.
    std::fclose(m_file.stream);
    kmb_ALC_free_if(m_file.path);
    m_file = kmb_File{};
}

void KXDFile::read_words(std::uint64_t pos, std::uint64_t* out, std::uint64_t count) {
    // The position is tested first so that the subtraction cannot wrap, and the count is compared
    // with what is left rather than added to pos, which could overflow.
    if (pos > m_words_in_this_file || count > m_words_in_this_file - pos) {
        kmb_CON_warning("Internal Error: Read out of Bounds");
        throw km_exception(code_out_of_range, nullptr,
                           range_text("KXDFile::read_words(km_fL pos,km_u64 *T,km_pL L)\n", pos, pos + count, 0,
                                      m_words_in_this_file));
    }
    // The offset is in bytes while pos counts words: with data at 201, word 3 lies at 201 + 3 * 8
    // = 225. Seeking on each call makes reads independent of their order.
    kmb_FIL_seek(m_file, m_data_offset + pos * sizeof(std::uint64_t));
    // Words are stored little-endian, the byte order of every processor this
    // program runs on.
    if (std::fread(out, sizeof(std::uint64_t), count, m_file.stream) != count)
        throw km_exception(errno, "Error Reading File");
}

// Splits the range into a cut first word, whole words and a cut last word. The buffer holds packed
// words between disk and converter and must have room for at least one; a range longer than the
// buffer is read in several loads.
void KXDFile::read_chars(std::uint64_t pos, char* out, std::uint64_t count, std::uint64_t* buffer,
                         std::uint64_t buffer_words, kmh_CVN_unpacker converter) {
    if (count == 0) return;
    const std::uint64_t start = saturating_multiply(m_file_id, m_digits_per_file);
    std::uint64_t end = saturating_add(start, m_digits_per_file);
    if (m_total_digits != 0 && m_total_digits < end) end = m_total_digits;
    if (pos < start || pos > end || count > end - pos)
        throw km_exception(code_out_of_range, nullptr,
                           range_text("void KXDFile::read_chars()\n", pos, pos + count, start, end));

    // With 10 digits to a word, p = 25 and count = 20 give first = 2, skip = 5, last = 44 / 10 = 4
    // and tail = 45 - 40 = 5: the last five digits of word 2, all of word 3 and the first five of
    // word 4. A tail equal to the word size means the last word is wanted whole.
    const std::uint64_t p = pos - start;
    const std::uint64_t first = p / m_digits_per_word;
    const std::uint64_t skip = p % m_digits_per_word;
    const std::uint64_t last = (p + count - 1) / m_digits_per_word;
    const std::uint64_t tail = p + count - m_digits_per_word * last;
    // Receives one whole word where only part of it is wanted, as the converter writes complete
    // words and would otherwise overrun out. It serves both radixes, so the decimal word must be
    // at least as long as the hexadecimal one.
    char scratch[kmh_CVN_digits_per_word_dec];

    // Here the range may be cut at both ends of the same word, which the loop below does not
    // handle: its first branch copies through to the end of the word.
    if (first == last) {
        read_words(first, buffer, 1);
        converter(scratch, buffer, 1);
        std::memcpy(out, scratch + skip, tail - skip);
        return;
    }
    std::uint64_t word = first;
    std::uint64_t index = 0;
    std::uint64_t loaded = 0;
    while (word <= last) {
        // The buffer is used up, or this is the first pass. No words after last are requested, so
        // the load stays within the words the range covers.
        if (index == loaded) {
            loaded = std::min(buffer_words, last - word + 1);
            read_words(word, buffer, loaded);
            index = 0;
        }
        if (word == first && skip != 0) {
            converter(scratch, buffer + index, 1);
            std::memcpy(out, scratch + skip, m_digits_per_word - skip);
            out += m_digits_per_word - skip;
        } else if (word == last && tail < m_digits_per_word) {
            converter(scratch, buffer + index, 1);
            std::memcpy(out, scratch, tail);
            out += tail;
        } else {
            // Whole words go straight into the caller's memory.
            std::uint64_t run = loaded - index;
            // A cut last word is left for the next pass, which takes the scratch branch. The run
            // cannot drop to 0: had word itself been that last word, the branch above would have
            // taken it.
            if (word + run - 1 == last && tail < m_digits_per_word) --run;
            converter(out, buffer + index, run);
            out += run * m_digits_per_word;
            index += run;
            word += run;
            continue;
        }
        ++index;
        ++word;
    }
}

void KXDFile::print() const {
    kmb_CON_wprint(m_path.c_str());
    kmb_CON_print("\n\n");
    print_text_line("file_version:       ", m_file_version);
    print_number_line("radix:              ", static_cast<std::uint64_t>(m_radix));
    print_text_line("first_digits:       ", m_first_digits);
    print_number_line("total_digits:       ", m_total_digits);
    // This is the size after it was lowered to the total, so it can be smaller than the Blocksize
    // in the header.
    print_number_line("digits_per_file:    ", m_digits_per_file);
    print_number_line("file_id:            ", m_file_id);
    kmb_CON_print("\n");
    print_number_line("digits_per_word:    ", m_digits_per_word);
    print_number_line("words_in_this_file: ", m_words_in_this_file);
    print_number_line("data_offset:        ", m_data_offset);
    kmb_CON_print("\n");
}

namespace DigitIO {

KXDReader::KXDReader(const std::wstring& path, bool raw, std::uint64_t buffer_bytes) {
    if (buffer_bytes < kxd_min_buffer_bytes)
        throw km_exception(code_bad_argument, "Requested buffer size is too small.");
    // Must come before the comparison below, where path.size() - extension.size() would wrap for a
    // shorter name.
    if (path.size() < extension.size()) throw km_exception(code_bad_header, "File name is too short.", {}, path);
    if (path.compare(path.size() - extension.size(), extension.size(), extension) != 0)
        throw km_exception(code_bad_extension, "Invalid Extension");

    const std::wstring::size_type slash = path.find_last_of(L"/\\");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring{} : path.substr(0, slash + 1);
    const std::wstring file_name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    m_search_paths.push_back(folder);
    m_name = file_name.substr(0, file_name.size() - extension.size());
    // The digits that end the name are taken as the file's id: "pi - 012.kxd" leaves "pi - " and a
    // width of 3. Only the width is kept, as the id itself comes from the header. The width later
    // limits how far set_current_file pads.
    while (!m_name.empty() && m_name.back() >= L'0' && m_name.back() <= L'9') {
        m_name.pop_back();
        ++m_max_id_length;
    }

    m_current = KXDFile(path);
    m_radix = m_current.radix();
    m_digits_per_word = m_current.digits_per_word();
    m_first_digits = m_current.first_digits();
    m_total_digits = m_current.total_digits();
    m_digits_per_file = m_current.digits_per_file();
    m_blocks_per_file = (m_digits_per_file + m_digits_per_word - 1) / m_digits_per_word;
    // Has to follow the assignment of m_radix, which selects the converter.
    set_raw(raw);
    m_binary_words = buffer_bytes / sizeof(std::uint64_t);
    // Allocated last: the destructor does not run if the constructor throws, so a failure in an
    // earlier step has no buffer to leak.
    m_binary = static_cast<std::uint64_t*>(
        kmb_ALC_alloc(nullptr, m_binary_words * sizeof(std::uint64_t), buffer_alignment));
}

// Only the raw word buffer needs freeing by hand; m_current closes its own file.
KXDReader::~KXDReader() { kmb_ALC_free_if(m_binary); }

void KXDReader::add_search_path(std::wstring path) {
    // Folders are joined to file names by plain concatenation, so each needs its separator. An
    // empty path stays empty and gives names relative to the working directory.
    if (!path.empty() && path.back() != L'/' && path.back() != L'\\') path += L'/';
    m_search_paths.push_back(std::move(path));
}

void KXDReader::set_current_file(std::uint64_t id) {
    if (m_current.file_id() == id) return;
    const std::wstring digits = std::to_wstring(id);
    // For id 7 and a known width of 3 the names tried in each folder end in 7, 07 and 007. An id
    // longer than the known width is tried once, without padding.
    const std::uint64_t longest = std::max<std::uint64_t>(digits.size(), m_max_id_length);
    for (const std::wstring& folder : m_search_paths) {
        // Files of a stream may carry their ids zero-padded to a common width.
        for (std::uint64_t zeros = 0; digits.size() + zeros <= longest; ++zeros) {
            std::wstring candidate = folder + m_name + std::wstring(zeros, L'0') + digits + extension;
            if (kmb_FIL_exists(candidate.c_str())) {
                // The first file that exists decides: if load_file refuses it, the exception goes
                // to the caller and no further names or folders are tried.
                load_file(std::move(candidate), id);
                return;
            }
        }
    }
    throw km_exception(code_file_not_found, "Unable to open file #", std::to_string(id));
}

void KXDReader::load_file(std::wstring path, std::uint64_t id) {
    // The candidate is opened beside the current file and replaces it only after all checks, so a
    // refusal leaves the reader on the file it had.
    KXDFile file(std::move(path));
    if (file.file_version() != m_current.file_version()) throw km_exception(code_mismatch, "File version does not match.");
    if (file.radix() != m_current.radix()) throw km_exception(code_mismatch, "Radix does not match.");
    if (file.digits_per_file() != m_current.digits_per_file())
        throw km_exception(code_mismatch, "Digits per file does not match.");
    if (file.digits_per_word() != m_current.digits_per_word())
        throw km_exception(code_mismatch, "Digits per word does not match.");
    if (m_total_digits != 0) {
        // A file with total 0 does not know the total, so it cannot contradict one. If the reader
        // does not know it either, it adopts whatever the new file says, and the range checks
        // become stricter from then on.
        if (file.total_digits() != 0 && file.total_digits() != m_total_digits)
            throw km_exception(code_mismatch, "Total digit does not match.");
    } else {
        m_total_digits = file.total_digits();
    }
    m_max_id_length = std::max<std::uint64_t>(m_max_id_length, std::to_string(id).size());
    m_current = std::move(file);
}

void KXDReader::set_raw(bool raw) {
    // Digits already unpacked are in the form chosen earlier, so they are dropped before the
    // converter changes.
    clear_buffer();
    if (m_radix == 10) m_convert = raw ? kmh_CVN_u64_to_raw_dec_forward : kmh_CVN_u64_to_str_dec;
    else m_convert = raw ? kmh_CVN_u64_to_raw_hex_forward : kmh_CVN_u64_to_str_hex;
}

std::string KXDReader::get_first_digits(std::uint64_t) { return m_first_digits; }

void KXDReader::read_digits(std::uint64_t pos, char* out, std::uint64_t count) {
    if (count == 0) return;
    if (m_total_digits != 0 && (pos > m_total_digits || count > m_total_digits - pos))
        throw km_exception(code_out_of_range, "Out of range.");
    const std::uint64_t end = saturating_add(pos, count);
    // One digit is subtracted so that a range ending exactly on a file boundary does not open the
    // next file, which may not exist.
    const std::uint64_t last_file = (end - 1) / m_digits_per_file;
    for (std::uint64_t i = pos / m_digits_per_file; i <= last_file; ++i) {
        set_current_file(i);
        const std::uint64_t file_start = saturating_multiply(i, m_digits_per_file);
        // With 1000 digits per file, pos 1900 and count 300, file 1 gives 1900 to 2000 at out + 0
        // and file 2 gives 2000 to 2200 at out + 100. If a later file cannot be opened, the
        // earlier part of out has already been written.
        const std::uint64_t from = std::max(pos, file_start);
        const std::uint64_t to = std::min(end, saturating_add(file_start, m_digits_per_file));
        m_current.read_chars(from, out + (from - pos), to - from, m_binary, m_binary_words, m_convert);
    }
}

// Fills the buffer from m_position on, but never past the end of the file holding that position,
// so a refill needs only one file. The position itself is not changed here.
void KXDReader::reload() {
    allocate_buffer();
    clear_buffer();
    if (m_total_digits != 0 && m_total_digits <= m_position)
        throw km_exception(code_no_more_digits, "No more digits left: ", std::to_string(m_total_digits));
    const std::uint64_t i = m_position / m_digits_per_file;
    const std::uint64_t buffer_end = saturating_add(m_position, m_buffer_size);
    std::uint64_t end = std::min(saturating_add(saturating_multiply(i, m_digits_per_file), m_digits_per_file),
                                 buffer_end);
    set_current_file(i);
    // The file just opened may be the one that records the total.
    if (m_total_digits != 0) {
        if (m_total_digits <= m_position)
            throw km_exception(code_no_more_digits, "No more digits left: ", std::to_string(m_total_digits));
        end = std::min(end, m_total_digits);
    }
    const std::uint64_t n = end - m_position;
    // The digits are placed against the end of the buffer, so that it always runs out at
    // m_buffer_size, however few were read: a buffer of 1000 with n = 400 is filled from 600 to
    // 999, and the offset becomes 600.
    read_digits(m_position, m_buffer.get() + m_buffer_size - n, n);
    m_buffer_offset = m_buffer_size - n;
}

bool KXDReader::check_range(std::uint64_t start, std::uint64_t end) {
    bool complete = true;
    // Rounds up without an addition that could overflow: with 1000 digits per file, an end of 2000
    // needs files 0 and 1, and 2001 also needs file 2.
    const std::uint64_t files_end = end / m_digits_per_file + (end % m_digits_per_file != 0 ? 1 : 0);
    for (std::uint64_t i = start / m_digits_per_file; i < files_end; ++i) {
        try {
            // Opening a file tests its header and its fit with the stream, not its data words. The
            // last file opened stays current after the check.
            set_current_file(i);
        } catch (const km_exception& failure) {
            if (failure.code == code_mismatch) kmb_CON_warning("Corrupt or inconsistent file:\n");
            // The total may have become known from a file opened earlier in this loop. If it ends
            // before the range does, listing further files is pointless.
            if (m_total_digits != 0 && m_total_digits < end) {
                kmb_CON_warning("This digit stream does not have enough digits.\n");
                return false;
            }
            // The heading is printed only before the first missing file, while complete is still
            // true; the loop then goes on, so that one call lists them all.
            if (complete) kmb_CON_warning("The following needed files are missing or inaccessible:\n");
            complete = false;
            const std::wstring missing = m_name + std::to_wstring(i) + extension + L"\n";
            kmb_CON_wprint(missing.c_str());
        }
    }
    return complete;
}

void KXDReader::print() const {
    kmb_CON_print("Name:   ");
    kmb_CON_wprint(m_name.c_str());
    kmb_CON_print("\n");
    print_number_line("max_id_length:      ", m_max_id_length);
    kmb_CON_print("\nSearch Paths:\n");
    for (const std::wstring& folder : m_search_paths) {
        kmb_CON_print("    ");
        kmb_CON_wprint(folder.c_str());
        kmb_CON_print("\n");
    }
    kmb_CON_print("\n");
    print_number_line("Radix:              ", static_cast<std::uint64_t>(m_radix));
    print_number_line("digits_per_word:    ", m_digits_per_word);
    print_text_line("first_digits:       ", m_first_digits);
    kmb_CON_print("\n");
    print_number_line("total_digits:       ", m_total_digits);
    kmb_CON_print("\n");
    print_number_line("digits_per_file:    ", m_digits_per_file);
    print_number_line("blocks_per_file:    ", m_blocks_per_file);
    kmb_CON_print("\n");
    // Counts 64-bit words, not bytes, whereas buffer_L below counts characters of unpacked digits.
    print_number_line("bin_buffer_L:       ", m_binary_words);
    print_number_line("buffer_L:           ", m_buffer_size);
    kmb_CON_print("\n");
    // Despite the label, m_position counts from the start of the stream, not of the current file.
    print_number_line("Iterator File Offset:   ", m_position);
    print_number_line("Iterator Buffer Offset: ", m_buffer_offset);
    kmb_CON_print("\n");
}

}  // namespace DigitIO
