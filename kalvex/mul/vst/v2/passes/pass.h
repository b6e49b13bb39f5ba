// One prime of a VSTv2 table level (km_VSTv2::Pass) and the running twiddles
// of one working block (km_VSTv2::TwiddleSlot).
//
// Points: a residue x modulo the prime p (p < 2^48, p = 1 mod 2^25) is held
// as the double x * 2^-25; the point "one" is 2^-25. A vector is two points
// (16 bytes) of the same prime, lane 0 the even point. A block is the b points
// of one prime at one transform position: b/2 vectors (half_block), followed
// by one spare vector that no pass touches (point_pitch = b/2 + 1). Packed
// blocks hold each point as a 48-bit field, 6b bytes (3b/8 vectors).
//
// The multiplication framework builds the record (constants, roots, row
// tables, kernel entries); the transform passes and kernels only read it.
// Addresses of point and packed buffers are double pointers to 16-byte
// aligned vectors; strides and offsets count vectors or blocks as named.
#pragma once

#include <cstdint>

namespace km_VSTv2 {

struct Pass;
struct PrimeSet;

// The running twiddles of one output block: the twiddles of its next eight
// positions and the step (the eighth power of the block's root) in the three
// forms the modular product takes a fixed multiplier in. Every pass that uses
// a slot advances it by the b positions it went through.
struct alignas(16) TwiddleSlot {
    double step_q[2];       // fl(step * quotient_factor), both lanes
    double step_lo[2];      // step - round(step), both lanes
    double step_hi[2];      // round(step), both lanes
    double twiddles[4][2];  // vector v: positions 2v (lane 0) and 2v + 1 (lane 1)
};
static_assert(sizeof(TwiddleSlot) == 112, "a slot is seven vectors");

// The twiddle rows of the level recursion are slots under another name.
using TwiddleRow = TwiddleSlot;

// Kernel entries of a Pass: the block transforms of its length factor.
using ForwardKernel = void (*)(const Pass& pass, double* block);
using SquareKernel = void (*)(const Pass& pass, double* block);
using MultiplyKernel = void (*)(const Pass& pass, double* block, const double* other);

struct alignas(16) Pass {
    // Constant vectors of the point arithmetic (both lanes equal).
    double modulus[2];          // p * 2^-25
    double modulus_hi[2];       // (p - 1) * 2^-25, an integer
    double quotient_factor[2];  // fl(-1/p) * 2^25
    double reduce_factor[2];    // the same value
    // Not read by the transform passes: -2^50/p, -2^48/p, -2^73/p.
    double quotient_factor_50[2];
    double quotient_factor_48[2];
    double quotient_factor_73[2];

    int32_t len;    // odd factor of the block size: 1, 3, 5 or 7
    int32_t shift;  // largest log2 length of the prime set
    int64_t max_length;
    int32_t row_count;  // level + block_shift once the twiddle rows exist
    int32_t level;

    // The seven constants above as single doubles.
    double scalar_constants[7];
    // (one, i) and (one, i^-1), i a fourth root of unity.
    double radix4_constants[2][2];
    // Entry e - 1 (e = 1 .. len - 1): r^e in both lanes, r a primitive
    // len-th root of unity (for len 1 a single entry one).
    double root_powers[6][2];
    // Entry k - 1 (k = 1 .. len - 1): (one, u^k), u a primitive 2len-th
    // root of unity with u^2 = r; then the same with u^-k.
    double forward_pair_twiddles[6][2];
    double inverse_pair_twiddles[6][2];
    // (len * 2^k)^-1 mod p, the normalisations of the inverse transforms.
    double scale[48];

    // Row R of the column rows: len * 2^(R-1) points rho_R^n in natural
    // order, rho_R of order len * 2^R, rho_(R-1) = rho_R^2, entry 0 exactly
    // one. Row r of the level rows: 2^(r-1) points w_r^k, w_r a primitive
    // 2^r-th root of unity, w_(r-1) = w_r^2. The inverse rows hold the
    // inverse powers. Unbuilt rows are null.
    const double* forward_column_rows[48];
    const double* inverse_column_rows[48];
    const double* forward_level_rows[48];
    const double* inverse_level_rows[48];

