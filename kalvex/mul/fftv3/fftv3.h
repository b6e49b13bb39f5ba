// The FFTv3 multiplication of the AVX2 and XOP builds: a double-precision
// complex FFT with the right-angle weighting, so that one transform shape gives
// products modulo 2^(c*b) + 1 (full products when the operands fill at most
// half the fields) and the residues the hybrid transform needs.
//
// Shape (f, k, b): c = f << k fields of b bits, N = c / 2 complex points; point
// n holds field n as its real part and field N + n as its imaginary part.
//
// Buffers (all owned by the caller, none allocated here). The front end's
// working memory is aligned to 16 bytes only (its scratch areas keep 16-byte
// alignment), so every access to a point buffer or staging form here is an
// unaligned one (on aligned data it costs nothing more); the 32-byte groups
// below are units of layout, not of alignment.
//   staging form  4c bytes: c 32-bit integers; the 32-byte
//                 group of points m..m+3 holds re m, re m+1, im m, im m+1,
//                 re m+2, re m+3, im m+2, im m+3 (staging_index below);
//   point buffer  8c bytes: vector points of `lanes` real
//                 parts then `lanes` imaginary parts. The 256-bit build keeps
//                 the four sub-transforms left by the first pass in the four
//                 lanes of one buffer; the 128-bit build keeps them as two
//                 halves of 4c bytes, sub-transforms 0 and 1 in the first half,
//                 2 and 3 in the second, two lanes each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/bignum/words.h"

namespace km_FFTv3 {

// Lanes of one vector point: 4 in the 256-bit build, 2 in the 128-bit build.
// The build's object library defines KALVEX_FFTV3_LANES; the arithmetic of one
// lane is the same in both, so the two builds give the same products.
#ifndef KALVEX_FFTV3_LANES
#define KALVEX_FFTV3_LANES 4
#endif
inline constexpr int lanes = KALVEX_FFTV3_LANES;
inline constexpr bool split_halves = (lanes == 2);

// The shape of one transform: a plain 32-byte value.
struct ctp_t {
    int32_t family;  // f: 1, 3, 5 (7 accepted, used by no row)
    int32_t shift;   // k
    int32_t bits;    // b: field width, 9 to 21
    int64_t points;  // c = f << k fields
    int64_t length;  // L = c * b bits

