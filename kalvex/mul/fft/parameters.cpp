/*
 * Picks a transform size for a product's bit count and takes operands through it: words are cut
 * into b-bit points, transformed, multiplied and inverted in one driver call, then joined back
 * into words. The split path calls forward_c32 per operand and then one inverse, with the same
 * size code and point width throughout. The fused path does the whole product modulo 2^(N b) + 1
 * in one call. An inverse overwrites the spectrum it works in.
 */
#include "kalvex/mul/fft/parameters.h"

#include <algorithm>

#include "kalvex/mul/fft/drivers.h"
#include "kalvex/mul/fft/fft_parameters.h"
#include "kalvex/mul/fft/point_conversion.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_FFTv2 {

namespace {

constexpr std::int32_t no_size_row = -4;
constexpr std::int32_t no_exact_row = -3;

const TableRow& size_row(km_u64 bits) {
    const int row = size_row_for(bits);
    // Tested before the cast, which would turn a negative row into a huge index.
    if (row < 0) {
        throw km_exception(no_size_row, nullptr);
    }
    return size_table[static_cast<std::size_t>(row)];
}

const TableRow& exact_row(km_u64 bits) {
    const int row = exact_row_for(bits);
    if (row < 0) {
        throw km_exception(no_exact_row, nullptr);
    }
    return exact_table[static_cast<std::size_t>(row)];
}

std::int32_t* points_of(void* memory) { return static_cast<std::int32_t*>(memory); }
double* spectrum_of(void* memory) { return static_cast<double*>(memory); }

}  // namespace

btp_t::btp_t(const km_MULv3::TwiddleTables* tables, km_u64 bits, int code, int width)
    : abstract_ntp(tables, bits, 0, 0), size_code(code), point_bits(width) {
    decode_size();
}

btp_t::btp_t(const km_MULv3::TwiddleTables* tables, km_u64 bits) : btp_t(tables, bits, size_row(bits)) {}

btp_t::btp_t(const km_MULv3::TwiddleTables* tables, km_u64 bits, const TableRow& row)
    : btp_t(tables, bits, static_cast<int>(row.code), static_cast<int>(row.point_bits)) {}

// The transform wraps at bit N * b, so only a row with exactly that total gives the modulus 2^bits
// + 1.
btp_t btp_t::init_exact(km_u64 bits, const km_MULv3::TwiddleTables* tables) {
    const TableRow& row = exact_row(bits);
    return btp_t(tables, bits, static_cast<int>(row.code), static_cast<int>(row.point_bits));
}

btp_t btp_t::init_code(const km_MULv3::TwiddleTables* tables, int code, int width) {
    btp_t parameters(tables, 0, code, width);
    parameters.bits = parameters.capacity_bits;
    return parameters;
}

// N = 192 (factor 3, power 6) with b = 16 gives a 1536-byte spectrum, 768 bytes of points and a
// capacity of 3072 bits.
void btp_t::decode_size() {
    odd_factor = code_odd_factor(size_code);
    power = code_power(size_code);
    length = code_length(size_code);
    transform_bytes = 8 * length;
    point_bytes = 4 * length;
    scratch_bytes = point_bytes;
    capacity_bits = length * static_cast<km_u64>(point_bits);
}

const void* btp_t::table() const { return tables == nullptr ? nullptr : tables->fft_table; }

void btp_t::forward_c32(void* T, const km_u32* A, km_pL AL, void* S) const {
    const km_u64 b = static_cast<km_u64>(point_bits);
    // An operand within the lower half of the points needs only half a pass.
    if (32 * AL < (length / 2) * b) {
        // For N = 192 and b = 16 half the points hold 48 words: 47 words come here, 48 take the
        // full pass. The upper half of S stays unwritten; forward_half takes it as zero without
        // reading it.
        words_to_points(points_of(S), length / 2, A, AL, point_bits);
        km_FFTv2::forward_half(points_of(S), spectrum_of(T), size_code, table());
    } else {
        words_to_points(points_of(S), length, A, AL, point_bits);
        km_FFTv2::forward(points_of(S), spectrum_of(T), size_code, table());
    }
}

namespace {

// Words [start, end) of the points: straight into C from word 0, else joined
// in the spent spectrum T (8N bytes hold every word the N points make) and
// copied from there.
void write_window(const std::int32_t* points, km_u64 N, int b, void* T, km_u32* C, km_pL start, km_pL end) {
    if (start == 0) {
        points_to_words(points, N, C, end, b);
        return;
    }
    auto* words = static_cast<km_u32*>(T);
    points_to_words(points, N, words, end, b);
    std::copy(words + start, words + end, C);
}

}  // namespace

// The driver drops the carry out of the top point, so the square must stay below 2^(N b) to come
// out whole.
void btp_t::inverse_sqr_c32(void* T, km_u32* C, km_pL start, km_pL end, void* S) const {
    square_inverse(points_of(S), spectrum_of(T), size_code, point_bits, table());
    write_window(points_of(S), length, point_bits, T, C, start, end);
}

void btp_t::inverse_mul_c32(void* T1, void* T2, km_u32* C, km_pL start, km_pL end, void* S) const {
    multiply_inverse(points_of(S), spectrum_of(T1), spectrum_of(T2), size_code, point_bits, table());
    write_window(points_of(S), length, point_bits, T1, C, start, end);
}

bool btp_t::same_parameters(const km_MULv3::abstract_btp& other) const {
    return static_cast<const btp_t&>(other).size_code == size_code;
}

// X = 2^(16 n) squares to 2^(32 n), which n words cannot hold: they come back zero and the result
// is 1.
km_u32 btp_t::sqr_c32_fused(km_u32* X, km_pL n, void* T) const {
    std::int32_t* points = points_of(T);
    double* spectrum = spectrum_of(static_cast<unsigned char*>(T) + point_bytes);
    words_to_points(points, length, X, n, point_bits);
    km_FFTv2::forward(points, spectrum, size_code, table());
    const km_u32 top = square_inverse_fused(points, spectrum, size_code, point_bits, table());
    points_to_words(points, length, X, n, point_bits);
    return top;
}

km_u32 btp_t::mul_c32_fused(km_u32* X, const km_u32* Y, km_pL n, void* T) const {
    std::int32_t* points = points_of(T);
    double* A = spectrum_of(static_cast<unsigned char*>(T) + point_bytes);
    double* B = A + length;
    words_to_points(points, length, X, n, point_bits);
    km_FFTv2::forward(points, A, size_code, table());
    // X's points are already transformed into A, so their buffer is free again. X itself is
    // written only after the inverse, so Y may be the same array.
    words_to_points(points, length, Y, n, point_bits);
    km_FFTv2::forward(points, B, size_code, table());
    const km_u32 top = multiply_inverse_fused(points, A, B, size_code, point_bits, table());
    points_to_words(points, length, X, n, point_bits);
    return top;
}

}  // namespace km_FFTv2