    // Radix-8 power records per level (forward, then inverse) and the roots
    // of every level: used by the framework when it builds twiddle rows.
    double radix8_forward[48][8];
    double radix8_inverse[48][8];
    double roots[48];
    double inverse_roots[48];

    // Kernel block, installed with the kernels of the length factor.
    int32_t block_shift;  // 5 for len 1, 4 otherwise
    int64_t b;            // len << block_shift: 32, 48, 80 or 112 points
    uint64_t half_block;  // b/2 vectors, always a multiple of 4
    uint64_t point_pitch; // b/2 + 1 vectors
    ForwardKernel forward_kernel;
    SquareKernel square_kernel;
    MultiplyKernel multiply_kernel;

    // --- 48-bit packed form (one block) ---------------------------------
    // Reduces every point and writes its field f = x' + 2^47 (x' the
    // balanced residue), point k at bytes 6k .. 6k + 5, with non-temporal
    // stores; the block is left unchanged.
    void round_to_words48(const double* block, double* packed) const;
    // The inverse: point = (f - 2^47) * 2^-25, exact.
    void load_words48(double* block, const double* packed) const;

    // --- Radix steps (blocks given one by one) --------------------------
    // A step of depth r at position j works on the positions j + k*N/4
    // (radix 4) or j + k*N/8 (radix 8) of a sub-transform of N = 2^r blocks.
    // Forward: decimation in frequency, outputs reduced. Inverse: decimation
    // in time, inputs reduced on entry, outputs plain sums. Level steps
    // multiply whole blocks by one twiddle; column steps multiply point k of
    // a block by its own twiddle (row r + block_shift).
    void forward_radix4_first(double* x0, double* x1, double* x2, double* x3, int r) const;
    void forward_radix4(double* x0, double* x1, double* x2, double* x3, int r, uint64_t j) const;
    void forward_radix4_columns(double* x0, double* x1, double* x2, double* x3, int r, uint64_t j) const;
    void inverse_radix4_first(double* x0, double* x1, double* x2, double* x3, int r) const;
    void inverse_radix4(double* x0, double* x1, double* x2, double* x3, int r, uint64_t j) const;
    void inverse_radix4_columns(double* x0, double* x1, double* x2, double* x3, int r, uint64_t j) const;
    void forward_radix8_first(double* const x[8], int r) const;
    void forward_radix8(double* const x[8], int r, uint64_t j) const;
    void forward_radix8_columns(double* const x[8], int r, uint64_t j) const;
    void inverse_radix8_first(double* const x[8], int r) const;
    void inverse_radix8(double* const x[8], int r, uint64_t j) const;
    void inverse_radix8_columns(double* const x[8], int r, uint64_t j) const;

    // --- Recursions over 2^a blocks base + m*s*point_pitch --------------
    // The blocks are the positions j + m*2^(r-a) of a sub-transform of depth
    // r; callers keep 2 <= a <= r and j < 2^(r-a). A forward recursion then
    // the inverse one with the same arguments gives 2^a times the input.
    void forward_recursive(int a, uint64_t s, double* base, int r, uint64_t j) const;
    void inverse_recursive(int a, uint64_t s, double* base, int r, uint64_t j) const;
    void forward_recursive_columns(int a, uint64_t s, double* base, int r, uint64_t j) const;
    void inverse_recursive_columns(int a, uint64_t s, double* base, int r, uint64_t j) const;

    // --- Twiddle pairs (slot j and the slot after it) -------------------
    // forward: A := (A + B) * slot j, B := (A - B) * slot j+1.
    // inverse: u = A * slot j, v = B * slot j+1; A := u + v, B := u - v.
    // Both advance the two slots by b positions.
    void forward_twiddle(double* a, double* b, TwiddleSlot* slot) const;
    void inverse_twiddle(double* a, double* b, TwiddleSlot* slot) const;
};
// The table lays its Pass records out 9,424 bytes apart.
static_assert(sizeof(Pass) <= 9424);

}  // namespace km_VSTv2
