/*
 * Turns integers, times and byte counts into fixed text forms, and grows the character buffers
 * that callers fill. The text is built as a narrow string; the wide twins convert that string and
 * the console printers pad or print it, so a rule changed in a builder reaches them too. Byte
 * sizes stay in integer arithmetic throughout: optional snapping, choice of unit, then a figure in
 * thousandths of the unit that is cut to three digits. The buffers share two templates and keep
 * their state in the caller's struct, with storage from the guarded allocator.
 */
#include "kalvex/runtime/base/number_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/text.h"

namespace {

// Indexed by the power of 1024, so the order matters: entry 2 is 1024^2 bytes.
constexpr const char* byte_units[] = {" bytes", " KiB", " MiB", " GiB", " TiB", " PiB", " EiB"};

// bytes * 1000 must fit in 64 bits for the figure of three significant digits.
constexpr std::uint64_t largest_undivided = ~std::uint64_t{0} / 1000;

// A run of this many one bits just below a zero (or at the bottom) marks a value
// that sits just below a round binary number.
constexpr int snap_run_length = 6;

constexpr std::uint64_t buffer_initial_capacity = 16;

// Tests the remainder instead of adding divisor - 1 first, which could overflow for large values.
std::uint64_t divide(std::uint64_t value, std::uint64_t divisor, bool round_up) {
    std::uint64_t quotient = value / divisor;
    if (round_up && value % divisor != 0) quotient++;
    return quotient;
}

// Scans from the top bit down, and the first run that is long enough decides. For 2^30 - 2^20,
// bits 29 to 20 are ones and bit 19 ends the run, so unit is 2^20 and the result is 2^30.
std::uint64_t snap(std::uint64_t value) {
    int run = 0;
    for (int bit = 63; bit >= 0; bit--) {
        if ((value >> bit) & 1) {
            run++;
            continue;
        }
        if (run >= snap_run_length) {
            std::uint64_t unit = std::uint64_t{1} << (bit + 1);
            // Clears everything below the run, then adds the run's lowest bit; the carry ripples
            // through the ones into the zero above them.
            return (value & ~(unit - 1)) + unit;
        }
        run = 0;
    }
    // A run reaching bit 0 meets no zero to end it, so it is handled here: 1023 becomes 1024.
    return run >= snap_run_length ? value + 1 : value;
}

// Concatenation by appending: GCC 12 reports a false overlap (-Wrestrict) for a
// literal on the left of std::string's operator+.
template <typename... Parts>
std::string concat(const Parts&... parts) {
    std::string text;
    (text += ... += parts);
    return text;
}

std::string two_digits(std::uint64_t value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(value));
    return text;
}

// The size test also keeps the unsigned subtraction from wrapping when the text is already wider.
std::string pad_left(std::string text, std::uint64_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

int print_text(const std::string& text) {
    kmb_CON_print(text.c_str());
    return static_cast<int>(text.size());
}

}  // namespace

