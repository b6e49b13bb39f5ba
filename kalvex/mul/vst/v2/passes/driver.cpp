// The transform driver of one table level: cuts a transform of depth D into
// a strided half (lo = D/2 layers, the leaves load or store packed blocks)
// and a contiguous half (hi = D - lo layers, the leaves are the twiddle or
// column passes), prime by prime.
#include <cstdint>

#include "kalvex/mul/vst/v2/passes/pass_context.h"
#include "kalvex/mul/vst/v2/passes/transform.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_VSTv2 {
namespace {

// Depths outside [4, max_depth] stop the program. The upper bound also holds
// for the column entries: a depth above max_depth would run 2^D blocks
// through a working buffer sized for 2^max_depth + 1, into the next thread's
// buffer.
void check_depth(const Transform& level, int D) {
    // The lower bound keeps both halves at two layers or more: D = 4 gives lo = hi = 2. The
    // recursions below stop only at 2 or 3 layers, and splitting 4 or more never yields less than
    // 2, so a smaller depth would never meet a leaf.
    if (D < 4 || D > level.max_depth) kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
}

// Rows and blocks are counted in units, pointers in doubles; these two helpers do the conversion
// for the pointer offsets below.
uint64_t packed_rows(const Transform& level, uint64_t rows) { return rows * simd::packed_row_doubles(level); }
uint64_t blocks(const Transform& level, uint64_t count) { return count * simd::block_doubles(level); }
const Pass& pass_of(const Transform& level, int i) { return *level.passes[i]; }
// Prime i's block within a packed row.
uint64_t packed_offset(const Transform& level, int i) { return 2 * static_cast<uint64_t>(i) * level.packed_block; }

}  // namespace

// Block k of the transform lives in packed row k * a and in working block k. X has no offset per
// prime: each prime runs through both halves before the next one overwrites the same working
// blocks.
void Transform::forward(int D, double* X, double* P, uint64_t a, const TwiddleState& S) const {
    check_depth(*this, D);
    const int lo = D >> 1, hi = D - lo;
    const uint64_t run = uint64_t{1} << hi;
    for (int i = 0; i < count; ++i) {
        const Pass& pass = pass_of(*this, i);
        double* Pi = P + packed_offset(*this, i);
        // With D = 5, lo is 2 and run is 8: step j loads blocks j, j + 8, j + 16 and j + 24, whose
        // packed rows lie 8a apart.
        for (uint64_t j = 0; j < run; ++j)
            forward_load(pass, lo, X + blocks(*this, j), run, Pi + packed_rows(*this, j * a), a * run, D, j);
        // Each prime owns 2^log2_slots consecutive slots, and block g of the transform takes slot
        // g of them.
        TwiddleSlot* slots = S.slots + (static_cast<uint64_t>(i) << S.log2_slots);
        // This half writes the packed rows that the loop above has read. It may start only when
        // every j is loaded, or unread input would be overwritten.
        for (uint64_t g = 0; g < (uint64_t{1} << D); g += run)
            forward_level(pass, hi, X + blocks(*this, g), 1, Pi + packed_rows(*this, g * a), a, slots + g);
    }
}

// Mirror of forward: the contiguous runs come first, since their leaves fill X from the packed
// rows, and the strided half then writes the same rows back. The split into lo and hi has to match
// the one in forward.
void Transform::inverse(int D, double* X, double* P, uint64_t a, const TwiddleState& S) const {
    check_depth(*this, D);
    const int lo = D >> 1, hi = D - lo;
    const uint64_t run = uint64_t{1} << hi;
    for (int i = 0; i < count; ++i) {
        const Pass& pass = pass_of(*this, i);
        double* Pi = P + packed_offset(*this, i);
        TwiddleSlot* slots = S.slots + (static_cast<uint64_t>(i) << S.log2_slots);
        for (uint64_t g = 0; g < (uint64_t{1} << D); g += run)
            inverse_level(pass, hi, X + blocks(*this, g), 1, Pi + packed_rows(*this, g * a), a, slots + g);
        for (uint64_t j = 0; j < run; ++j)
            inverse_store(pass, lo, X + blocks(*this, j), run, Pi + packed_rows(*this, j * a), a * run, D, j);
    }
}

