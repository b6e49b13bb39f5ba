/*
 * Turns checkpoint frames into text and back. The writers append lines of key, TAB, value and CRLF
 * to a string; the entry readers take the whole text and a position and return the position after
 * the line they read, so a caller chains them in the order the entries were written. Keys are
 * skipped, not compared. Text that ends early or a malformed number is a fatal stop, not a
 * returned error. Sanitizing prepares a text so that encoding to little-endian UTF-16 and decoding
 * give it back unchanged; the hash runs over the characters, not over those bytes.
 */
#include "kalvex/checkpoint/checkpoint_text.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/text.h"

namespace {

// Only the writer uses this width: the readers accept a separator of any length.
constexpr std::size_t separator_width = 64;
constexpr wchar_t replacement_character = 0xFFFD;
constexpr std::uint32_t largest_character = 0x10FFFF;
constexpr std::uint32_t first_surrogate = 0xD800;
constexpr std::uint32_t first_low_surrogate = 0xDC00;
constexpr std::uint32_t last_surrogate = 0xDFFF;
constexpr std::uint32_t first_supplementary = 0x10000;

[[noreturn]] void end_of_string() { kmb_ERR_fatal("Unexpected end of string."); }

// Separators count only here, so an '=' or '*' inside a value does not end a frame.
bool starts_line(const std::wstring& text, std::size_t i) { return i == 0 || text[i - 1] == L'\n'; }

// The position just past the next TAB of the current line.
std::size_t after_tab(const std::wstring& text, std::size_t position) {
    for (std::size_t i = position; i < text.size(); i++) {
        if (text[i] == L'\t') return i + 1;
        // Stopping at the newline keeps a line without a TAB from borrowing the value of the next
        // one.
        if (text[i] == L'\n') kmb_ERR_fatal("Unexpected end of line.");
    }
    end_of_string();
}

bool is_surrogate(std::uint32_t c) { return c >= first_surrogate && c <= last_surrogate; }

}  // namespace

void kxr_CPT_corrupted() { kmb_ERR_fatal(kxr_CPT_corrupted_message); }

void kxr_CPT_section_header(std::wstring& out, const wchar_t* name) {
    out += L"\r\n";
    out.append(separator_width, L'=');
    out += L"\r\n==> ";
    out += name;
    out += L"\r\n\r\n";
}

// Nothing is escaped: a TAB in the key or a newline in the value would be read back as a shorter
// entry. A TAB in the value survives, since only the first one ends the key.
void kxr_CPT_write_entry(std::wstring& out, const wchar_t* key, const std::wstring& value) {
    out += key;
    out += L'\t';
    out += value;
    out += L"\r\n";
}

void kxr_CPT_write_int(std::wstring& out, const wchar_t* key, std::int64_t value) {
    kxr_CPT_write_entry(out, key, std::to_wstring(value));
}

// Stored as the integer with the same 64 bits, so the value comes back exactly: 1.0 is written as
// 4607182418800017408, and -0.0 as the smallest 64-bit integer.
void kxr_CPT_write_double(std::wstring& out, const wchar_t* key, double value) {
    kxr_CPT_write_int(out, key, std::bit_cast<std::int64_t>(value));
}

// Copies the next frame, header included, to out and returns where the following one starts. A
// line starting with '*' ends the stack: the result is then kxr_CPT_npos and out is left as it
// was.
std::size_t kxr_CPT_split_frame(const std::wstring& text, std::size_t position, std::wstring& out) {
    std::size_t i = position;
    for (;; i++) {
        if (i >= text.size()) end_of_string();
        if (!starts_line(text, i)) continue;
        if (text[i] == L'*') return kxr_CPT_npos;
        if (text[i] == L'=') break;
    }
    // The name line begins with "==>" and would itself look like the next separator. Passing over
    // the whole run of '=' and line ends stops at its '>', inside that line, so the search below
    // finds only a later header.
    const std::size_t begin = i;
    while (i < text.size() && (text[i] == L'=' || text[i] == L'\r' || text[i] == L'\n')) i++;
    for (; i < text.size(); i++) {
        if (starts_line(text, i) && (text[i] == L'=' || text[i] == L'*')) break;
    }
    // The last frame may run to the end of the text; only a further call from there is fatal.
    out.assign(text, begin, i - begin);
    return i;
}

// Moves from in front of a frame's header to its first entry. Any '=' or '*' counts here, not just
// one at the start of a line, so position must have nothing but blank lines before the header.
std::size_t kxr_CPT_skip_entry(const std::wstring& text, std::size_t position) {
    std::size_t i = position;
    for (;; i++) {
        if (i >= text.size()) end_of_string();
        if (text[i] == L'*') return kxr_CPT_npos;
        if (text[i] == L'=') break;
    }
    // The separator line, the name line and the blank line.
    for (int lines = 0; lines < 3; lines++) {
        while (i < text.size() && text[i] != L'\n') i++;
        if (i >= text.size()) end_of_string();
        i++;
    }
    return i;
}

