// The version-1 Vector Transform: the records the transform reads, the
// converters it calls and the operations the multiplication framework calls.
//
// A transform of depth D works on 2^D elements. An element is slot_count
// blocks of block_stride vectors, block s transformed with kernel_data[s]; a
// vector holds two points (lane 0, lane 1), each a residue R of its own prime
// p (2^45 < p < 2^48, p = 1 mod 2^25) held as the double R * 2^-25.
//
// Work areas use the padded layout: element i starts at
// i * element_stride + gap * (i >> gap_shift) vectors (one spare vector after
// every four elements); padded(n) below is that offset for i = n. Packed
// storage keeps 8 points (4 vectors) in three 128-bit words, elements a fixed
// step of 128-bit words apart. A weight table for a split of m column levels
// is the weight steps (slot_count << m vectors) followed by the weight states
// (4 * slot_count << m vectors).
//
// Per thread slot a caller sizes (vectors): the work area padded(w), or
// padded(w + 1) for the multiply and output operations, w = max(2^L, 8) (a
// radix-8 leaf over packed storage works in eight elements even when L is
// 2); the weight table Context::weight_table_size(L), or of max(m, L) for the
// column operations with operand input or output; the converter scratch
// element_size.
//
// The framework and the transform name some things differently:
//
//   framework                       | transform
//   --------------------------------|-------------------------------------
//   prime pair record               | KernelData (this layout)
//   pair count n                    | Context::slot_count
//   block bytes                     | Context::element_bytes
//   block points                    | Context::element_size
//   table levels                    | Context::depth_limit
//   leaf exponent a                 | Context::kernel_depth
//   odd factor e                    | Context::odd_factor
//   leaf length L                   | Context::block_stride
//   block stride                    | Context::element_stride
//   shift, factor                   | Context::gap_shift, Context::gap
//   pair addresses                  | Context::kernel_data
//   P, Ph, K25                      | modulus, modulus_high, neg_recip
//   quarter pairs {1,x^2,1,y^2}     | root4_powers[2], root4_inv_powers[2]
//   W, Winv, T4, T4inv              | roots, inverse_roots, root_powers,
//                                   | inverse_root_powers
//   power-table depth D             | highest_row
//   level pointers                  | forward_rows, inverse_rows
//   T, T1, T2 (the transformed      | packed storage Q, Q1, Q2 (by
//   operands)                       | argument position; the letter T of
//                                   | the transform is the weight table)
//   column buffers                  | the weight-table buffer T
//   pass buffers, inner depth       | work area W, work depth L
//   packed block units              | packed element stride step
//   leaf block                      | element; leaf block index: operand
//                                   | element index k
//   limb scratch, point buffers     | converter scratch
//   k2 (outer levels), outer split  | depth D, split c
//   merge_group_carries             | what the column task runs as
//                                   | RawOperandOut::carry_out
//   c, e, d, s of the swap stages   | d, e, k1, k2 of the parameter objects
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "kalvex/runtime/base/threads.h"

