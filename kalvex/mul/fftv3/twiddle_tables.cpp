#include <algorithm>
#include <cmath>
#include <new>

#include "kalvex/mul/fftv3/fftv3.h"

namespace km_FFTv3 {

namespace {

constexpr km_u64 part_alignment = 64;
// Both length tables start above this shape; it is the smallest ever used.
constexpr int32_t fixed_shift = 7;

km_u64 round_up(km_u64 bytes) { return (bytes + part_alignment - 1) & ~(part_alignment - 1); }

// Sub-transforms of a shape are f * 2^(k - 3) points long (the first pass
// leaves four of them).
int32_t level_of(int32_t shift) { return shift - 3; }

bool planned_family(int32_t family) { return family == 1 || family == 3 || family == 5 || family == 7; }

// e^{2 pi i num / den}, both halves exactly rounded from one argument in long
// double; entries feed every product, so their error bounds the rounding
// error of the largest transforms.
void root(double* out, km_u64 num, km_u64 den) {
    constexpr long double two_pi = 6.283185307179586476925286766559005768L;
    const long double angle = two_pi * static_cast<long double>(num) / static_cast<long double>(den);
    long double sine = 0;
    long double cosine = 0;
    sincosl(angle, &sine, &cosine);
    out[0] = static_cast<double>(cosine);
    out[1] = static_cast<double>(sine);
}

km_u64 header_bytes() { return round_up(sizeof(table_t)); }
km_u64 pow2_bytes(int32_t level) { return level > 0 ? round_up(16 * (km_u64{1} << (level - 1))) : 0; }
km_u64 odd_bytes(int32_t family, int32_t level) {
    return family > 1 ? round_up(16 * static_cast<km_u64>(family - 1) << level) : 0;
}
// Four outputs of each of the N / 4 positions of the first pass.
km_u64 boundary_row_bytes(int32_t family, int32_t shift) {
    return round_up(16 * (static_cast<km_u64>(family) << (shift - 1)));
}
// Own rows for the shifts from the smallest one up to dense_shift_limit, and
// the row of the largest shift.
constexpr int32_t smallest_row_shift = 5;
km_u64 boundary_bytes(int32_t family, int32_t max_shift) {
    if (max_shift == 0) return 0;
    km_u64 bytes = boundary_row_bytes(family, max_shift);
    for (int32_t k = smallest_row_shift; k < max_shift && k <= dense_shift_limit; ++k) {
        bytes += boundary_row_bytes(family, k);
    }
    return bytes;
}

// Output o of position m of the first pass: e^{2 pi i m (4o + 1) / (4N)}.
void build_boundary_row(double* row, int32_t family, int32_t shift) {
    const km_u64 points = static_cast<km_u64>(family) << (shift - 1);
    const km_u64 positions = points / 4;
    for (km_u64 o = 0; o < 4; ++o) {
        for (km_u64 m = 0; m < positions; ++m) root(row + 2 * (o * positions + m), m * (4 * o + 1), 4 * points);
    }
}

}  // namespace

void table_d::plan(km_u64 max_bits) {
    // Every general row up to the one that covers max_bits, and every exact
    // row up to max_bits (the block products of the hybrid transform). The
    // front end plans with the length of the whole computation, far beyond
    // the last row in large runs: the plan then covers every row instead of
    // refusing, since no product that long ever reaches this module.
    widen(ctp_t{1, fixed_shift, 16, 128, 2048});
    for (const length_row& r : general_table) {
        ctp_t shape;
        ctp_t::from_shape(shape, r.family, r.shift, r.bits);
        widen(shape);
        if (r.length >= max_bits) break;
    }
    for (const length_row& r : exact_table) {
        if (r.length > max_bits) break;
        ctp_t shape;
        ctp_t::from_shape(shape, r.family, r.shift, r.bits);
        widen(shape);
    }
}

void table_d::widen(const ctp_t& shape) {
    if (!planned_family(shape.family) || shape.shift < 5) return;
    max_shift[shape.family] = std::max(max_shift[shape.family], shape.shift);
    int32_t pow2_level = 0;
    bytes = header_bytes();
    for (int32_t family = 1; family < 8; family += 2) {
        const int32_t shift = max_shift[family];
        if (shift == 0) continue;
        pow2_level = std::max(pow2_level, level_of(shift));
        bytes += odd_bytes(family, level_of(shift)) + boundary_bytes(family, shift);
    }
    bytes += pow2_bytes(pow2_level);
}

void* table_d::build(void* memory) {
    table_t::construct(*this, memory);
    return static_cast<unsigned char*>(memory) + bytes;
}

table_t* table_t::construct(const table_d& plan, void* memory) {
    auto* header = new (memory) table_t;
    auto* next = static_cast<unsigned char*>(memory) + header_bytes();
    auto take = [&next](km_u64 bytes) {
        auto* part = reinterpret_cast<double*>(next);
        next += bytes;
        return part;
    };

    int32_t pow2_level = 0;
    for (int32_t family = 1; family < 8; family += 2) {
        if (plan.max_shift[family] != 0) pow2_level = std::max(pow2_level, level_of(plan.max_shift[family]));
    }
    header->pow2_level = pow2_level;
    double* pow2 = take(pow2_bytes(pow2_level));
    header->pow2_roots = pow2;
    if (pow2_level > 0) {
        const km_u64 size = km_u64{1} << pow2_level;
        for (km_u64 j = 0; j < size / 2; ++j) root(pow2 + 2 * j, j, size);
    }

    for (int32_t family = 1; family < 8; family += 2) {
        const int32_t shift = plan.max_shift[family];
        if (shift == 0) continue;
        const int32_t level = level_of(shift);
        if (family > 1) {
            double* odd = take(odd_bytes(family, level));
            const km_u64 length = static_cast<km_u64>(family) << level;
            const km_u64 count = static_cast<km_u64>(family - 1) << level;
            for (km_u64 j = 0; j < count; ++j) root(odd + 2 * j, j, length);
            header->odd_level[family] = level;
            header->odd_roots[family] = odd;
        }
        boundary_t& pass = header->boundaries[family];
        pass.family = family;
        pass.max_shift = shift;
        double* weights = take(boundary_row_bytes(family, shift));
        build_boundary_row(weights, family, shift);
        pass.twiddles = weights;
        pass.rows[shift] = weights;
        for (int32_t k = smallest_row_shift; k < shift && k <= dense_shift_limit; ++k) {
            double* row = take(boundary_row_bytes(family, k));
            build_boundary_row(row, family, k);
            pass.rows[k] = row;
        }
    }
    return header;
}

bool table_t::covers(const ctp_t& shape) const {
    if (shape.family < 1 || shape.family > 7 || (shape.family & 1) == 0) return false;
    const boundary_t& pass = boundaries[shape.family];
    if (pass.max_shift < shape.shift) return false;
    // Family 7 runs only the boundary passes.
    if (shape.family == 7) return true;
    if (pow2_level < level_of(shape.shift)) return false;
    return shape.family == 1 || odd_level[shape.family] >= level_of(shape.shift);
}

}  // namespace km_FFTv3