std::size_t kxr_CPT_read_int(const std::wstring& text, std::size_t position, std::int64_t& value) {
    std::size_t i = after_tab(text, position);
    bool negative = false;
    if (i < text.size() && text[i] == L'-') {
        negative = true;
        i++;
    }
    // Accumulated as a negative number, whose range is one wider, so that the
    // smallest 64-bit value reads back too.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t magnitude = 0;
    bool any_digit = false;
    for (;; i++) {
        if (i >= text.size()) end_of_string();
        const wchar_t c = text[i];
        // Every carriage return is passed over, so lines ending in LF alone read the same.
        if (c == L'\r') continue;
        if (c == L'\n') break;
        if (c < L'0' || c > L'9') kmb_ERR_fatal("Invalid Digit.");
        const std::int64_t digit = c - L'0';
        // Tests before multiplying, so nothing overflows. With magnitude at -922337203685477580, a
        // digit 8 gives the limit -922337203685477580 and passes, reaching the smallest value
        // exactly; a digit 9 gives -922337203685477579 and is refused.
        if (magnitude < (lowest + digit) / 10) kmb_ERR_fatal("Number out of range.");
        magnitude = magnitude * 10 - digit;
        any_digit = true;
    }
    // An empty value or a lone minus sign.
    if (!any_digit) kmb_ERR_fatal("Invalid Digit.");
    // 9223372036854775808 without a sign has no positive 64-bit form, and negating it below would
    // overflow.
    if (!negative && magnitude == lowest) kmb_ERR_fatal("Number out of range.");
    value = negative ? magnitude : -magnitude;
    return i + 1;
}

// Both bounds are allowed values.
std::size_t kxr_CPT_read_int_in(const std::wstring& text, std::size_t position, std::int64_t low,
                                std::int64_t high, std::int64_t& value) {
    const std::size_t next = kxr_CPT_read_int(text, position, value);
    if (value < low || value > high) kxr_CPT_corrupted();
    return next;
}

std::size_t kxr_CPT_read_double(const std::wstring& text, std::size_t position, double& value) {
    std::int64_t bits = 0;
    const std::size_t next = kxr_CPT_read_int(text, position, bits);
    value = std::bit_cast<double>(bits);
    return next;
}

void kxr_CPT_write_name(std::wstring& out, const wchar_t* key, const std::wstring& path) {
    char* narrow = kmb_STR_w_to_a_heap(nullptr, path.c_str());
    const std::string name = narrow;
    kmb_ALC_free_if(narrow);
    kxr_CPT_write_entry(out, key, kmb_STR_name_to_portable(name));
}

std::size_t kxr_CPT_read_name(const std::wstring& text, std::size_t position, std::wstring& path) {
    std::wstring kept;
    const std::size_t next = kxr_CPT_read_text(text, position, kept);
    path = kmb_STR_name_to_w(kmb_STR_portable_to_name(kept));
    return next;
}

namespace {

// The names a path text may have had on the file system when it was written
// as the letters of the name rather than its bytes: each letter as its
// Latin-1 byte, and the letters in the user's character set; none of them
// the name as read. None for a text that keeps a byte as such: it names its
// bytes.
std::vector<std::string> names_written_as_letters(const std::wstring& text, const std::string& as_read) {
    std::vector<std::string> names;
    std::string latin1;
    bool fits_latin1 = true;
    for (wchar_t character : text) {
        const auto code = static_cast<std::uint32_t>(character);
        if (code >= static_cast<std::uint32_t>(kmb_STR_byte_first) &&
            code <= static_cast<std::uint32_t>(kmb_STR_byte_last)) {
            return {};
        }
        fits_latin1 = fits_latin1 && code != 0 && code <= 0xFF;
        latin1 += static_cast<char>(code & 0xFF);
    }
    if (fits_latin1 && latin1 != as_read) names.push_back(latin1);
    if (!kmb_STR_names_in_utf8()) {
        const std::optional<std::string> users = kmb_STR_w_to_user_bytes(text, kmb_STR_unheld::give_up);
        // The second candidate is dropped when it equals the first, so no name is tried twice.
        if (users && *users != as_read && (names.empty() || *users != names.front())) names.push_back(*users);
    }
    return names;
}

}  // namespace

// The bytes as read are tried first, so the older reading by letters cannot override a folder that
// exists under its recorded name. The last field is true only when a name by letters was found.
kxr_CPT_Folder kxr_CPT_read_folder(const std::wstring& text, std::size_t position,
                                   bool (*found)(const std::string& folder)) {
    std::wstring kept;
    const std::size_t next = kxr_CPT_read_text(text, position, kept);
    const std::string as_read = kmb_STR_portable_to_name(kept);
    if (found(as_read)) return {next, kmb_STR_name_to_w(as_read), false};
    for (const std::string& name : names_written_as_letters(kept, as_read)) {
        if (found(name)) return {next, kmb_STR_name_to_w(name), true};
    }
    // Nothing found gives the same result as a hit on the name as read; the caller has to look for
    // the folder itself to tell them apart.
    return {next, kmb_STR_name_to_w(as_read), false};
}