namespace {

// The strided half, shared by the level and column families: a = 2 and
// a = 3 are the load (store) passes; a >= 4 splits into h = a/2 strided
// layers over l = 2^(a-h) interleaved parts and a - h layers of the Pass's
// recursion on each contiguous run (forward: parts first; inverse: runs
// first).
template <bool Forward, class Packed, class Leaf, class Recursion>
void strided_half(const Transform& level, int a, double* X, uint64_t s, Packed* P, uint64_t t, int r, uint64_t j,
                  const Leaf& leaf, const Recursion& recursion) {
    // Callers start with j < 2^(r-a) and s = 2^(r-a), so j is the index of the first block within
    // the transform of depth r. Both calls below keep j inside the range for their own depth.
    if (a <= 3) return leaf(a, X, s, P, t, r, j);
    // For a = 4, h is 2 and l is 4: part i covers blocks i, i + 4, i + 8 and i + 12 (times s), and
    // run m covers the four blocks from 4m on.
    const int h = a >> 1;
    const uint64_t l = uint64_t{1} << (a - h);
    // Only the parts reach the leaves and so the packed rows. Part i starts i * 2^(r-a) blocks
    // further into the transform, which is what is added to j: with r = 8, a = 4 and j = 3, part 2
    // gets 3 + 32 = 35.
    auto parts = [&] {
        for (uint64_t i = 0; i < l; ++i)
            strided_half<Forward>(level, h, X + blocks(level, i * s), s * l, P + packed_rows(level, i * t), t * l, r,
                                  j + (i << (r - a)), leaf, recursion);
    };
    // The h layers of the parts are already accounted for, so the runs see a transform of depth r
    // - h. They work in place on X and never touch P.
    auto runs = [&] {
        for (uint64_t m = 0; m < (uint64_t{1} << h); ++m) recursion(a - h, s, X + blocks(level, m * l * s), r - h, j);
    };
    // Forward has to load X before the runs can work on it; inverse has to finish the runs before
    // the store leaves write X out.
    if (Forward) {
        parts();
        runs();
    } else {
        runs();
        parts();
    }
}

}  // namespace

void Transform::forward_load(const Pass& pass, int a, double* X, uint64_t s, const double* P, uint64_t t, int r,
                             uint64_t j) const {
    // The packed pointer is auto* because strided_half passes it on as const double* when loading
    // and as double* when storing.
    auto leaf = [&](int depth, double* x, uint64_t s_, auto* p, uint64_t t_, int r_, uint64_t j_) {
        // strided_half calls the leaf with a depth of 2 or 3 only, so the else branch is depth 3.
        if (depth == 2) {
            // Index 0 goes to a variant that takes no index. It occurs once per prime, on the path
            // where j and every part number i are 0.
            j_ != 0 ? load_level_r4(pass, x, s_, p, t_, r_, j_) : load_level_r4_first(pass, x, s_, p, t_, r_);
        } else {
            j_ != 0 ? load_level_r8(pass, x, s_, p, t_, r_, j_) : load_level_r8_first(pass, x, s_, p, t_, r_);
        }
    };
    auto recursion = [&](int depth, uint64_t s_, double* x, int r_, uint64_t j_) { pass.forward_recursive(depth, s_, x, r_, j_); };
    strided_half<true>(*this, a, X, s, P, t, r, j, leaf, recursion);
}

// Same index and stride rules as forward_load; the false argument makes strided_half run the
// in-place layers before the store leaves.
void Transform::inverse_store(const Pass& pass, int a, double* X, uint64_t s, double* P, uint64_t t, int r,
                              uint64_t j) const {
    auto leaf = [&](int depth, double* x, uint64_t s_, auto* p, uint64_t t_, int r_, uint64_t j_) {
        if (depth == 2) {
            j_ != 0 ? store_level_r4(pass, x, s_, p, t_, r_, j_) : store_level_r4_first(pass, x, s_, p, t_, r_);
        } else {
            j_ != 0 ? store_level_r8(pass, x, s_, p, t_, r_, j_) : store_level_r8_first(pass, x, s_, p, t_, r_);
        }
    };
    auto recursion = [&](int depth, uint64_t s_, double* x, int r_, uint64_t j_) { pass.inverse_recursive(depth, s_, x, r_, j_); };
    strided_half<false>(*this, a, X, s, P, t, r, j, leaf, recursion);
}

