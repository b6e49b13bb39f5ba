#pragma once

#include <cstdint>
#include <string>

struct kmb_Heap;

// The fixed forms in which kalvex shows counts, sizes and times, as console
// printers and as text builders (narrow, and a wide twin with the same characters).

// 64 log10 2: the decimal digits of one 64-bit word, for the digit counts
// shown of a number of words.
inline constexpr double kmb_digits_per_word = 19.265919722494797;

// Byte-size rounding modes.
inline constexpr int kmb_STR_bytes_round_down = 0;
inline constexpr int kmb_STR_bytes_round_up = 1;
// Rounds down after snapping a value just below a round binary number up to it, so
// that a memory size a little under 2^30 bytes shows as 1.00 GiB.
inline constexpr int kmb_STR_bytes_snap = -1;

// Right-aligned decimals: spaces on the left up to width; a longer number is
// printed whole. Return the characters printed.
int kmb_CON_print_u64_right(std::uint64_t value, std::uint64_t width);
int kmb_CON_print_s64_right(std::int64_t value, std::uint64_t width);

// Decimal with "," between groups of three digits, right-aligned in width
// (0 = no padding). Returns the characters printed.
int kmb_CON_print_u64_commas(std::uint64_t value, std::uint64_t width);

// Three significant digits and a binary unit, e.g. "1.50 KiB", " 953 MiB".
void kmb_CON_print_bytes(std::uint64_t bytes, int mode);

std::string kmb_STR_commas(std::int64_t value);
std::wstring kmb_STR_commas_w(std::int64_t value);
// The unsigned twin, for counts that may exceed the signed range.
std::string kmb_STR_commas_u64(std::uint64_t value);

// Seconds with three decimals, rounded half up: 12.3456 gives "12.346".
std::string kmb_STR_fixed3(double x);
std::wstring kmb_STR_fixed3_w(double x);

std::string kmb_STR_bytes(std::uint64_t bytes, int mode);
std::wstring kmb_STR_bytes_w(std::uint64_t bytes, int mode);

// Growable character buffers that text-file readers fill one character at a time.
// Storage comes from kmb_ALC_alloc on the given heap (null = C heap) and is freed
// with kmb_ALC_free_if(data); the buffers hold no terminator.
struct kmb_STR_Buffer {
    char* data;
    std::uint64_t length;
    std::uint64_t capacity;
};
struct kmb_STR_WBuffer {
    wchar_t* data;
    std::uint64_t length;
    std::uint64_t capacity;
};

void kmb_STR_buffer_init(kmb_Heap* heap, kmb_STR_Buffer& buffer);
void kmb_STR_wbuffer_init(kmb_Heap* heap, kmb_STR_WBuffer& buffer);
void kmb_STR_buffer_push(kmb_Heap* heap, kmb_STR_Buffer& buffer, char character);
void kmb_STR_wbuffer_push(kmb_Heap* heap, kmb_STR_WBuffer& buffer, wchar_t character);
