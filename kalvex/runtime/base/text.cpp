#include "kalvex/runtime/base/text.h"

#include <langinfo.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <utility>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"

namespace {

constexpr std::uint32_t ascii_limit = 127;
constexpr std::uint32_t largest_code_point = 0x10FFFF;
constexpr std::uint32_t surrogate_first = 0xD800;
constexpr std::uint32_t surrogate_last = 0xDFFF;

// wchar_t is signed here; a negative character is as far outside ASCII as any.
std::uint32_t code_of(wchar_t character) { return static_cast<std::uint32_t>(character); }

[[noreturn]] void direct_conversion_failed(const char* warning) {
    kmb_CON_warning(warning);
    kmb_CON_print("\n\n");
    kmb_ERR_pause_exit(1);
}

std::uint64_t utf8_length(std::uint32_t code) {
    if (code < 0x80) return 1;
    if (code < 0x800) return 2;
    if (code < 0x10000) return 3;
    return 4;
}

bool has_utf8_form(std::uint32_t code) {
    return code <= largest_code_point && (code < surrogate_first || code > surrogate_last);
}

char* put_utf8(char* out, std::uint32_t code) {
    switch (utf8_length(code)) {
        case 1:
            *out++ = static_cast<char>(code);
            break;
        case 2:
            *out++ = static_cast<char>(0xC0 | (code >> 6));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
            break;
        case 3:
            *out++ = static_cast<char>(0xE0 | (code >> 12));
            *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
            break;
        default:
            *out++ = static_cast<char>(0xF0 | (code >> 18));
            *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
            break;
    }
    return out;
}

// The character an escaped byte stands as (bytes of 0x80 and above only:
// every byte below is a character of its own in every set kalvex meets).
wchar_t escape_of(unsigned char byte) { return static_cast<wchar_t>(kmb_STR_byte_first + (byte - 0x80)); }

bool is_escape(std::uint32_t code) {
    return code >= static_cast<std::uint32_t>(kmb_STR_byte_first) &&
           code <= static_cast<std::uint32_t>(kmb_STR_byte_last);
}

unsigned char byte_of_escape(std::uint32_t code) {
    return static_cast<unsigned char>(code - static_cast<std::uint32_t>(kmb_STR_byte_first) + 0x80);
}

}  // namespace

std::wstring kmb_STR_path_join(std::wstring& directory, const std::wstring& file_name) {
    std::wstring path = std::move(directory);
    directory.clear();
    if (!path.empty() && path.back() != L'/' && path.back() != L'\\') path += L'/';
    path += file_name;
    return path;
}

std::wstring kmb_STR_a_to_w_direct(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (char character : text) {
        if (static_cast<unsigned char>(character) > ascii_limit) {
            direct_conversion_failed("kmb_STR_a_to_w_direct(): Direct Conversion of > 127 char to wchar_t.");
        }
        wide += static_cast<wchar_t>(character);
    }
    return wide;
}

std::string kmb_STR_w_to_a_direct(const std::wstring& text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t character : text) {
        if (code_of(character) > ascii_limit) {
            direct_conversion_failed("kmb_STR_w_to_a_direct(): Direct Conversion of > 127 wchar_t to char.");
        }
        narrow += static_cast<char>(character);
    }
    return narrow;
}

std::wstring kmb_STR_u16_to_w(const std::u16string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (char16_t unit : text) wide += static_cast<wchar_t>(unit);
    return wide;
}

std::u16string kmb_STR_w_to_u16(const std::wstring& text) {
    std::u16string units;
    units.reserve(text.size());
    for (wchar_t character : text) units += static_cast<char16_t>(code_of(character) & 0xFFFF);
    return units;
}

wchar_t* kmb_STR_wdup(kmb_Heap* heap, const wchar_t* text) {
    std::size_t length = std::wcslen(text);
    auto* copy = static_cast<wchar_t*>(kmb_ALC_alloc(heap, (length + 1) * sizeof(wchar_t), alignof(wchar_t)));
    std::memcpy(copy, text, (length + 1) * sizeof(wchar_t));
    return copy;
}

bool kmb_STR_names_in_utf8() {
    const char* set = nl_langinfo(CODESET);
    return std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "ANSI_X3.4-1968") == 0;
}

namespace {

constexpr std::size_t no_form = static_cast<std::size_t>(-1);

// One character in the set from the shift state the bytes before it left;
// the state stays as it was where the set has no form for it.
bool put_in_users_set(std::string& bytes, wchar_t character, std::mbstate_t& state) {
    char out[MB_LEN_MAX];
    std::mbstate_t attempt = state;
    const std::size_t length = std::wcrtomb(out, character, &attempt);
    if (length == no_form) return false;
    state = attempt;
    bytes.append(out, length);
    return true;
}

}  // namespace

std::optional<std::string> kmb_STR_w_to_user_bytes(std::wstring_view text, kmb_STR_unheld unheld) {
    const bool utf8 = kmb_STR_names_in_utf8();
    std::string bytes;
    std::mbstate_t state{};
    char out[4];
    for (wchar_t character : text) {
        const std::uint32_t code = code_of(character);
        if (is_escape(code)) {
            bytes += static_cast<char>(byte_of_escape(code));
            continue;
        }
        if (utf8 && has_utf8_form(code)) {
            bytes.append(out, static_cast<std::size_t>(put_utf8(out, code) - out));
            continue;
        }
        if (!utf8 && put_in_users_set(bytes, character, state)) continue;
        if (unheld == kmb_STR_unheld::give_up) return std::nullopt;
        if (unheld == kmb_STR_unheld::stop) {
            kmb_ERR_fatal(utf8 ? "A file path contains a character that cannot be converted to UTF-8."
                               : "A file path contains a character that the current character set cannot hold.");
        }
        if (utf8 || !put_in_users_set(bytes, L'?', state)) bytes += '?';
    }
    if (!utf8) {
        // Back to the initial shift state: the terminator's own byte is not kept.
        char end[MB_LEN_MAX];
        const std::size_t length = std::wcrtomb(end, L'\0', &state);
        if (length != no_form && length > 1) bytes.append(end, length - 1);
    }
    return bytes;
}

