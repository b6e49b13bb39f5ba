// The text form of the checkpoint file: entry lines, section headers, the
// splitting into frames, the seal, and the 16-bit encoding on disk.
//
// The file is a wide text; each line ends in CR LF. An entry line is the key,
// TAB, the value. A section header is a blank line, a line of 64 '=', "==> "
// and the section name, and one more blank line. Section separators and the
// end mark count only at the start of a line, so values (paths, event-log
// lines) may hold '=' and '*' freely.
//
// Every malformed text is a fatal stop: the file is the only record of a
// computation that may have run for days, so nothing is guessed. Readers take
// a position in a text and return the position of the next line; npos stands
// for "no such thing" where the reader may legitimately find nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const wchar_t* kxr_checkpoint_file_name = L"kalvex Checkpoint File.txt";
inline constexpr const wchar_t* kxr_checkpoint_new_file_name = L"kalvex Checkpoint File (new).txt";
inline constexpr const wchar_t* kxr_CPT_end_mark = L"\r\n** End Stack Frames **\r\n\r\n";
inline constexpr std::size_t kxr_CPT_npos = std::wstring::npos;

void kxr_CPT_section_header(std::wstring& out, const wchar_t* name);
void kxr_CPT_write_entry(std::wstring& out, const wchar_t* key, const std::wstring& value);
void kxr_CPT_write_int(std::wstring& out, const wchar_t* key, std::int64_t value);
// A double as the signed decimal of its bit pattern, so it comes back exact.
void kxr_CPT_write_double(std::wstring& out, const wchar_t* key, double value);

// Copies the frame that starts at the next '=' opening a line into out and
// returns the position after it; npos when a '*' opening a line comes first
// (the end mark). No '=' and no '*': "Unexpected end of string.".
std::size_t kxr_CPT_split_frame(const std::wstring& text, std::size_t position, std::wstring& out);
// Skips a section header: the position of its first entry line, npos when a
// '*' comes before the header's '='.
std::size_t kxr_CPT_skip_entry(const std::wstring& text, std::size_t position);
// The value of the entry line at position; the position of the next line.
// Integers are refused when they do not fit 64 signed bits ("Number out of
// range.").
std::size_t kxr_CPT_read_int(const std::wstring& text, std::size_t position, std::int64_t& value);
std::size_t kxr_CPT_read_double(const std::wstring& text, std::size_t position, double& value);
std::size_t kxr_CPT_read_text(const std::wstring& text, std::size_t position, std::wstring& value);
// A folder or file name, kept as the bytes the file system was given for it
// (kmb_STR_name_to_portable), so that a resume under other language settings
// opens the same folders; read back as the wide path that names those bytes
// under the settings of the resume.
void kxr_CPT_write_name(std::wstring& out, const wchar_t* key, const std::wstring& path);
std::size_t kxr_CPT_read_name(const std::wstring& text, std::size_t position, std::wstring& path);
// A folder's name read from the checkpoint: the position after its line,
// the wide path of the folder, and whether the letters of the name found it
// rather than its bytes.
struct kxr_CPT_Folder {
    std::size_t next;
    std::wstring path;
    bool by_letters;
};
// A folder's name as kxr_CPT_read_name reads it where found (given the bytes
// of a folder) takes that folder. Else, for a text that the version before
// names were kept as bytes wrote (the letters of the name, no byte kept as
// such), the first of the letters' byte forms that found takes: each letter
// as its Latin-1 byte, then the letters in the user's character set. Where
// none does, the name as read, for the caller's refusal.
kxr_CPT_Folder kxr_CPT_read_folder(const std::wstring& text, std::size_t position,
                                   bool (*found)(const std::string& folder));
// What a resume says of a folder found by its letters, naming what it is
// (e.g. "swap path") and why found took it.
void kxr_CPT_print_found_by_letters(const kxr_CPT_Folder& folder, const char* what, const char* why);
// As kxr_CPT_read_int, then refuses values outside [low, high] with the
// checkpoint's corruption stop: a count or size taken from the file must not
// drive an allocation or a file size beyond what a computation can have.
std::size_t kxr_CPT_read_int_in(const std::wstring& text, std::size_t position, std::int64_t low,
                                std::int64_t high, std::int64_t& value);

// The seal: SHA-256 of the text as 32-bit little-endian units, 64 lower-case
// hexadecimal digits.
std::string kxr_CPT_hash(const std::wstring& text);
// Characters the 16-bit file form cannot carry (beyond U+10FFFF, or lone
// surrogates other than the bytes of names) become U+FFFD, so what is hashed
// is exactly what is read back.
std::wstring kxr_CPT_sanitize(const std::wstring& text);
// The 16-bit little-endian form; characters above U+FFFF as surrogate pairs.
std::vector<unsigned char> kxr_CPT_encode(const std::wstring& text);
// Back to characters; a surrogate pair becomes its character, an odd trailing
// byte is dropped, a lone surrogate stays as it is (the seal then refuses it).
std::wstring kxr_CPT_decode(const unsigned char* bytes, std::size_t count);

// The checkpoint's stop for a text that is well formed but cannot be what a
// computation wrote.
[[noreturn]] void kxr_CPT_corrupted();
inline constexpr const char* kxr_CPT_corrupted_message = "Invalid Checkpoint";