    // Smallest general row of at least `bits` bits (fixed 2048-bit shape up to
    // 2048). Throws km_exception code -4 beyond the last row.
    static void select(ctp_t& record, km_u64 bits);
    // Exactly `bits` bits from the exact table: code -3 when not a row's
    // length, -4 beyond the last row.
    static void select_exact(ctp_t& record, km_u64 bits);
    // Row `row` (0 to general_rows - 1) of the general table.
    static void from_row(ctp_t& record, int row);
    static void from_shape(ctp_t& record, int32_t family, int32_t shift, int32_t bits);
};
static_assert(sizeof(ctp_t) == 32);

// One row of either length table as stored: 8 bytes.
struct length_row {
    uint32_t length;
    int8_t family;
    int8_t shift;
    int8_t bits;
    uint8_t zero;
};
static_assert(sizeof(length_row) == 8);

inline constexpr int general_rows = 98;
inline constexpr int exact_rows = 261;
extern const length_row general_table[general_rows];
extern const std::array<length_row, exact_rows> exact_table;

// Scratch bytes of a product of `bits` bits: the largest 20 * c over the
// general rows up to the covering one. Code -4 past the last row.
km_u64 memory_for_bits(km_u64 bits);
// About four times log2(c); 0 for a family outside 1, 3, 5, 7.
int32_t size_code(int32_t family, int32_t shift);
// The code-path line is km_FFTv3_print_info (kalvex/mul/fft/code_path.h).

// The fatal stop of every failed parameter check ("Invalid Function
// Parameters:   ", empty location texts). Never returns.
[[noreturn]] void invalid_parameters();

// Integer index of field i in the staging form of N = c / 2 points.
constexpr km_u64 staging_index(km_u64 i, km_u64 half_points) {
    return i < half_points ? (i & ~km_u64{1}) * 2 + (i & 1)
                           : ((i - half_points) & ~km_u64{1}) * 2 + ((i - half_points) & 1) + 2;
}

// ---------------------------------------------------------------------------
// Operand conversion (words <-> staging form).
// words_to_points: the first len 32-bit words of `words` cut into b-bit fields
// and written as the count integers of the staging form (fields beyond the
// operand zero). Requires 9 <= b <= 21 (else the fatal stop), count a multiple
// of the packing's group, 32 * len <= count * b. staging: 16-byte aligned.
void words_to_points(int32_t b, void* staging, km_u64 count, const km_u32* words, km_u64 len);
// points_to_words: the first len words of the number whose count b-bit fields
// (each below 2^b) the staging form holds. 32 * len <= count * b.
void points_to_words(int32_t b, const void* staging, km_u64 count, km_u32* output, km_u64 len);

// ---------------------------------------------------------------------------
// Twiddle tables, built once into memory the front end provides, read-only.
// Every entry is one complex double (cos, sin), 16 bytes.
class table_t;

// One complex root handed to a primitive by value.
struct twiddle {
    double re;
    double im;
};

// An owner record of a table's memory: ten words and a data pointer. All zero
// when the caller provided the memory (the only way this module is built).
struct table_block {
    km_u64 words[10];
    void* data;
};
static_assert(sizeof(table_block) == 88);

// The boundary table of one family: what the first forward pass and the last
// inverse pass read. rows[j] is the row of level j = k + 1 (the twiddles of a
// transform of shift k), built for j = 6 to max_shift + 1; scales[j] is
// 1 / (f 2^(j - 1)), the 1 / N of a transform of shift j.
struct boundary_t {
    const double* data = nullptr;
    const double* rows[64] = {};
    double scales[64] = {};
    int32_t family = 0;
    int32_t max_shift = 0;
    table_block owner = {};

    static void build(boundary_t& record, double* data, int32_t family, int32_t max_shift);
    static void construct(boundary_t& record, double* data, int32_t family, int32_t max_shift);
    // Row of level j >= 4 at destination: per group of `lanes` positions, for
    // the outputs 0, 2, 1, 3, the cosines of the group's positions then their
    // sines.
    static void build_row(const boundary_t& record, double* destination, int32_t level);
};
static_assert(sizeof(boundary_t) == 1128);

// Sizes of the parts (16-byte entries).
km_u64 root_table_bytes(int32_t depth);
km_u64 family_table_bytes(int32_t family, int32_t depth);
km_u64 boundary_table_bytes(int32_t family, int32_t max_shift);
// Root table of depth a >= 3: 2^(a-1) entries, entry t at (pi/2) * (t's a-1
// low bits reversed, as a binary fraction).
void build_root_table(double* destination, int32_t depth);
// Family table of family f, depth d >= 3: f zero entries, then rows 2 to
// d + 1; row i starts at entry f 2^(i-2) and holds e^{2 pi i j / (f 2^i)} for
// j < f 2^(i-2) (a quarter circle).
void build_family_table(double* destination, int32_t family, int32_t depth);

// The plan of a table: how deep each part goes and the bytes of the whole,
// for every general row up to a length.
class table_d : public km_MULv3::abstract_table_d<table_t> {
public:
    static constexpr km_u64 header_bytes = 4640;

    table_d() { reset(); }
    explicit table_d(km_u64 max_length) { plan(max_length); }

    void reset();
    // Every general row up to the first of at least max_length bits; none
    // (beyond the last row): km_exception code -4.
    void plan(km_u64 max_length) override;
    void add_row(int32_t family, int32_t shift);
    void compute_sizes();
    void add_row_and_size(int32_t family, int32_t shift);
    // One more shape (an exact block length of the hybrid transform).
    void widen(const ctp_t& shape) { add_row_and_size(shape.family, shape.shift); }
    bool covers(int32_t family, int32_t shift) const;
    // Builds the table at memory (when not null); returns memory + table_bytes.
    void* build(void* memory) override;