namespace km_VST {

using f64x2 = __m128d;
// One 128-bit word of packed storage.
using packed128 = __m128i;

struct KernelData;
struct CrtConstants;

// Kernel 1 and 2 transform one block in place; kernel 3 writes the first
// block and only reads the second.
using KernelOne = void (*)(const KernelData& data, f64x2* block);
using KernelThree = void (*)(const KernelData& data, f64x2* block, const f64x2* other);

// The constants of one pair of primes (lane 0, lane 1), built by the
// framework's table builder and read-only afterwards; 12,624 bytes.
struct alignas(16) KernelData {
    std::int32_t odd_factor;     // n: 1, 3, 5 or 7
    std::int32_t max_depth;      // roots exist for lengths n * 2^k, k <= max_depth
    std::int64_t max_length;     // n * 2^max_depth
    f64x2 modulus;               // p * 2^-25
    f64x2 modulus_high;          // (p - 1) * 2^-25
    f64x2 neg_recip;             // nearest double to -1/p, times 2^25
    f64x2 neg_recip_50;          // -2^50 / p
    f64x2 neg_recip_48;          // -2^48 / p (operand input)
    f64x2 neg_recip_73;          // -2^73 / p
    f64x2 root4_powers[2];       // {1, i}
    f64x2 root4_inv_powers[2];   // {1, i^-1}
    f64x2 root8_powers[4];       // {1, z, z^2, z^3}, z^2 = i
    f64x2 root8_inv_powers[4];   // {1, z^-1, z^-2, z^-3}
    f64x2 roots[64];             // entry L: primitive (n * 2^L)-th root
    f64x2 inverse_roots[64];
    f64x2 root_powers[64][4];    // {1, r, r^2, r^3}, r = roots[L]
    f64x2 inverse_root_powers[64][4];
    f64x2 length_inverses[64];   // 1 / (n * 2^j)
    std::int32_t highest_row;    // highest twiddle row built
    const f64x2* forward_rows[64];   // row j: n * 2^(j-1) powers of roots[j] (row 0: n powers of roots[0])
    const f64x2* inverse_rows[64];
    f64x2* forward_table;
    f64x2* inverse_table;
};
static_assert(sizeof(KernelData) == 12624);

// The framework's input converter of an operand: operand element k (its own
// number of words) becomes the points of one work element; elements past the
// end of the operand come out zero. Concurrent calls for different k with
// their own scratch are allowed.
class RawOperandIn {
public:
    virtual ~RawOperandIn() = default;
    virtual void read_points(f64x2* element, std::uint64_t k, f64x2* scratch) = 0;
};

// The framework's output converter: four work elements with their operand
// element indexes per call, scaled, reconstructed and written with their
// carries; returns a check word that the transform only ORs. Concurrent calls
// for different element positions with their own scratch are allowed.
class RawOperandOut {
public:
    virtual ~RawOperandOut() = default;
    virtual std::uint64_t write_blocks(std::uint64_t k0, f64x2* e0, std::uint64_t k1, f64x2* e1, std::uint64_t k2,
                                       f64x2* e2, std::uint64_t k3, f64x2* e3, f64x2* scratch) = 0;
    // Adds the carries that write_blocks left pending into the result words.
    virtual std::uint64_t carry_out() = 0;
};

// The kernel context of one kernel set, built by the framework and only read
// by the transform (shared by every thread of a transform).
struct Context {
    std::uint64_t slot_count;     // blocks per element: 2 (four primes) or 4 (eight primes)
    std::uint64_t element_bytes;  // element_size * 16
    std::uint64_t element_size;   // slot_count * block_stride vectors
    std::int32_t depth_limit;     // depth of the deepest sub-transform the twiddle rows serve, >= 2
    std::int32_t kernel_depth;    // 6, 5, 4, 4 for odd factor 1, 3, 5, 7
    std::int32_t odd_factor;
    std::uint64_t block_stride;   // odd_factor << kernel_depth vectors
    std::uint64_t reserved;       // zero
    std::uint64_t element_stride; // element_size
    std::uint32_t gap_shift;      // 2
    std::uint64_t gap;            // 1
    const KernelData* kernel_data[4];
    KernelOne kernel1;
    KernelOne kernel2;
    KernelThree kernel3;
    const CrtConstants* reconstruction;

    // Kernel on every block of one element (kernel 3 on the block pairs of
    // two elements), block s with kernel_data[s].
    void apply_kernel1(f64x2* element) const;
    void apply_kernel2(f64x2* element) const;
    void apply_kernel3(f64x2* element, const f64x2* second) const;

    // One element to and from packed storage: every point reduced to its
    // balanced residue R and stored as the 48-bit field R + 2^47. The store
    // leaves the element unchanged.
    void store_words48(const f64x2* element, packed128* packed) const;
    void load_words48(f64x2* element, const packed128* packed) const;

