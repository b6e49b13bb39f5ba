// One level of the VSTv2 table (km_VSTv2::Transform): its primes and pitches
// as the framework builds them, and the transform passes that run on it.
//
// Buffers: the working buffer holds blocks of one prime at point_pitch
// vectors; the packed buffer holds packed rows packed_pitch vectors apart,
// each row the packed blocks of all primes of one position side by side
// (prime i at i * packed_block vectors). Point buffers of the operand
// kernels hold positions position_pitch vectors apart, prime i's block at
// i * point_pitch within a position.
#pragma once

#include <cstdint>

#include "kalvex/mul/vst/v2/passes/pass.h"

namespace km_VSTv2 {

struct PassPair;

// The slots of one stage: Pass i owns the slots (i << log2_slots) + g.
struct TwiddleState {
    TwiddleSlot* slots;
    int32_t log2_slots;  // depth of the calls that use the state
    int32_t pass_count;
};
static_assert(sizeof(TwiddleState) == 16);
// The level recursion's name for the same descriptor.
using LevelRows = TwiddleState;

struct alignas(16) Transform {
    const PrimeSet* prime_set;
    int32_t count;  // primes (Pass records): 4 to 9
    int32_t pairs;  // ceil(count / 2)
    int32_t len;    // 1, 3, 5 or 7
    int32_t shift;
    int64_t max_length;
    int32_t block_shift;  // 5 for len 1, 4 otherwise
    int32_t max_depth;    // largest depth forward and inverse accept (the level)
    int64_t b;            // block size in points
    int64_t half_block;
    uint64_t point_pitch;     // b/2 + 1
    uint64_t position_pitch;  // count * point_pitch
    uint64_t packed_block;    // 3b/8 vectors
    uint64_t packed_pitch;    // count * packed_block
    uint64_t packed_row_bytes;  // 16 * packed_pitch
    Pass* passes[9];
    PassPair* pass_pairs[5];
    // A data block of the transform's own (from the C heap), when it has one.
    void* own_data;
    uint64_t own_data_bytes;
    alignas(16) double output_constant[2];
    double crt_vector_lo[9];
    double crt_vector_hi[9];
    double crt_matrix_lo[81];
    double crt_matrix_hi[81];
    // Written by size_buffers.
    int32_t log2_len;
    int32_t depth_left;
    int64_t work_vectors;     // one thread's working buffer
    int64_t slot_count;       // one thread's twiddle slots
    int64_t scratch_vectors;  // one thread's scratch area
    int64_t scratch_bytes;

    // --- Out-of-cache stage ----------------------------------------------
    // Transforms, for every prime, the 2^D packed blocks P + k*a packed rows
    // (k = 0 .. 2^D - 1) in place through the working buffer X; packed block
    // g receives frequency bitrev_D(g) times the twiddles of slot g, whose
    // slots advance by one block. Stops unless 4 <= D <= max_depth.
    void forward(int D, double* X, double* P, uint64_t a, const TwiddleState& S) const;
    void inverse(int D, double* X, double* P, uint64_t a, const TwiddleState& S) const;
    void forward_level(const Pass& pass, int d, double* X, uint64_t s, double* P, uint64_t t, TwiddleSlot* slot) const;
    void inverse_level(const Pass& pass, int d, double* X, uint64_t s, double* P, uint64_t t, TwiddleSlot* slot) const;
    void forward_load(const Pass& pass, int a, double* X, uint64_t s, const double* P, uint64_t t, int r, uint64_t j) const;
    void inverse_store(const Pass& pass, int a, double* X, uint64_t s, double* P, uint64_t t, int r, uint64_t j) const;

    // --- In-cache stage ----------------------------------------------------
    // The 2^D consecutive packed rows at P, transformed completely (column
    // passes and block kernels); square and multiply also transform back,
    // b * 2^D times the cyclic square or product. Q is only read. Stop
    // unless 4 <= D <= max_depth.
    void forward_columns(int D, double* X, double* P) const;
    void square_columns(int D, double* X, double* P) const;
    void multiply_columns(int D, double* X, double* P, const double* Q) const;
    void forward_columns_load(const Pass& pass, int a, double* X, uint64_t s, const double* P, uint64_t t, int r, uint64_t j) const;
    void inverse_columns_store(const Pass& pass, int a, double* X, uint64_t s, double* P, uint64_t t, int r, uint64_t j) const;
    void forward_columns_store(const Pass& pass, int a, double* X, double* P) const;
    void square_columns_load(const Pass& pass, int a, double* X, const double* P) const;
    void multiply_columns_load(const Pass& pass, int a, double* X, const double* P, const double* Q) const;