    km_u64 max_length = 0;
    int64_t table_bytes = 0;
    int32_t max_shift[4] = {};  // families 1, 3, 5, 7
    int32_t depth[4] = {};      // root and power-of-two tables; radix-3, -5, -7 tables
    int64_t part_bytes[9] = {};
    // table_bytes as a count, as the hybrid transform's planner reads it.
    km_u64 bytes = 0;
};

class table_t {
public:
    // Header at `header`, parts from `parts` (32-byte aligned, plan.table_bytes
    // - header_bytes long).
    static table_t* construct(void* header, void* parts, const table_d& plan);
    static void build(table_t* header, void* parts, const table_d& plan);

    // True when every table row that a transform of `shape` reads exists.
    bool covers(const ctp_t& shape) const;

    // The boundary table of family 1, 3, 5 or 7.
    const boundary_t& boundary(int32_t family) const { return boundaries[((family - 1) / 2) & 3]; }

    const double* root;
    const double* pow2;
    const double* radix3;
    const double* radix5;
    const double* radix7;
    boundary_t boundaries[4];
    table_block owner;

    // The top recursion step of the 128-bit build, one call per half
    // (kalvex/mul/fftv3/xop/). d = k; the halves are 4c bytes apart.
    void forward_split_r1(const boundary_t& pass, double* buffer, const int32_t* source, int d) const;
    void forward_split_r3(const boundary_t& pass, double* buffer, const int32_t* source, int d) const;
    void forward_split_r5(const boundary_t& pass, double* buffer, const int32_t* source, int d) const;
    km_u32 inverse_sqr_r1(const boundary_t& pass, double* buffer, int32_t* output, int d, int bits) const;
    km_u32 inverse_sqr_r3(const boundary_t& pass, double* buffer, int32_t* output, int d, int bits) const;
    km_u32 inverse_sqr_r5(const boundary_t& pass, double* buffer, int32_t* output, int d, int bits) const;
    km_u32 inverse_mul_r1(const boundary_t& pass, double* buffer, const double* other, int32_t* output, int d,
                          int bits) const;
    km_u32 inverse_mul_r3(const boundary_t& pass, double* buffer, const double* other, int32_t* output, int d,
                          int bits) const;
    km_u32 inverse_mul_r5(const boundary_t& pass, double* buffer, const double* other, int32_t* output, int d,
                          int bits) const;
};
static_assert(sizeof(table_t) == table_d::header_bytes);

// ---------------------------------------------------------------------------
// Boundary passes: staging form <-> point buffer (the whole buffer, both
// halves in the 128-bit build).
// First pass: requires k >= 5 (else the fatal stop).
void first_forward_pass(const boundary_t& pass, double* T, const int32_t* S, int32_t family, int32_t shift);
// Last pass: rounds, carries, wraps; S receives c fields below 2^b; returns the
// top word (0 or 1). T is left as scratch.
km_u32 last_inverse_pass(const boundary_t& pass, double* T, int32_t* S, int32_t family, int32_t shift,
                         int32_t bits);

// ---------------------------------------------------------------------------
// The transforms between the boundary passes, on the lane sequences of the
// point buffer (the whole buffer in the 256-bit build, one half in the 128-bit
// build). None scales: the inverse of the forward gives L times each lane
// sequence, L its length.
//
// Forward (positive exponent), in place; the results are left bit-reversed
// inside every power-of-two part, the order the inverse reads. `root` is the
// root table; j is the scaled twist index u * 2^(level - 2).
void forward_cyclic(const double* root, double* data, uint32_t level);
void forward_negacyclic(const double* root, double* data, uint32_t level);
void forward_twisted_even(const double* root, double* data, uint32_t level, km_u64 j);
void forward_twisted_odd(const double* root, double* data, uint32_t level, km_u64 j);
// 3 * 2^a and 5 * 2^a vector points.
void forward_radix3(const double* root, const double* radix3_table, double* data, uint32_t a);
void forward_radix5(const double* root, const double* radix5_table, double* data, uint32_t a);

// Inverse (negative exponent) into natural order; the _sqr forms square every
// vector point first, the _mul forms multiply it by T2's (read only). `tw` is
// the power-of-two twiddle table.
void inverse_cyclic(const double* tw, double* T, uint32_t d);
void inverse_cyclic_sqr(const double* tw, double* T, uint32_t d);
void inverse_cyclic_mul(const double* tw, double* T, const double* T2, uint32_t d);
void inverse_radix3(const double* tw, const double* t3, double* T, uint32_t a);
void inverse_radix3_sqr(const double* tw, const double* t3, double* T, uint32_t a);
void inverse_radix3_mul(const double* tw, const double* t3, double* T, const double* T2, uint32_t a);
void inverse_radix5(const double* tw, const double* t5, double* T, uint32_t a);
void inverse_radix5_sqr(const double* tw, const double* t5, double* T, uint32_t a);
void inverse_radix5_mul(const double* tw, const double* t5, double* T, const double* T2, uint32_t a);

// The forward step of one family in the 256-bit build: the first forward
// pass from the staging form S, then the family's driver on the whole buffer.
void forward_family1(const table_t& table, double* T, const int32_t* S, int32_t shift);
void forward_family3(const table_t& table, double* T, const int32_t* S, int32_t shift);
void forward_family5(const table_t& table, double* T, const int32_t* S, int32_t shift);

// The family's driver on f * 2^level vector points at T with the tables of
// `table` (families other than 1, 3 and 5 have no transform: nothing is done).
void forward_transform(const table_t& table, int32_t family, double* T, int32_t level);
void inverse_transform(const table_t& table, int32_t family, double* T, int32_t level);
void inverse_sqr_transform(const table_t& table, int32_t family, double* T, int32_t level);
void inverse_mul_transform(const table_t& table, int32_t family, double* T, const double* U, int32_t level);

// ---------------------------------------------------------------------------
// The parameter object of one product length.
class btp_t final : public km_MULv3::abstract_ntp {
public:
    btp_t(km_u64 bits, const km_MULv3::TwiddleTables* tables);
    static btp_t init_exact(km_u64 bits);
    static btp_t from_shape(int32_t family, int32_t shift, int32_t bits);
    static btp_t from_ctp(const ctp_t& record, const km_MULv3::TwiddleTables* tables);