std::string kmb_STR_commas_u64(std::uint64_t value) {
    std::string digits = std::to_string(value);
    std::string text;
    // Length of the leading group, 1 to 3: seven digits give 6 % 3 + 1 = 1, as in 1,234,567.
    std::size_t first_group = (digits.size() - 1) % 3 + 1;
    for (std::size_t i = 0; i < digits.size(); i++) {
        if (i >= first_group && (i - first_group) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string kmb_STR_commas(std::int64_t value) {
    if (value >= 0) return kmb_STR_commas_u64(static_cast<std::uint64_t>(value));
    // The magnitude of the most negative value only fits unsigned.
    return concat("-", kmb_STR_commas_u64(0 - static_cast<std::uint64_t>(value)));
}

std::wstring kmb_STR_commas_w(std::int64_t value) { return kmb_STR_a_to_w_direct(kmb_STR_commas(value)); }

std::string kmb_STR_fixed3(double x) {
    if (x < 0) return concat("-", kmb_STR_fixed3(-x));
    // Half a thousandth up front makes the truncations below round half up: 12.3456 becomes
    // 12.3461, whole 12 and thousandths 346.
    x += 0.0005;
    std::uint64_t whole = static_cast<std::uint64_t>(x);
    std::string text = concat(std::to_string(whole), ".");
    double fraction = (x - static_cast<double>(whole)) * 1000;
    // The product with 1000 can round up to 1000 in floating point; the cap keeps the fraction at
    // three digits.
    std::uint64_t thousandths = std::min<std::uint64_t>(999, static_cast<std::uint64_t>(fraction));
    if (fraction >= 100) {
        text += std::to_string(thousandths);
    } else if (fraction >= 10) {
        text += concat("0", std::to_string(thousandths));
    } else if (fraction >= 1) {
        text += concat("00", std::to_string(thousandths));
    } else {
        text += "000";
    }
    return text;
}

std::wstring kmb_STR_fixed3_w(double x) { return kmb_STR_a_to_w_direct(kmb_STR_fixed3(x)); }

std::string kmb_STR_bytes(std::uint64_t bytes, int mode) {
    const bool round_up = mode == kmb_STR_bytes_round_up;
    if (bytes <= 999) return concat(std::to_string(bytes), byte_units[0]);
    if (bytes <= 1023) {
        // 1000 to 1023 bytes show as a fraction of a KiB: 1000 gives 97 hundredths, or 98 rounded
        // up, and 1023 rounded up gives 100, hence the 1.00 case.
        std::uint64_t hundredths = divide(bytes * 100, 1024, round_up);
        if (hundredths == 100) return concat("1.00", byte_units[1]);
        return concat("0.", two_digits(hundredths), byte_units[1]);
    }

    // Beyond 64 bits for bytes * 1000 the value is carried in units of 1024 bytes,
    // and the later division uses one factor of 1024 less.
    std::uint64_t value = bytes;
    // Factors of 1024 already taken out of value; the shifts below subtract it, while unit still
    // counts from bytes.
    int divided_units = 0;
    if (bytes > largest_undivided) {
        value = divide(bytes, 1024, round_up);
        divided_units = 1;
    }
    if (mode == kmb_STR_bytes_snap) value = snap(value);

    int unit = 1;
    // Stops at the first unit in which the value is below 1000, so 1000 KiB moves on to MiB and
    // shows as 0.97 MiB when rounded down.
    while (static_cast<unsigned __int128>(value) >= static_cast<unsigned __int128>(1000) << (10 * (unit - divided_units))) {
        unit++;
    }
    // 128 bits: a snapped value can pass the 64-bit bound of the multiplication.
    unsigned __int128 scaled = static_cast<unsigned __int128>(value) * 1000;
    unsigned __int128 scale = static_cast<unsigned __int128>(1) << (10 * (unit - divided_units));
    // Thousandths of the unit. The loop above keeps this below 1,000,000, so the narrowing loses
    // nothing: 1536 bytes give 1500.
    std::uint64_t figure = static_cast<std::uint64_t>(scaled / scale);
    if (round_up && scaled % scale != 0) figure++;

    if (figure <= 999) {
        std::uint64_t hundredths = divide(figure, 10, round_up);
        if (hundredths == 100) return concat("1.00", byte_units[unit]);
        return concat("0.", two_digits(hundredths), byte_units[unit]);
    }
    // Drops one digit at a time until three remain; 1500 becomes 150 and prints as 1.50. Rounding
    // up at every step equals rounding up once, and a carry to 1000 falls through to the next
    // form: 9991 becomes 1000, then 100, printed as 10.0.
    figure = divide(figure, 10, round_up);
    if (figure <= 999) return concat(std::to_string(figure / 100), ".", two_digits(figure % 100), byte_units[unit]);
    figure = divide(figure, 10, round_up);
    if (figure <= 999) return concat(std::to_string(figure / 10), ".", std::to_string(figure % 10), byte_units[unit]);
    // A carry to 1000 here moves to the next unit, where 1000 / 1024 is 0.977, or 0.98 rounded up.
    figure = divide(figure, 10, round_up);
    // The leading space keeps the width of the forms with a decimal point.
    if (figure <= 999) return concat(" ", std::to_string(figure), byte_units[unit]);
    // Only rounding up reaches 1000 of a unit.
    return concat("0.98", byte_units[unit + 1]);
}

std::wstring kmb_STR_bytes_w(std::uint64_t bytes, int mode) {
    return kmb_STR_a_to_w_direct(kmb_STR_bytes(bytes, mode));
}

int kmb_CON_print_u64_right(std::uint64_t value, std::uint64_t width) {
    return print_text(pad_left(std::to_string(value), width));
}

int kmb_CON_print_s64_right(std::int64_t value, std::uint64_t width) {
    return print_text(pad_left(std::to_string(value), width));
}

// The commas count towards width.
int kmb_CON_print_u64_commas(std::uint64_t value, std::uint64_t width) {
    return print_text(pad_left(kmb_STR_commas_u64(value), width));
}

void kmb_CON_print_bytes(std::uint64_t bytes, int mode) { print_text(kmb_STR_bytes(bytes, mode)); }

namespace {

// Char appears in no parameter, so callers must name both template arguments. An array the buffer
// already holds is overwritten, not freed.
template <typename Buffer, typename Char>
void buffer_init(kmb_Heap* heap, Buffer& buffer) {
    buffer.data = static_cast<Char*>(kmb_ALC_alloc(heap, buffer_initial_capacity * sizeof(Char), alignof(Char)));
    buffer.length = 0;
    buffer.capacity = buffer_initial_capacity;
}

// Capacity doubles when full (16, 32, 64), so the copying stays proportional to the characters
// pushed. Growth moves the array, so pointers into data don't survive a push.
template <typename Buffer, typename Char>
void buffer_push(kmb_Heap* heap, Buffer& buffer, Char character) {
    if (buffer.length == buffer.capacity) {
        // A buffer that was never given its first array starts at the initial size.
        std::uint64_t capacity = std::max(2 * buffer.length, buffer_initial_capacity);
        // Old and new arrays are live together until the copy is done, so the heap needs room for
        // both.
        Char* grown = static_cast<Char*>(kmb_ALC_alloc(heap, capacity * sizeof(Char), alignof(Char)));
        std::memcpy(grown, buffer.data, buffer.length * sizeof(Char));
        kmb_ALC_free_if(buffer.data);
        buffer.data = grown;
        buffer.capacity = capacity;
    }
    buffer.data[buffer.length++] = character;
}

}  // namespace

void kmb_STR_buffer_init(kmb_Heap* heap, kmb_STR_Buffer& buffer) { buffer_init<kmb_STR_Buffer, char>(heap, buffer); }

void kmb_STR_wbuffer_init(kmb_Heap* heap, kmb_STR_WBuffer& buffer) {
    buffer_init<kmb_STR_WBuffer, wchar_t>(heap, buffer);
}

void kmb_STR_buffer_push(kmb_Heap* heap, kmb_STR_Buffer& buffer, char character) {
    buffer_push(heap, buffer, character);
}

void kmb_STR_wbuffer_push(kmb_Heap* heap, kmb_STR_WBuffer& buffer, wchar_t character) {
    buffer_push(heap, buffer, character);
}