// Works on 2^d blocks at stride s, with packed rows at stride t. Slots are not strided: the block
// at position g of the run uses slot g whatever s and t are.
void Transform::forward_level(const Pass& pass, int d, double* X, uint64_t s, double* P, uint64_t t,
                              TwiddleSlot* slot) const {
    if (d == 2) return forward_twiddle_r4(pass, X, s, P, t, slot);
    if (d == 3) return forward_twiddle_r8(pass, X, s, P, t, slot);
    const int lo = d >> 1, hi = d - lo;
    const uint64_t run = uint64_t{1} << hi;
    // The run counts as a transform of its own here: the depth passed is d, not the D of the
    // caller, and the index i starts again at 0 in every run.
    for (uint64_t i = 0; i < run; ++i) pass.forward_recursive(lo, s * run, X + blocks(*this, i * s), d, i);
    for (uint64_t g = 0; g < (uint64_t{1} << d); g += run)
        forward_level(pass, hi, X + blocks(*this, g * s), s, P + packed_rows(*this, g * t), t, slot + g);
}

// The leaves take the packed rows and slots, so the sub-runs must all be finished before the
// recursion combines them across the stride. The recursion gets the same lo, d and i as in
// forward_level.
void Transform::inverse_level(const Pass& pass, int d, double* X, uint64_t s, double* P, uint64_t t,
                              TwiddleSlot* slot) const {
    if (d == 2) return inverse_twiddle_r4(pass, X, s, P, t, slot);
    if (d == 3) return inverse_twiddle_r8(pass, X, s, P, t, slot);
    const int lo = d >> 1, hi = d - lo;
    const uint64_t run = uint64_t{1} << hi;
    for (uint64_t g = 0; g < (uint64_t{1} << d); g += run)
        inverse_level(pass, hi, X + blocks(*this, g * s), s, P + packed_rows(*this, g * t), t, slot + g);
    for (uint64_t i = 0; i < run; ++i) pass.inverse_recursive(lo, s * run, X + blocks(*this, i * s), d, i);
}

// The packed rows are consecutive here, so the packed stride equals the block stride. The result
// replaces the input in P, which again requires all loads of a prime before its first store.
void Transform::forward_columns(int D, double* X, double* P) const {
    check_depth(*this, D);
    const int lo = D >> 1, hi = D - lo;
    const uint64_t run = uint64_t{1} << hi;
    for (int i = 0; i < count; ++i) {
        const Pass& pass = pass_of(*this, i);
        double* Pi = P + packed_offset(*this, i);
        for (uint64_t j = 0; j < run; ++j)
            forward_columns_load(pass, lo, X + blocks(*this, j), run, Pi + packed_rows(*this, j), run, D, j);
        for (uint64_t g = 0; g < (uint64_t{1} << D); g += run)
            forward_columns_store(pass, hi, X + blocks(*this, g), Pi + packed_rows(*this, g));
    }
}

// Expects P as forward_columns leaves it for the same D. The leaves of the first loop unpack,
// square and begin the inverse; the second loop completes it and overwrites P.
void Transform::square_columns(int D, double* X, double* P) const {
    check_depth(*this, D);
    const int lo = D >> 1, hi = D - lo;
    const uint64_t run = uint64_t{1} << hi;
    for (int i = 0; i < count; ++i) {
        const Pass& pass = pass_of(*this, i);
        double* Pi = P + packed_offset(*this, i);
        for (uint64_t g = 0; g < (uint64_t{1} << D); g += run)
            square_columns_load(pass, hi, X + blocks(*this, g), Pi + packed_rows(*this, g));
        for (uint64_t j = 0; j < run; ++j)
            inverse_columns_store(pass, lo, X + blocks(*this, j), run, Pi + packed_rows(*this, j), run, D, j);
    }
}