// Both what and why are spliced into the middle of sentences: what is a noun, why a verb phrase
// that continues "The folder that the letters name".
void kxr_CPT_print_found_by_letters(const kxr_CPT_Folder& folder, const char* what, const char* why) {
    kmb_CON_print("\nThe checkpoint names this ");
    kmb_CON_print(what);
    kmb_CON_print(" by the letters of its name, as the\n"
                  "version that wrote it did, not by its bytes. The folder that the letters name\n"
                  "in the character set they were written in ");
    kmb_CON_print(why);
    kmb_CON_print(" and is used:\n");
    kmb_CON_print_name(folder.path);
    kmb_CON_print("\n");
}

std::size_t kxr_CPT_read_text(const std::wstring& text, std::size_t position, std::wstring& value) {
    std::size_t i = after_tab(text, position);
    value.clear();
    for (;; i++) {
        if (i >= text.size()) end_of_string();
        const wchar_t c = text[i];
        if (c == L'\n') return i + 1;
        if (c != L'\r') value += c;
    }
}

// Each character enters as four bytes, lowest first, whatever the machine's byte order: 'A'
// becomes 41 00 00 00.
std::string kxr_CPT_hash(const std::wstring& text) {
    std::vector<unsigned char> bytes(text.size() * 4);
    for (std::size_t i = 0; i < text.size(); i++) {
        const auto c = static_cast<std::uint32_t>(text[i]);
        for (int b = 0; b < 4; b++) bytes[4 * i + b] = static_cast<unsigned char>(c >> (8 * b));
    }
    char digest[65];
    // The length is passed in bits, 32 for each character.
    kmb_SHA256_hex(bytes.data(), static_cast<std::uint64_t>(text.size()) * 32, digest);
    return std::string(digest, 64);
}

// Replaces what would not survive the trip to disk, such as a lone 0xD83D, one character for one,
// so the length stays the same.
std::wstring kxr_CPT_sanitize(const std::wstring& text) {
    std::wstring out = text;
    for (wchar_t& c : out) {
        const auto u = static_cast<std::uint32_t>(c);
        // A byte of a name (kmb_STR_byte_first) is a low surrogate, one unit
        // on disk; with every high surrogate replaced, nothing pairs with it.
        const bool byte_of_name = u >= static_cast<std::uint32_t>(kmb_STR_byte_first) &&
                                  u <= static_cast<std::uint32_t>(kmb_STR_byte_last);
        if (u > largest_character || (is_surrogate(u) && !byte_of_name)) c = replacement_character;
    }
    return out;
}

// Expects sanitized text: a character above 0x10FFFF would overflow the surrogate ranges. No byte
// order mark is added.
std::vector<unsigned char> kxr_CPT_encode(const std::wstring& text) {
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() * 2);
    auto put = [&bytes](std::uint32_t unit) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    };
    for (const wchar_t c : text) {
        const auto u = static_cast<std::uint32_t>(c);
        // 0x1F600 leaves v = 0xF600, which splits into 0xD83D and 0xDE00 and is stored as the
        // bytes 3D D8 00 DE.
        if (u >= first_supplementary) {
            const std::uint32_t v = u - first_supplementary;
            put(first_surrogate + (v >> 10));
            put(first_low_surrogate + (v & 0x3FF));
        } else {
            put(u);
        }
    }
    return bytes;
}

// An odd last byte is ignored, and a byte order mark would stay in the text as a character.
std::wstring kxr_CPT_decode(const unsigned char* bytes, std::size_t count) {
    std::wstring text;
    text.reserve(count / 2);
    const std::size_t units = count / 2;
    auto unit = [bytes](std::size_t i) {
        return static_cast<std::uint32_t>(bytes[2 * i]) | (static_cast<std::uint32_t>(bytes[2 * i + 1]) << 8);
    };
    for (std::size_t i = 0; i < units; i++) {
        const std::uint32_t u = unit(i);
        if (u >= first_surrogate && u < first_low_surrogate && i + 1 < units) {
            const std::uint32_t next = unit(i + 1);
            if (next >= first_low_surrogate && next <= last_surrogate) {
                text += static_cast<wchar_t>(first_supplementary + ((u - first_surrogate) << 10) +
                                             (next - first_low_surrogate));
                i++;
                continue;
            }
        }
        // An unpaired surrogate is kept as its own character, which is how a byte of a name comes
        // back.
        text += static_cast<wchar_t>(u);
    }
    return text;
}