    // Vectors of a weight table for 2^min(m, depth_limit + kernel_depth) rows.
    std::uint64_t weight_table_size(int m) const;
    // The weight table of a split of 2^D elements into 2^m rows (m >= 2),
    // starting at column c0; states = steps + (slot_count << m).
    void init_weights_forward(f64x2* states, f64x2* steps, int D, int m, std::uint64_t c0) const;
    void init_weights_inverse(f64x2* states, f64x2* steps, int D, int m, std::uint64_t c0) const;

// The transform's passes over elements, work areas and packed storage.
#include "kalvex/mul/vst/v1/context_passes.inc"
// The framework's own operations on the context (table set-up, operand and
// result conversion, reconstruction), declared in its files.
#if __has_include("kalvex/mul/vst/v1/context_members.inc")
#include "kalvex/mul/vst/v1/context_members.inc"
#endif
};

// x^e per lane (e >= 1) by left-to-right square and multiply; defined with
// the framework's prime pairs.
f64x2 pow_f64x2(const KernelData& data, std::uint64_t e, f64x2 x);

// The kernel sets: one block of 64, 96, 80, 112 (installed), 32 or 48 (not
// installed) vectors. forward leaves the set's own order; square_inverse and
// multiply_inverse take that order and return block length times the cyclic
// convolution in natural order.
struct Kernel64 {
    static void forward(const KernelData& data, f64x2* block);
    static void square_inverse(const KernelData& data, f64x2* block);
    static void multiply_inverse(const KernelData& data, f64x2* block, const f64x2* other);
};
struct Kernel96 {
    static void forward(const KernelData& data, f64x2* block);
    static void square_inverse(const KernelData& data, f64x2* block);
    static void multiply_inverse(const KernelData& data, f64x2* block, const f64x2* other);
};
struct Kernel80 {
    static void forward(const KernelData& data, f64x2* block);
    static void square_inverse(const KernelData& data, f64x2* block);
    static void multiply_inverse(const KernelData& data, f64x2* block, const f64x2* other);
};
struct Kernel112 {
    static void forward(const KernelData& data, f64x2* block);
    static void square_inverse(const KernelData& data, f64x2* block);
    static void multiply_inverse(const KernelData& data, f64x2* block, const f64x2* other);
};
struct Kernel32 {
    static void forward(const KernelData& data, f64x2* block);
    static void square_inverse(const KernelData& data, f64x2* block);
    static void multiply_inverse(const KernelData& data, f64x2* block, const f64x2* other);
};
struct Kernel48 {
    static void forward(const KernelData& data, f64x2* block);
    static void square_inverse(const KernelData& data, f64x2* block);
    static void multiply_inverse(const KernelData& data, f64x2* block, const f64x2* other);
};

// ---- Entry operations -----------------------------------------------------
// Every entry first requires D >= 4, c >= 2 and D - c >= 2 (else the fatal
// "Invalid Function Parameters:   " report). Q holds 2^D packed elements step
// 128-bit words apart; input element x is operand element k0 + x * k_step,
// result element x goes to k0 + x * k_step.

// Forward transform of 2^D operand elements into Q, on up to `budget`
// threads (one thread slot each).
void forward_input(const Context& context, RawOperandIn& in, std::uint64_t k0, std::uint64_t k_step, f64x2* scratch,
                   std::uint64_t step, int D, int c, packed128* Q, f64x2* W, int L, f64x2* T, std::uint64_t budget);
// The same on the calling thread.
void forward_pass(const Context& context, RawOperandIn& in, std::uint64_t k0, std::uint64_t k_step, f64x2* scratch,
                  std::uint64_t step, int D, int c, packed128* Q, f64x2* W, int L, f64x2* T);
// Square (product) of forward transforms, inverse transform and output, on
// the calling thread; returns the OR of the check words. Q (Q1) is left with
// intermediate values, Q2 is only read.
std::uint64_t square_pass(const Context& context, RawOperandOut& out, std::uint64_t k0, std::uint64_t k_step,
                          f64x2* scratch, std::uint64_t step, int D, int c, packed128* Q, f64x2* W, int L, f64x2* T);
std::uint64_t multiply_pass(const Context& context, RawOperandOut& out, std::uint64_t k0, std::uint64_t k_step,
                            f64x2* scratch, std::uint64_t step, int D, int c, packed128* Q1, const packed128* Q2,
                            f64x2* W, int L, f64x2* T);
// Kernel 2 (3) and the whole inverse transform of depth D on n consecutive
// sub-transforms (sub-transform i at Q + i * (step << D)), over the budget.
void square_blocks(const Context& context, std::uint64_t step, int D, packed128* Q, f64x2* W, int L, std::uint64_t n,
                   f64x2* T, std::uint64_t budget);
void multiply_blocks(const Context& context, std::uint64_t step, int D, packed128* Q1, const packed128* Q2, f64x2* W,
                     int L, std::uint64_t n, f64x2* T, std::uint64_t budget);
// The forward transform of depth D of each of the n sub-transforms (of both
// operands), then square_blocks (multiply_blocks), block by block: one set of
// threads for both steps.
void forward_square_blocks(const Context& context, std::uint64_t step, int D, packed128* Q, f64x2* W, int L,
                           std::uint64_t n, f64x2* T, std::uint64_t budget);
void forward_multiply_blocks(const Context& context, std::uint64_t step, int D, packed128* Q1, packed128* Q2,
                             f64x2* W, int L, std::uint64_t n, f64x2* T, std::uint64_t budget);
// The last m inverse levels of a depth-D transform on columns c0 .. c0+n-1
// (n >= 1): column c0 + i is Q + i * step + j * (step * e), j < 2^m, written
// with operand index k0 + i * k_step + j * (k_step * e). Returns the OR of
// the check words.
std::uint64_t output_columns(const Context& context, RawOperandOut& out, std::uint64_t k0, std::uint64_t k_step,
                             f64x2* scratch, std::uint64_t step, std::uint64_t e, int m, packed128* Q, f64x2* W, int L,
                             int D, std::uint64_t c0, std::uint64_t n, f64x2* T, std::uint64_t budget);
// 0 when n = 0, else output_columns.
std::uint64_t output_columns_if_any(const Context& context, RawOperandOut& out, std::uint64_t k0,
                                    std::uint64_t k_step, f64x2* scratch, std::uint64_t step, std::uint64_t e, int m,
                                    packed128* Q, f64x2* W, int L, int D, std::uint64_t c0, std::uint64_t n, f64x2* T,
                                    std::uint64_t budget);

// ---- Thread-parallel drivers and the bodies the swap-file front end starts --
void forward_weighted_columns(const Context& context, std::uint64_t step, std::uint64_t e, int m, packed128* P,
                              f64x2* W, int L, int D, std::uint64_t c0, std::uint64_t n, f64x2* T,
                              std::uint64_t budget);
void inverse_weighted_columns(const Context& context, std::uint64_t step, std::uint64_t e, int m, packed128* P,
                              f64x2* W, int L, int D, std::uint64_t c0, std::uint64_t n, f64x2* T,
                              std::uint64_t budget);
void input_columns(const Context& context, RawOperandIn& in, std::uint64_t k0, std::uint64_t k_step, f64x2* scratch,
                   std::uint64_t step, std::uint64_t e, int m, packed128* Q, f64x2* W, int L, int D,
                   std::uint64_t c0, std::uint64_t n, f64x2* T, std::uint64_t budget);
void forward_blocks(const Context& context, std::uint64_t step, int D, packed128* P, f64x2* W, int L, std::uint64_t n,
                    f64x2* T, std::uint64_t budget);
void forward_threaded(const Context& context, std::uint64_t step, int D, packed128* P, f64x2* W, int L, f64x2* T,
                      std::uint64_t budget);
void square_threaded(const Context& context, std::uint64_t step, int D, packed128* P, f64x2* W, int L, f64x2* T,
                     std::uint64_t budget);
void multiply_threaded(const Context& context, std::uint64_t step, int D, packed128* P1, const packed128* P2,
                       f64x2* W, int L, f64x2* T, std::uint64_t budget);

// Task records: the task data of the bodies below; the caller fills and owns
// them until the join.
struct WeightedColumnsTask {
    const Context* context;
    std::uint64_t step;
    std::uint64_t stride_factor;  // elements of a column lie step * stride_factor apart
    int levels;
    packed128* packed;            // first element of the first column
    f64x2* work;                  // thread slot 0 of this task
    int work_depth;
    int depth;
    std::uint64_t first_column;
    std::uint64_t column_count;
    f64x2* weights;               // thread slot 0 of this task
    std::uint64_t budget;
};
struct InputColumnsTask {
    RawOperandIn* in;
    std::uint64_t k0;
    std::uint64_t k_step;
    f64x2* scratch;
    const Context* context;
    std::uint64_t step;
    std::uint64_t stride_factor;
    int levels;
    packed128* packed;
    f64x2* work;
    int work_depth;
    int depth;
    std::uint64_t first_column;
    std::uint64_t column_count;
    f64x2* weights;
    std::uint64_t budget;
};
struct OutputColumnsTask {
    RawOperandOut* out;
    std::uint64_t k0;
    std::uint64_t k_step;
    f64x2* scratch;
    const Context* context;
    std::uint64_t step;
    std::uint64_t stride_factor;
    int levels;
    packed128* packed;
    f64x2* work;
    int work_depth;
    int depth;
    std::uint64_t first_column;
    std::uint64_t column_count;
    f64x2* weights;
    std::uint64_t budget;
    std::uint64_t result;  // OR of the check words, written by the body
};
struct BlocksTask {
    const Context* context;
    std::uint64_t step;
    int depth;
    packed128* first;
    packed128* second;  // multiply only (the combined forward-and-multiply bodies transform it too)
    f64x2* work;
    int work_depth;
    std::uint64_t count;
    f64x2* weights;
    std::uint64_t budget;
    double elapsed_seconds;  // written by the timed body
};

void forward_weighted_columns_task(kmb_Thread& thread);
void inverse_weighted_columns_task(kmb_Thread& thread);
void input_columns_task(kmb_Thread& thread);
void output_columns_task(kmb_Thread& thread);
void output_columns_carry_task(kmb_Thread& thread);
void forward_blocks_task(kmb_Thread& thread);
void square_blocks_task(kmb_Thread& thread);
void multiply_blocks_task(kmb_Thread& thread);
void forward_square_blocks_task(kmb_Thread& thread);
void forward_multiply_blocks_task(kmb_Thread& thread);
void forward_multiply_blocks_timed_task(kmb_Thread& thread);

}  // namespace km_VST
