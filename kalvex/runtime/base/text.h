#pragma once

#include <optional>
#include <string>
#include <string_view>

struct kmb_Heap;

// Conversions between the narrow texts of kalvex (messages, names, the event log),
// its wide texts (paths, checkpoint and validation texts) and the 16-bit units
// written to files. The "direct" conversions know no code page: ASCII only.

// directory + "/" (unless the directory is empty or already ends in "/" or "\")
// + file_name. The directory is taken over and left empty.
std::wstring kmb_STR_path_join(std::wstring& directory, const std::wstring& file_name);

// A byte or character above 127 prints a warning naming the conversion and ends
// the program with exit status 1: no part of kalvex can go on with a text it
// cannot represent.
std::wstring kmb_STR_a_to_w_direct(const std::string& text);
std::string kmb_STR_w_to_a_direct(const std::wstring& text);

// Unit for character: each unit zero-extended, each character cut to its low 16
// bits; surrogate pairs are neither combined nor formed.
std::wstring kmb_STR_u16_to_w(const std::u16string& text);
std::u16string kmb_STR_w_to_u16(const std::wstring& text);

// Zero-terminated copy from kmb_ALC_alloc (alignment 4) on the heap (null = C
// heap); free it with kmb_ALC_free_if.
wchar_t* kmb_STR_wdup(kmb_Heap* heap, const wchar_t* text);

// File names go to the file system in the user's character set (the locale's
// LC_CTYPE, which the top level takes from the environment), as the user typed
// them: a folder named in Latin-1 is the folder of those Latin-1 bytes. Where
// that set is UTF-8, or where none was chosen (the C locale, whose ASCII holds
// no other name), names are UTF-8.
bool kmb_STR_names_in_utf8();

// A byte of a file-system name that is no text in the user's character set (a
// folder named in another set, read back from a checkpoint made under other
// settings) stands in a wide path as the character U+DC80 + (byte - 0x80), a
// lone surrogate that no typed text holds; kmb_STR_w_to_a_heap gives the byte
// back unchanged in every character set.
inline constexpr wchar_t kmb_STR_byte_first = 0xDC80;
inline constexpr wchar_t kmb_STR_byte_last = 0xDCFF;

// What the walk into the user's character set does with a letter that set
// cannot hold (in UTF-8 a surrogate other than a byte's, or a value above
// 0x10FFFF).
enum class kmb_STR_unheld {
    stop,     // the fatal stop of a name for the file system
    mark,     // a "?" in its place, for a name shown to the user
    give_up,  // no bytes at all, for a caller with other forms to try
};

// The bytes of a wide text in the user's character set, as the file system
// gets them: a byte kept as such (kmb_STR_byte_first) is that byte, every
// other character its form in the set (UTF-8 where kmb_STR_names_in_utf8).
// The bytes end in the set's initial shift state, so that a stateful set
// (ISO-2022-JP) names the same file whatever follows, and a "?" in place of
// a letter is written in the shift state the letters before it left. No
// bytes (std::nullopt) only where the walk gives up.
std::optional<std::string> kmb_STR_w_to_user_bytes(std::wstring_view text, kmb_STR_unheld unheld);

// The narrow name handed to the C library for a wide path, zero-terminated,
// from kmb_ALC_alloc (alignment 1) on the heap (null = C heap). A character that
// has no form there (in UTF-8 a surrogate other than a byte's, or a value above
// 0x10FFFF) is a fatal stop, because any lossy substitute could name another
// file (kmb_STR_w_to_user_bytes, kmb_STR_unheld::stop).
char* kmb_STR_w_to_a_heap(kmb_Heap* heap, const wchar_t* text);

// The bytes of a wide path as the file system gets them (kmb_STR_w_to_a_heap),
// for showing it: a character that has no form in the user's character set
// shows as "?" instead of stopping the program (kmb_STR_unheld::mark).
std::string kmb_STR_w_to_shown(const std::wstring& text);

// The wide path that names exactly these bytes when kmb_STR_w_to_a_heap hands
// it to the file system under the current settings: each byte that starts no
// character of the user's set stands as its own character (kmb_STR_byte_first).
std::wstring kmb_STR_name_to_w(const std::string& name);

// A name as files that outlive the settings keep it (the checkpoint): the
// bytes read as UTF-8 whatever the user's character set, each byte that is no
// part of a UTF-8 character as its own character (kmb_STR_byte_first). A
// resume under other settings opens the very folders of the run it resumes,
// and a name written as UTF-8 reads as the text it always was.
std::wstring kmb_STR_name_to_portable(const std::string& name);
// The bytes back.
std::string kmb_STR_portable_to_name(const std::wstring& text);

// The wide path for a narrow name the C library gave back (a folder listing, a
// working directory), read in the same character set as kmb_STR_w_to_a_heap
// writes. A byte that starts no character, or a sequence cut short (in UTF-8
// also overlong or naming no character), becomes U+FFFD: such a name is only
// ever shown, never opened.
std::wstring kmb_STR_path_to_w(const std::string& text);
// The same, read as UTF-8 whatever the user's character set.
std::wstring kmb_STR_utf8_to_w(const std::string& text);

// The character that stands for bytes of the user's input that are no text in
// the user's character set (the console reader's replacement). A path holding
// it cannot be told to the file system as typed.
inline constexpr wchar_t kmb_STR_not_text = 0xFFFD;

// The position just after the next TAB. A line feed or the terminating zero
// before it is a fatal stop ("Unexpected end of line." / "Unexpected end of
// string.").
const wchar_t* kmb_STR_skip_tab(const wchar_t* position);
