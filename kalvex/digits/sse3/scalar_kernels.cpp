// The SSE3 build converts words and digits with the scalar kernels; the later
// builds link their vector kernels (../sse41/) under the same names.
#include "kalvex/digits/scalar_digit_kernels.h"

void kmh_CVN_raw_to_u64_dec(std::uint64_t* out, const char* digits, std::uint64_t words) {
    kmh_CVN_scalar::raw_to_u64_dec(out, digits, words);
}

void kmh_CVN_u64_to_raw_dec_forward(char* out, const std::uint64_t* words, std::uint64_t count) {
    kmh_CVN_scalar::u64_to_raw_dec_forward(out, words, count);
}

void kmh_CVN_u64_to_raw_hex_forward(char* out, const std::uint64_t* words, std::uint64_t count) {
    kmh_CVN_scalar::u64_to_raw_hex_forward(out, words, count);
}

void kmh_CVN_u64_to_str_dec(char* out, const std::uint64_t* words, std::uint64_t count) {
    kmh_CVN_scalar::u64_to_str_dec(out, words, count);
}

void kmh_CVN_u64_to_str_hex(char* out, const std::uint64_t* words, std::uint64_t count) {
    kmh_CVN_scalar::u64_to_str_hex(out, words, count);
}

void kmh_CVN_u64_to_raw_dec(char* out, const std::uint64_t* words, std::uint64_t count) {
    kmh_CVN_scalar::u64_to_raw_dec(out, words, count);
}

void kmh_CVN_u64_to_raw_hex(char* out, const std::uint64_t* words, std::uint64_t count) {
    kmh_CVN_scalar::u64_to_raw_hex(out, words, count);
}