    void forward_c32(void* T, const km_u32* A, km_pL AL, void* S) const override;
    void inverse_sqr_c32(void* T, km_u32* C, km_pL start, km_pL end, void* S) const override;
    void inverse_mul_c32(void* T1, void* T2, km_u32* C, km_pL start, km_pL end, void* S) const override;
    bool same_parameters(const km_MULv3::abstract_btp& other) const override;
    // Slot 20: the inverse of a transform that already holds the pointwise
    // result (nothing squared or multiplied), words [start, end) into C.
    virtual void transform_points(void* T, km_u32* C, km_pL start, km_pL end, void* S) const;
    km_u32 sqr_c32_fused(km_u32* X, km_pL N, void* T) const override;
    km_u32 mul_c32_fused(km_u32* X, const km_u32* Y, km_pL N, void* T) const override;

    ctp_t shape;

private:
    explicit btp_t(const ctp_t& record, km_u64 bits, const km_MULv3::TwiddleTables* tables);
    const table_t& checked_table() const;
    km_u32 finish(double* T, int32_t* S) const;
};
static_assert(sizeof(btp_t) <= km_MULv3::btp_storage_bytes);

// The algorithm object of the FFT rows of the AVX2 and XOP builds.
template <typename T>
class algorithm final : public km_MULv3::algorithm_p<T> {
public:
    using km_MULv3::algorithm_p<T>::algorithm_p;

    km_u64 get_table_size(km_u64 max_bits) const override;
    void* build_table(km_MULv3::TwiddleTables* tables, km_u64 max_bits, void* memory) const override;
    km_u64 get_memory(km_pL L, km_u64 threads) const override;
    km_MULv3::abstract_btp* make_parameters(const km_MULv3::TwiddleTables* tables, void* storage, km_pL L,
                                            km_u64 threads) const override;
};

extern template class algorithm<unsigned int>;
extern template class algorithm<unsigned long>;

}  // namespace km_FFTv3