// Q must hold a second operand transformed with the same D and row layout. It is only read, while
// the product replaces the first operand in P.
void Transform::multiply_columns(int D, double* X, double* P, const double* Q) const {
    check_depth(*this, D);
    const int lo = D >> 1, hi = D - lo;
    const uint64_t run = uint64_t{1} << hi;
    for (int i = 0; i < count; ++i) {
        const Pass& pass = pass_of(*this, i);
        double* Pi = P + packed_offset(*this, i);
        const double* Qi = Q + packed_offset(*this, i);
        // Runs must go in increasing order: a multiply leaf unpacks operand B into the block just
        // after its group, which belongs to the next group and is not loaded yet. The last group
        // uses block 2^D, the extra block of the working buffer.
        for (uint64_t g = 0; g < (uint64_t{1} << D); g += run)
            multiply_columns_load(pass, hi, X + blocks(*this, g), Pi + packed_rows(*this, g),
                                  Qi + packed_rows(*this, g));
        for (uint64_t j = 0; j < run; ++j)
            inverse_columns_store(pass, lo, X + blocks(*this, j), run, Pi + packed_rows(*this, j), run, D, j);
    }
}

void Transform::forward_columns_load(const Pass& pass, int a, double* X, uint64_t s, const double* P, uint64_t t,
                                     int r, uint64_t j) const {
    // Unlike the level family, the column leaves take the index even when it is 0.
    auto leaf = [&](int depth, double* x, uint64_t s_, auto* p, uint64_t t_, int r_, uint64_t j_) {
        depth == 2 ? load_columns_r4(pass, x, s_, p, t_, r_, j_) : load_columns_r8(pass, x, s_, p, t_, r_, j_);
    };
    auto recursion = [&](int depth, uint64_t s_, double* x, int r_, uint64_t j_) {
        pass.forward_recursive_columns(depth, s_, x, r_, j_);
    };
    strided_half<true>(*this, a, X, s, P, t, r, j, leaf, recursion);
}

void Transform::inverse_columns_store(const Pass& pass, int a, double* X, uint64_t s, double* P, uint64_t t,
                                      int r, uint64_t j) const {
    auto leaf = [&](int depth, double* x, uint64_t s_, auto* p, uint64_t t_, int r_, uint64_t j_) {
        depth == 2 ? store_columns_r4(pass, x, s_, p, t_, r_, j_) : store_columns_r8(pass, x, s_, p, t_, r_, j_);
    };
    auto recursion = [&](int depth, uint64_t s_, double* x, int r_, uint64_t j_) {
        pass.inverse_recursive_columns(depth, s_, x, r_, j_);
    };
    strided_half<false>(*this, a, X, s, P, t, r, j, leaf, recursion);
}

// Finishes a contiguous run of 2^a blocks. For a = 5, h is 2 and l is 8: column i joins blocks i,
// i + 8, i + 16 and i + 24, then four runs of 8 go to the radix-8 leaf, which also applies the
// block kernel and packs.
void Transform::forward_columns_store(const Pass& pass, int a, double* X, double* P) const {
    if (a == 2) return forward_column_r4(pass, X, P);
    if (a == 3) return forward_column_r8(pass, X, P);
    const int h = a >> 1;
    const uint64_t l = uint64_t{1} << (a - h);
    for (uint64_t i = 0; i < l; ++i) pass.forward_recursive_columns(h, l, X + blocks(*this, i), a, i);
    for (uint64_t g = 0; g < (uint64_t{1} << a); g += l)
        forward_columns_store(pass, a - h, X + blocks(*this, g), P + packed_rows(*this, g));
}

// The split matches forward_columns_store in reverse order: the sub-runs are loaded and squared
// first, then joined across the stride l.
void Transform::square_columns_load(const Pass& pass, int a, double* X, const double* P) const {
    if (a == 2) return square_column_r4(pass, X, P);
    if (a == 3) return square_column_r8(pass, X, P);
    const int h = a >> 1;
    const uint64_t l = uint64_t{1} << (a - h);
    for (uint64_t g = 0; g < (uint64_t{1} << a); g += l)
        square_columns_load(pass, a - h, X + blocks(*this, g), P + packed_rows(*this, g));
    for (uint64_t i = 0; i < l; ++i) pass.inverse_recursive_columns(h, l, X + blocks(*this, i), a, i);
}