    // Sets log2_len, depth_left and the four per-thread sizes; returns
    // scratch_bytes. Throws km_exception "VST Algorithm : Buffer is too
    // small." when max_depth - ceil(log2 count) <= 1.
    int64_t size_buffers();

    // --- Load and store passes (the strided leaves) ------------------------
    // Blocks x_k at X + k*s*point_pitch, packed blocks at P + k*t*packed_pitch.
    void load_columns_r4(const Pass& pass, double* X, uint64_t s, const double* P, uint64_t t, int r, uint64_t j) const;
    void store_columns_r4(const Pass& pass, double* X, uint64_t s, double* P, uint64_t t, int r, uint64_t j) const;
    void load_level_r4_first(const Pass& pass, double* X, uint64_t s, const double* P, uint64_t t, int r) const;
    void store_level_r4_first(const Pass& pass, double* X, uint64_t s, double* P, uint64_t t, int r) const;
    void load_level_r4(const Pass& pass, double* X, uint64_t s, const double* P, uint64_t t, int r, uint64_t j) const;
    void store_level_r4(const Pass& pass, double* X, uint64_t s, double* P, uint64_t t, int r, uint64_t j) const;
    void load_columns_r8(const Pass& pass, double* X, uint64_t s, const double* P, uint64_t t, int r, uint64_t j) const;
    void store_columns_r8(const Pass& pass, double* X, uint64_t s, double* P, uint64_t t, int r, uint64_t j) const;
    void load_level_r8_first(const Pass& pass, double* X, uint64_t s, const double* P, uint64_t t, int r) const;
    void store_level_r8_first(const Pass& pass, double* X, uint64_t s, double* P, uint64_t t, int r) const;
    void load_level_r8(const Pass& pass, double* X, uint64_t s, const double* P, uint64_t t, int r, uint64_t j) const;
    void store_level_r8(const Pass& pass, double* X, uint64_t s, double* P, uint64_t t, int r, uint64_t j) const;

    // --- Twiddle passes (the contiguous leaves) ----------------------------
    // Output block k uses slot slot + k.
    void forward_twiddle_r4(const Pass& pass, double* X, uint64_t s, double* P, uint64_t t, TwiddleSlot* slot) const;
    void forward_twiddle_r8(const Pass& pass, double* X, uint64_t s, double* P, uint64_t t, TwiddleSlot* slot) const;
    void inverse_twiddle_r4(const Pass& pass, double* X, uint64_t s, const double* P, uint64_t t, TwiddleSlot* slot) const;
    void inverse_twiddle_r8(const Pass& pass, double* X, uint64_t s, const double* P, uint64_t t, TwiddleSlot* slot) const;

    // --- Column leaves (four or eight consecutive blocks, in cache) --------
    // The multiply leaves use the block after the group as a spare block.
    void forward_column_r4(const Pass& pass, double* data, double* packed) const;
    void square_column_r4(const Pass& pass, double* data, const double* packed) const;
    void multiply_column_r4(const Pass& pass, double* data, const double* packed_a, const double* packed_b) const;
    void forward_column_r8(const Pass& pass, double* data, double* packed) const;
    void square_column_r8(const Pass& pass, double* data, const double* packed) const;
    void multiply_column_r8(const Pass& pass, double* data, const double* packed_a, const double* packed_b) const;
};
// The table lays its level headers out 1,808 bytes apart.
static_assert(sizeof(Transform) <= 1808);

// Splits `items` over `threads` (>= 2) for a fork: the new thread runs
// (items1, threads1), the calling thread (items2, threads2); items2 may be 0.
// Never returns its own input as a half: threads1 and threads2 are at most
// `threads` - 1 and each at least 1.
void split_work(uint64_t items, uint64_t threads, uint64_t& items1, uint64_t& threads1, uint64_t& items2,
                uint64_t& threads2);

}  // namespace km_VSTv2
