/*
 * Turns text, numbers, arrays and colours into characters on standard output. Nearly all of it
 * runs through emit_text or emit, which use the wide or the narrow printf to suit the stream's
 * orientation; only names go round the stream, straight to the descriptor. The emit helpers do not
 * flush, so the functions that call them must do so once their piece is complete. Labelled lines
 * are built from the public printers in a fixed order: white, label, colour, value, white. The
 * terminal itself holds the current colour, so a printer that left out the last white would tint
 * whatever follows.
 */
#include "kalvex/runtime/base/console.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/text.h"

namespace {

// The orientation is asked on every call rather than remembered: output made
// before the top level fixes standard output as wide goes the narrow way.
bool stdout_is_wide() {
    // Mode 0 only queries. A stream with no orientation yet gives 0 and counts as narrow; the
    // printf that follows then fixes it as narrow, and a later fwide call cannot turn it.
    return std::fwide(stdout, 0) > 0;
}

// One character, as the byte of its low 8 bits.
void emit(bool wide, unsigned char c) {
    // The call must match the orientation, since byte output on a wide stream is not allowed, nor
    // the reverse. In wprintf a plain %c converts the byte as btowc does, so the result for bytes
    // above 127 depends on the locale.
    if (wide) {
        std::wprintf(L"%c", static_cast<int>(c));
    } else {
        std::printf("%c", static_cast<int>(c));
    }
}

void emit_text(const char* text) {
    const bool wide = stdout_is_wide();
    for (; *text != '\0'; ++text) {
        // Going through unsigned char keeps bytes above 127 positive where char is signed.
        emit(wide, static_cast<unsigned char>(*text));
    }
}

// Patches a writable copy of the escape: indexes 2 and 3 hold the weight, index 6 the last digit
// of the colour. colour(false, '1') sends ESC[22;31m, and colour(true, '1') sends ESC[01;31m.
void colour(bool bright, char hue) {
    char sequence[] = "\x1b[01;30m";
    if (!bright) {
        sequence[2] = '2';
        sequence[3] = '2';
    }
    sequence[6] = hue;
    emit_text(sequence);
    std::fflush(stdout);
}

// Digits produced from the least significant end; 20 covers 2^64 - 1.
int emit_u64(uint64_t value) {
    char digits[21];
    char* first = digits + 20;
    *first = '\0';
    // The test comes after the first digit, so 0 prints as "0" and not as an empty text.
    do {
        *--first = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    emit_text(first);
    // The distance from the first digit to the terminator is the length: 305 starts at digits + 17
    // and gives 3.
    return static_cast<int>(digits + 20 - first);
}

int emit_s64(int64_t value) {
    if (value >= 0) {
        return emit_u64(static_cast<uint64_t>(value));
    }
    // The sign is printed apart and counted by the 1 added below: -5 prints "-" and "5" and
    // returns 2.
    emit_text("-");
    // Negated in unsigned arithmetic so that the smallest value has a magnitude.
    return 1 + emit_u64(0 - static_cast<uint64_t>(value));
}

// One overload for each element type lets print_array serve them all. Small integers are widened
// to 64 bits first, so a uint8_t of 65 prints as the number 65, not as a letter.
void emit_element(uint64_t value) { emit_u64(value); }
void emit_element(uint32_t value) { emit_u64(value); }
void emit_element(uint16_t value) { emit_u64(value); }
void emit_element(uint8_t value) { emit_u64(value); }
void emit_element(int64_t value) { emit_s64(value); }
void emit_element(int32_t value) { emit_s64(value); }
void emit_element(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    emit_text(text);
}

// With last_first the index runs down from count - 1: {1, 2, 3} prints as {3,2,1}. With a count of
// 0 the loop never runs and values is not read. The flush comes once, after the whole array.
template <typename T>
void print_array(const T* values, size_t count, bool last_first) {
    emit_text("{");
    for (size_t i = 0; i < count; ++i) {
        if (i != 0) {
            emit_text(",");
        }
        emit_element(values[last_first ? count - 1 - i : i]);
    }
    emit_text("}\n");
    std::fflush(stdout);
}

}  // namespace

void kmb_CON_print(const char* text) {
    emit_text(text);
    std::fflush(stdout);
}

void kmb_CON_wprint(const wchar_t* text) {
    const bool wide = stdout_is_wide();
    for (; *text != L'\0'; ++text) {
        // The mask drops the upper bits: U+20AC goes out as byte 0xAC. This suits ASCII text;
        // names need kmb_CON_print_name.
        emit(wide, static_cast<unsigned char>(static_cast<uint32_t>(*text) & 0xFF));
    }
    std::fflush(stdout);
}

void kmb_CON_print_name(const std::wstring& name) {
    const std::string bytes = kmb_STR_w_to_shown(name);
    // The stream converts every character it is given; the name's bytes are
    // already those of the user's set and go out as they are, after what the
    // stream holds.
    std::fflush(stdout);
    for (std::size_t done = 0; done < bytes.size();) {
        // write may take only part of the bytes, so the next call starts behind those already
        // written.
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        // An error or a count of 0 ends the loop, as retrying might never finish; the rest of the
        // name is then not shown. The test must come before the cast, which would turn -1 into a
        // huge count.
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
}

void kmb_CON_red(bool bright) { colour(bright, '1'); }
void kmb_CON_green(bool bright) { colour(bright, '2'); }
void kmb_CON_yellow(bool bright) { colour(bright, '3'); }
void kmb_CON_blue(bool bright) { colour(bright, '4'); }
void kmb_CON_purple(bool bright) { colour(bright, '5'); }
void kmb_CON_teal(bool bright) { colour(bright, '6'); }

void kmb_CON_white() { colour(true, '7'); }

void kmb_CON_reset() {
    // 39 and 49 select the default text and background colours; the weight set by an earlier
    // colour is not touched.
    kmb_CON_print("\x1b[39;49m");
}

void kmb_CON_set_colour(char letter) {
    switch (letter) {
        case 'B': kmb_CON_blue(true); break;
        case 'G': kmb_CON_green(true); break;
        case 'P': kmb_CON_purple(true); break;
        case 'R': kmb_CON_red(true); break;
        case 'T': kmb_CON_teal(true); break;
        case 'Y': kmb_CON_yellow(true); break;
        case 'b': kmb_CON_blue(false); break;
        case 'g': kmb_CON_green(false); break;
        case 'p': kmb_CON_purple(false); break;
        case 'r': kmb_CON_red(false); break;
        case 't': kmb_CON_teal(false); break;
        case 'y': kmb_CON_yellow(false); break;
        default: kmb_CON_white(); break;
    }
}

int kmb_CON_print_u64(uint64_t value) {
    const int printed = emit_u64(value);
    std::fflush(stdout);
    return printed;
}

int kmb_CON_print_s64(int64_t value) {
    const int printed = emit_s64(value);
    std::fflush(stdout);
    return printed;
}

void kmb_CON_print_g(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    kmb_CON_print(text);
}

void kmb_CON_print_f3(double value) {
    // %0.3f of the largest double needs 309 digits before the point.
    char text[400];
    // The longest result is the most negative double: a sign, 309 digits, the point, 3 decimals
    // and the terminator make 315 characters.
    std::snprintf(text, sizeof text, "%0.3f", value);
    kmb_CON_print(text);
}

void kmb_CON_print_pointer(const void* address) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", address);
    kmb_CON_print(text);
}

void kmb_CON_yes_no(bool flag) {
    if (flag) {
        kmb_CON_green(true);
        kmb_CON_print("Yes");
    } else {
        kmb_CON_red(true);
        kmb_CON_print("No");
    }
    kmb_CON_white();
    kmb_CON_print("\n");
}

void kmb_CON_print_u64_list(const uint64_t* values, size_t count) { print_array(values, count, false); }
void kmb_CON_print_u64_array(const uint64_t* values, size_t count) { print_array(values, count, false); }
void kmb_CON_print_s64_array(const int64_t* values, size_t count) { print_array(values, count, false); }
void kmb_CON_print_u8_array(const uint8_t* values, size_t count) { print_array(values, count, false); }
void kmb_CON_print_u16_array(const uint16_t* values, size_t count) { print_array(values, count, false); }
void kmb_CON_print_u32_array(const uint32_t* values, size_t count) { print_array(values, count, false); }
void kmb_CON_print_s32_array(const int32_t* values, size_t count) { print_array(values, count, false); }
void kmb_CON_print_u32_array_rev(const uint32_t* values, size_t count) { print_array(values, count, true); }
void kmb_CON_print_u64_array_rev(const uint64_t* values, size_t count) { print_array(values, count, true); }
void kmb_CON_print_f64_array(const double* values, size_t count) { print_array(values, count, false); }

void kmb_CON_print_setting(const char* label, const char* value, char letter) {
    kmb_CON_white();
    kmb_CON_print(label);
    kmb_CON_set_colour(letter);
    kmb_CON_print(value);
    kmb_CON_white();
    kmb_CON_print("\n");
}

void kmb_CON_print_column(const char* label, size_t column, const char* value, char letter) {
    kmb_CON_white();
    kmb_CON_print(label);
    // Pads by the label's bytes: "ab" with column 5 gets three spaces. A label as long as the
    // column or longer gets none, so its value follows directly.
    for (size_t length = std::strlen(label); length < column; ++length) {
        emit_text(" ");
    }
    kmb_CON_set_colour(letter);
    kmb_CON_print(value);
    kmb_CON_white();
    kmb_CON_print("\n");
}

// The unit stands in white after one space, outside the value's colour. An empty unit still leaves
// that space before the newline.
void kmb_CON_print_setting_u64(const char* label, uint64_t number, const char* unit, char letter) {
    kmb_CON_white();
    kmb_CON_print(label);
    kmb_CON_set_colour(letter);
    kmb_CON_print_u64(number);
    kmb_CON_white();
    kmb_CON_print(" ");
    kmb_CON_print(unit);
    kmb_CON_print("\n");
}

void kmb_CON_print_setting_commas(const char* label, uint64_t number, const char* unit, char letter) {
    kmb_CON_white();
    kmb_CON_print(label);
    kmb_CON_set_colour(letter);
    kmb_CON_print_u64_commas(number, 0);
    kmb_CON_white();
    kmb_CON_print(" ");
    kmb_CON_print(unit);
    kmb_CON_print("\n");
}

void kmb_CON_print_setting_g(const char* label, const char* unit, char letter, double value) {
    kmb_CON_white();
    kmb_CON_print(label);
    kmb_CON_set_colour(letter);
    kmb_CON_print_g(value);
    kmb_CON_white();
    kmb_CON_print(" ");
    kmb_CON_print(unit);
    kmb_CON_print("\n");
}

// The leading newline ends a line that may be half written. The caller has to end the warning's
// own line.
void kmb_CON_warning(const char* text) {
    kmb_CON_print("\n");
    kmb_CON_red(true);
    kmb_CON_print(text);
    kmb_CON_white();
}