void Transform::multiply_columns_load(const Pass& pass, int a, double* X, const double* P, const double* Q) const {
    if (a == 2) return multiply_column_r4(pass, X, P, Q);
    if (a == 3) return multiply_column_r8(pass, X, P, Q);
    const int h = a >> 1;
    const uint64_t l = uint64_t{1} << (a - h);
    // The increasing order matters here too, because each leaf overwrites the block after its
    // group as its spare.
    for (uint64_t g = 0; g < (uint64_t{1} << a); g += l)
        multiply_columns_load(pass, a - h, X + blocks(*this, g), P + packed_rows(*this, g), Q + packed_rows(*this, g));
    for (uint64_t i = 0; i < l; ++i) pass.inverse_recursive_columns(h, l, X + blocks(*this, i), a, i);
}

// Derives the buffer sizes from len, count, max_depth and point_pitch, which must be set before.
// Sizes in vectors count two doubles, hence 16 bytes each. If it throws, the sizes are not
// updated.
int64_t Transform::size_buffers() {
    // Base-2 logarithm of len, rounded up: 1 gives 0, 3 gives 2, 5 and 7 give 3.
    int doublings = 0;
    while ((1 << doublings) < len) ++doublings;
    log2_len = doublings;
    // Base-2 logarithm of count, rounded up: 4 primes take 2 halvings, 5 take 3 (5, 3, 2, 1).
    int halvings = 0;
    for (int x = count; x > 1; x = (x + 1) >> 1) ++halvings;
    depth_left = max_depth - halvings;
    // At least two layers must remain: with 4 primes, max_depth = 4 passes and 3 throws.
    if (depth_left <= 1) throw km_exception(1, "VST Algorithm : Buffer is too small.");
    // One block more than the deepest transform has, for the spare of the last multiply leaf.
    work_vectors = static_cast<int64_t>(point_pitch * ((uint64_t{1} << max_depth) + 1));
    // One slot per block and prime. The product is formed in 32 bits, so count * 2^max_depth has
    // to stay below 2^31.
    slot_count = static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(count) << max_depth));
    scratch_vectors = static_cast<int64_t>((2 * static_cast<uint64_t>(count) + 2) * point_pitch);
    scratch_bytes = 16 * scratch_vectors;
    return scratch_bytes;
}

// The two item counts add up to items, and the thread counts to the capped number of threads. From
// two threads on, each side gets fewer threads than came in, so repeated splitting ends.
void split_work(uint64_t items, uint64_t threads, uint64_t& items1, uint64_t& threads1, uint64_t& items2,
                uint64_t& threads2) {
    // More threads than items cannot be used, and without this cap one item
    // on an odd count of threads came back as its own first half: a driver
    // that forks on it never ends.
    if (threads > items) threads = items;
    // Also taken for 0 items or 0 threads; the first part still reports one thread.
    if (threads < 2) {
        items1 = items;
        threads1 = 1;
        items2 = 0;
        threads2 = 0;
        return;
    }
    // An odd item goes to the first half: 7 items on 4 threads become 4 and 3 items on 2 threads
    // each.
    if (threads % 2 == 0) {
        items1 = items - items / 2;
        items2 = items / 2;
        threads1 = threads2 = threads / 2;
    } else if (threads < items) {
        // The first side takes the extra thread and a rounded-up share for each of its threads: 10
        // items on 3 threads give 2 threads with 2 * 4 = 8 items and 1 thread with 2.
        threads1 = threads - threads / 2;
        threads2 = threads / 2;
        items1 = threads1 * ((items + threads - 1) / threads);
        if (items1 > items) items1 = items;
        items2 = items - items1;
    } else {
        // After the cap this is an odd number of threads equal to the number of items, so the
        // quotient below is 1 and each thread gets one item: 5 on 5 splits into 3 on 3 and 2 on 2.
        items1 = items - items / 2;
        items2 = items / 2;
        threads1 = items1 * ((threads + items - 1) / items);
        threads2 = threads - threads1;
    }
}

}  // namespace km_VSTv2