char* kmb_STR_w_to_a_heap(kmb_Heap* heap, const wchar_t* text) {
    const std::string bytes = *kmb_STR_w_to_user_bytes(text, kmb_STR_unheld::stop);
    auto* narrow = static_cast<char*>(kmb_ALC_alloc(heap, bytes.size() + 1, 1));
    std::memcpy(narrow, bytes.c_str(), bytes.size() + 1);
    return narrow;
}

std::string kmb_STR_w_to_shown(const std::wstring& text) {
    return *kmb_STR_w_to_user_bytes(text, kmb_STR_unheld::mark);
}

namespace {

// UTF-8 read character by character. A sequence that names no character
// gives the replacement for its bytes as one, or, with escapes, an escape
// for its first byte alone, the next byte starting afresh, so that every
// byte of the name is kept.
std::wstring from_utf8(const std::string& text, bool escapes) {
    constexpr wchar_t replacement = 0xFFFD;
    std::wstring wide;
    wide.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::uint32_t lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t least = 0;
        if (lead < 0x80) {
            length = 1, code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, least = 0x10000;
        }
        std::size_t taken = 1;
        bool whole = length != 0;
        for (; whole && taken < length; taken++) {
            if (i + taken >= text.size()) {
                whole = false;
                break;
            }
            const std::uint32_t next = static_cast<unsigned char>(text[i + taken]);
            if ((next & 0xC0) != 0x80) {
                whole = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (whole && length > 1 && (code < least || !has_utf8_form(code))) whole = false;
        if (whole) {
            wide += static_cast<wchar_t>(code);
            i += taken;
        } else if (escapes) {
            wide += escape_of(static_cast<unsigned char>(lead));
            i++;
        } else {
            wide += replacement;
            i += taken;
        }
    }
    return wide;
}

}  // namespace

std::wstring kmb_STR_utf8_to_w(const std::string& text) { return from_utf8(text, false); }

namespace {

// Stands where mbrtowc gives no character for the bytes it takes: the C
// library takes the bytes that end a text of a set with a shift state (in
// ISO-2022-JP the switch back to ASCII that ends every name) without giving
// one. No character of any set is negative.
constexpr wchar_t no_character = static_cast<wchar_t>(-1);

// Reads a text in the user's character set. A byte that starts no character
// becomes `stand_in(byte)`; a character cut short by the end of the text either
// ends the walk there (`cut_ends_text`) or is read byte by byte like any other
// byte that starts no character.
std::wstring from_users_set(const std::string& text, wchar_t (*stand_in)(unsigned char byte), bool cut_ends_text) {
    std::wstring wide;
    std::mbstate_t state{};
    std::size_t i = 0;
    while (i < text.size()) {
        wchar_t character = no_character;
        const std::size_t used = std::mbrtowc(&character, text.data() + i, text.size() - i, &state);
        const bool cut = used == static_cast<std::size_t>(-2);
        if (cut || used == static_cast<std::size_t>(-1)) {
            wide += stand_in(static_cast<unsigned char>(text[i]));
            if (cut && cut_ends_text) break;
            state = std::mbstate_t{};
            i++;
            continue;
        }
        if (character != no_character) wide += character;
        i += used == 0 ? 1 : used;
    }
    return wide;
}

// A path shown to the user marks what it cannot read, and after a cut
// character the remaining bytes name nothing.
wchar_t marked(unsigned char) { return kmb_STR_not_text; }

// A name given back to the file system keeps each unread byte as itself.
wchar_t kept_byte(unsigned char byte) { return byte >= 0x80 ? escape_of(byte) : kmb_STR_not_text; }

}  // namespace

std::wstring kmb_STR_path_to_w(const std::string& text) {
    if (kmb_STR_names_in_utf8()) return kmb_STR_utf8_to_w(text);
    return from_users_set(text, marked, true);
}

std::wstring kmb_STR_name_to_w(const std::string& name) {
    if (kmb_STR_names_in_utf8()) return from_utf8(name, true);
    return from_users_set(name, kept_byte, false);
}

std::wstring kmb_STR_name_to_portable(const std::string& name) { return from_utf8(name, true); }

std::string kmb_STR_portable_to_name(const std::wstring& text) {
    std::string name;
    char out[4];
    for (wchar_t character : text) {
        std::uint32_t code = code_of(character);
        if (is_escape(code)) {
            name += static_cast<char>(byte_of_escape(code));
            continue;
        }
        // Only a damaged text holds such a character; the name it gives then
        // names no folder of the computation, which the resume says.
        if (!has_utf8_form(code)) code = static_cast<std::uint32_t>(kmb_STR_not_text);
        name.append(out, static_cast<std::size_t>(put_utf8(out, code) - out));
    }
    return name;
}

const wchar_t* kmb_STR_skip_tab(const wchar_t* position) {
    for (;; position++) {
        if (*position == L'\t') return position + 1;
        if (*position == L'\n') kmb_ERR_fatal("Unexpected end of line.");
        if (*position == 0) kmb_ERR_fatal("Unexpected end of string.");
    }
}
