#include "kalvex/mul/hnt/transform.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>

#include "kalvex/mul/hnt/block_store.h"
#include "kalvex/mul/hnt/leaf.h"
#include "kalvex/mul/hnt/ring.h"
#include "kalvex/mul/hnt/recursion.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/shared_parts.h"

namespace km_HNT {

void split_blocks(km_u32* T, km_u64 n, km_u64 stride, km_u64 count, const km_u32* source, km_u64 source_words,
                  km_u64 c) {
    km_u64 k = 0;
    km_u64 taken = 0;
    do {
        km_u32* element = T + k * stride;
        const km_u64 words = std::min(c, source_words - taken);
        std::copy(source + taken, source + taken + words, element);
        std::fill(element + words, element + n + 1, 0u);
        taken += words;
        ++k;
    } while (taken < source_words);
    // The gaps between elements are zeroed too: they are part of the buffer.
    km_u32* after = T + (k - 1) * stride + n + 1;
    km_u32* const buffer_end = T + count * stride;
    if (after < buffer_end) {
        std::fill(after, buffer_end, 0u);
    }
}

void check_transform(km_u64 n, km_u64 stride, unsigned depth) {
    if (stride < n + 1) {
        invalid_parameters();
    }
    if (depth >= 64 || ((stride << depth) >> depth) != stride) {
        kmb_ERR_limit_fail(kmb_ERR_kind_architectural_limit, L"Hybrid Number-Theoretic Transform",
                           L"The transform parameters is over the limit that can be represented\n"
                           L"under the current address space.");
    }
    if (((n << 7) & ((km_u64{1} << depth) - 1)) != 0) {
        invalid_parameters();
    }
}

void InputBlocks::load_block(km_u32* element, km_u64 j) const {
    const km_u64 first = j * block_words;
    const km_u64 words = first >= operand_words ? 0 : std::min(block_words, operand_words - first);
    std::copy(operand + first, operand + first + words, element);
    std::fill(element + words, element + ring_words + 1, 0u);
}

namespace {

// Below this many column element words a pass stays on one thread (a
// sixteenth of about 50,000: kalvex/mul/hnt/recursion.cpp says why).
constexpr km_u64 smallest_threaded_columns = 3'124;
// Levels of the last inverse pass: radix 4.
constexpr unsigned final_levels = 2;

km_u64 root_exponent(km_u64 n, unsigned depth) { return (128 * n) >> depth; }

// Levels of the sub-columns of a column or small transform of the given
// levels (5 or more): radix 16 where its word roots exist, radix 8 else;
// five levels are always radix 8 by radix 4, since the offset leaves start
// at length 4.
unsigned sub_levels(km_u64 n, unsigned levels) { return levels == 5 || n % 8 != 0 ? 3 : 4; }

struct BlockSource {
    const InputBlocks* input;
    km_u64 first;
    km_u64 step;
};

void load_from_source(const void* context, km_u64 i, km_u32* element) {
    const auto& source = *static_cast<const BlockSource*>(context);
    source.input->load_block(element, source.first + i * source.step);
}

}  // namespace

void InputBlocks::forward8(km_u64 a, km_u64 b, km_u32* element, km_u64 n, km_u64 stride, km_u32* scratch) const {
    forward8_twiddle(a, b, element, n, stride, 0, scratch);
}

void InputBlocks::forward8_twiddle(km_u64 a, km_u64 b, km_u32* element, km_u64 n, km_u64 stride, km_u64 d,
                                   km_u32* scratch) const {
    const BlockSource source{this, a, b};
    forward_pass_loaded(element, n, stride, 3, d, scratch, &source, load_from_source);
}

void InputBlocks::forward16(km_u64 a, km_u64 b, km_u32* element, km_u64 n, km_u64 stride, km_u32* scratch) const {
    forward16_twiddle(a, b, element, n, stride, 0, scratch);
}

void InputBlocks::forward16_twiddle(km_u64 a, km_u64 b, km_u32* element, km_u64 n, km_u64 stride, km_u64 d,
                                    km_u32* scratch) const {
    const BlockSource source{this, a, b};
    forward_pass_loaded(element, n, stride, 4, d, scratch, &source, load_from_source);
}

void InputBlocks::forward_column(km_u64 a, km_u64 b, km_u32* element, km_u64 n, km_u64 stride, unsigned r, km_u64 d,
                                 km_u32* scratch) const {
    if (r <= 4) {
        // Radix 4, 8 or 16 in one step (radix 16 with bit roots when n is
        // not a multiple of 8).
        const BlockSource source{this, a, b};
        forward_pass_loaded(element, n, stride, r, d, scratch, &source, load_from_source);
        return;
    }
    const unsigned levels = sub_levels(n, r);
    const km_u64 columns = km_u64{1} << (r - levels);
    const km_u64 root = root_exponent(n, r);
    for (km_u64 i = 0; i < columns; ++i) {
        const BlockSource source{this, a + i * b, b * columns};
        forward_pass_loaded(element + i * stride, n, stride * columns, levels, d + i * root, scratch, &source,
                            load_from_source);
    }
    for (km_u64 g = 0; g < (km_u64{1} << levels); ++g) {
        forward_leaf_offset(element + g * columns * stride, n, stride, r - levels, d << levels, scratch);
    }
}

void InputBlocks::forward_small(km_u32* element, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch) const {
    if (depth == 1) {
        load_block(element, 0);
        load_block(element + stride, 1);
        add_sub(element, element + stride, n);
        return;
    }
    if (depth <= 3 || (depth == 4 && n % 8 == 0)) {
        const BlockSource source{this, 0, 1};
        forward_pass_loaded(element, n, stride, depth, 0, scratch, &source, load_from_source);
        return;
    }
    const unsigned levels = depth >= 5 && n % 8 == 0 ? 4 : 3;
    const km_u64 columns = km_u64{1} << (depth - levels);
    const km_u64 root = root_exponent(n, depth);
    for (km_u64 i = 0; i < columns; ++i) {
        const BlockSource source{this, i, columns};
        forward_pass_loaded(element + i * stride, n, stride * columns, levels, i * root, scratch, &source,
                            load_from_source);
    }
    for (km_u64 g = 0; g < (km_u64{1} << levels); ++g) {
        forward_leaf(element + g * columns * stride, n, stride, depth - levels, scratch);
    }
}

void InputBlocks::forward_whole(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch) const {
    if (depth < 5) {
        forward_small(T, n, stride, depth, scratch);
        return;
    }
    const unsigned r = split_levels(depth, n, n);
    const km_u64 columns = km_u64{1} << (depth - r);
    for (km_u64 j = 0; j < columns; ++j) {
        forward_column(j, columns, T + j * stride, n, stride * columns, r, j * root_exponent(n, depth), scratch);
    }
    for (km_u64 i = 0; i < (km_u64{1} << r); ++i) {
        forward(T + i * columns * stride, n, stride, depth - r, scratch);
    }
}

namespace {

// The stores of a finished column: element k is coefficient a + k b.
km_u32 store_column(const OutputBlocks& output, km_u64 a, km_u64 b, bool flag, km_u32* element, km_u64 stride,
                    km_u64 count, km_u32* scratch) {
    const km_u64 back = flag ? output.element_words : 0;
    km_u32 flags = 0;
    for (km_u64 k = 0; k < count; ++k) {
        flags |= output.store_block(element + k * stride, a + k * b, back, scratch);
    }
    return flags;
}

// inverse_column with the leaves with offset (twiddled) or without.
km_u32 inverse_column_any(const OutputBlocks& output, km_u64 a, km_u64 b, bool flag, km_u32* element, km_u64 n,
                          km_u64 stride, unsigned r, km_u64 d, bool twiddled, km_u32* scratch) {
    if (r <= 4) {
        inverse_radix_pass(element, n, stride, r, d, scratch);
        return store_column(output, a, b, flag, element, stride, km_u64{1} << r, scratch);
    }
    const unsigned levels = sub_levels(n, r);
    const km_u64 columns = km_u64{1} << (r - levels);
    const km_u64 root = root_exponent(n, r);
    for (km_u64 g = 0; g < (km_u64{1} << levels); ++g) {
        km_u32* group = element + g * columns * stride;
        if (twiddled) {
            inverse_leaf_offset(group, n, stride, r - levels, d << levels, scratch);
        } else {
            inverse_leaf(group, n, stride, r - levels, scratch);
        }
    }
    km_u32 flags = 0;
    for (km_u64 i = 0; i < columns; ++i) {
        km_u32* column = element + i * stride;
        inverse_radix_pass(column, n, stride * columns, levels, d + i * root, scratch);
        flags |= store_column(output, a + i * b, b * columns, flag, column, stride * columns, km_u64{1} << levels,
                              scratch);
    }
    return flags;
}

}  // namespace

km_u32 OutputBlocks::inverse8(km_u64 a, km_u64 b, bool flag, km_u32* element, km_u64 n, km_u64 stride,
                              km_u32* scratch) const {
    return inverse8_twiddle(a, b, flag, element, n, stride, 0, scratch);
}

km_u32 OutputBlocks::inverse8_twiddle(km_u64 a, km_u64 b, bool flag, km_u32* element, km_u64 n, km_u64 stride,
                                      km_u64 d, km_u32* scratch) const {
    inverse_radix_pass(element, n, stride, 3, d, scratch);
    return store_column(*this, a, b, flag, element, stride, 8, scratch);
}

km_u32 OutputBlocks::inverse16(km_u64 a, km_u64 b, bool flag, km_u32* element, km_u64 n, km_u64 stride,
                               km_u32* scratch) const {
    return inverse16_twiddle(a, b, flag, element, n, stride, 0, scratch);
}

km_u32 OutputBlocks::inverse16_twiddle(km_u64 a, km_u64 b, bool flag, km_u32* element, km_u64 n, km_u64 stride,
                                       km_u64 d, km_u32* scratch) const {
    inverse_radix_pass(element, n, stride, 4, d, scratch);
    return store_column(*this, a, b, flag, element, stride, 16, scratch);
}

km_u32 OutputBlocks::inverse_column(km_u64 a, km_u64 b, bool flag, km_u32* element, km_u64 n, km_u64 stride,
                                    unsigned r, km_u64 d, km_u32* scratch) const {
    return inverse_column_any(*this, a, b, flag, element, n, stride, r, d, true, scratch);
}

km_u32 OutputBlocks::inverse_column_untwiddled(km_u64 a, km_u64 b, bool flag, km_u32* element, km_u64 n,
                                               km_u64 stride, unsigned r, km_u32* scratch) const {
    return inverse_column_any(*this, a, b, flag, element, n, stride, r, 0, false, scratch);
}

km_u32 OutputBlocks::inverse_small(km_u32* element, km_u64 n, km_u64 stride, unsigned depth,
                                   km_u32* scratch) const {
    if (depth <= 4 && (depth <= 3 || n % 8 == 0)) {
        if (depth == 1) {
            add_sub(element, element + stride, n);
        } else {
            inverse_radix_pass(element, n, stride, depth, 0, scratch);
        }
        // In order: each position adds the carry words its predecessor left.
        km_u32 flags = 0;
        for (km_u64 j = 0; j < (km_u64{1} << depth); ++j) {
            flags |= store_block(element + j * stride, j, j == 0 ? 0 : stride, scratch);
        }
        return flags;
    }
    const unsigned levels = depth >= 5 && n % 8 == 0 ? 4 : 3;
    const km_u64 columns = km_u64{1} << (depth - levels);
    const km_u64 root = root_exponent(n, depth);
    for (km_u64 g = 0; g < (km_u64{1} << levels); ++g) {
        inverse_leaf(element + g * columns * stride, n, stride, depth - levels, scratch);
    }
    km_u32 flags = 0;
    for (km_u64 h = 0; h < columns; ++h) {
        km_u32* column = element + h * stride;
        inverse_radix_pass(column, n, stride * columns, levels, h * root, scratch);
        flags |= store_column(*this, h, columns, h != 0, column, stride * columns, km_u64{1} << levels, scratch);
    }
    fix_boundaries(element, levels);
    return flags;
}

km_u32 OutputBlocks::inverse_whole(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch) const {
    if (depth < 5) {
        return inverse_small(T, n, stride, depth, scratch);
    }
    const unsigned r = split_levels(depth, n, n);
    const km_u64 columns = km_u64{1} << (depth - r);
    for (km_u64 i = 0; i < (km_u64{1} << r); ++i) {
        inverse(T + i * columns * stride, n, stride, depth - r, scratch);
    }
    km_u32 flags = inverse_column_untwiddled(0, columns, false, T, n, stride * columns, r, scratch);
    for (km_u64 j = 1; j < columns; ++j) {
        flags |= inverse_column(j, columns, true, T + j * stride, n, stride * columns, r,
                                j * root_exponent(n, depth), scratch);
    }
    fix_boundaries(T, r);
    return flags;
}

namespace {

// Adds the carry words first to last - 1 of the element before coefficient q
// (the seam's) into the window at q c + first on, with an incoming carry;
// returns the carry out, 0 when the window ended first.
km_u64 add_seam_words(const OutputBlocks& out, const km_u32* T, km_u64 q, km_u64 first, km_u64 last,
                      km_u64 carry) {
    const km_u64 p = q * out.block_words;
    const km_u32* carry_words = T + (q - 1) * out.element_words;
    km_u64 i = std::max(first, p >= out.start ? 0 : out.start - p);
    for (km_u64 w = p + i; i < last && w < out.end; ++i, ++w) {
        const km_u64 sum = km_u64{out.product[w - out.start]} + carry_words[i] + carry;
        out.product[w - out.start] = static_cast<km_u32>(sum);
        carry = sum >> 32;
    }
    return i < last ? 0 : carry;
}

void ripple_carry(const OutputBlocks& out, km_u64 w, km_u64 carry) {
    for (; carry != 0 && w < out.end; ++w) {
        carry = ++out.product[w - out.start] == 0 ? 1 : 0;
    }
}

}  // namespace

void OutputBlocks::fix_boundaries(const km_u32* T, unsigned e, unsigned workers) const {
    const km_u64 c = block_words;
    const km_u64 overlap = ring_words - c;
    const km_u64 group = (km_u64{1} << depth) >> e;
    const km_u64 positions = km_u64{1} << depth;
    // The seams whose carry words reach the window are consecutive.
    km_u64 first_seam = group;
    while (first_seam < positions && first_seam * c + overlap <= start) {
        first_seam += group;
    }
    km_u64 seams = 0;
    while (first_seam + seams * group < positions && (first_seam + seams * group) * c < end) {
        ++seams;
    }
    // Seam q's carry words reach c + 2 words past q c: the first c of them
    // lie within coefficient q's own words, which no other seam touches, so
    // the workers add those side by side; the words beyond and the carries
    // out follow in order. Addition is exact: the words are those of adding
    // one whole seam after another, on one thread as on many. Added on one
    // thread, the seams of a 60,000-word product on 8 threads (one at every
    // position) took 170 us; shared, its inverse fell from 0.69-0.74 ms to
    // 0.60-0.62, and at 52,000 words from 0.56-0.60 to 0.43-0.45.
    // The carries wait in a fixed array, not in memory the estimates would
    // have to count, so the seams go in batches of 512: the last inverse pass
    // leaves at most 8 seams a worker, so one batch serves up to 64 workers.
    // A batch adds after the batches before it are wholly added, so the
    // words are the same.
    constexpr km_u64 batch_seams = 512;
    std::array<std::uint8_t, batch_seams> carries{};
    for (km_u64 done = 0; done < seams; done += batch_seams) {
        const km_u64 batch = std::min(batch_seams, seams - done);
        const km_u64 batch_first = first_seam + done * group;
        const bool shared = workers > 1 && batch > 1;
        if (shared) {
            kmb_THR_share(batch, workers, [&](unsigned, km_u64 first, km_u64 last) {
                for (km_u64 k = first; k < last; ++k) {
                    carries[k] = static_cast<std::uint8_t>(add_seam_words(*this, T, batch_first + k * group, 0, c, 0));
                }
            });
        }
        for (km_u64 k = 0; k < batch; ++k) {
            const km_u64 q = batch_first + k * group;
            const km_u64 carry = shared ? add_seam_words(*this, T, q, c, overlap, carries[k])
                                        : add_seam_words(*this, T, q, 0, overlap, 0);
            ripple_carry(*this, q * c + overlap, carry);
        }
    }
}

namespace {

// A range of columns of the first or the last pass.
struct ColumnRange {
    const InputBlocks* input;    // first pass
    const OutputBlocks* output;  // last pass
    km_u32* T;
    km_u64 n;
    km_u64 stride;
    unsigned depth;
    unsigned levels;  // of the pass
    km_u64 first_column;
    km_u64 end_column;
    km_u32* scratch;
    km_u32 flags;
};

void run_columns(ColumnRange& range) {
    range.flags = 0;
    const km_u64 columns = km_u64{1} << (range.depth - range.levels);
    const km_u64 column_stride = range.stride * columns;
    const km_u64 root = root_exponent(range.n, range.depth);
    for (km_u64 j = range.first_column; j < range.end_column; ++j) {
        km_u32* column = range.T + j * range.stride;
        if (range.input != nullptr) {
            range.input->forward_column(j, columns, column, range.n, column_stride, range.levels, j * root,
                                        range.scratch);
        } else if (j == 0) {
            range.flags |= range.output->inverse_column_untwiddled(0, columns, false, column, range.n, column_stride,
                                                                   range.levels, range.scratch);
        } else {
            // The predecessor of coefficient j + k C is j - 1 + k C: stored
            // already unless j opens this range.
            range.flags |= range.output->inverse_column(j, columns, j > range.first_column, column, range.n,
                                                        column_stride, range.levels, j * root, range.scratch);
        }
    }
}

// A pass over the given columns runs on 2^halvings workers: as many as
// halving its range gives while the columns of a half carry more than
// smallest_threaded_columns element words, up to the thread depth, and never
// into parts of less than one column.
int pass_halvings(km_u64 n, km_u64 columns, int thread_depth) {
    int halvings = 0;
    km_u64 part = columns;
    if (thread_depth <= 0 || part == 1) {
        return 0;
    }
    while (n * part > smallest_threaded_columns) {
        ++halvings;
        if (halvings >= thread_depth || part <= 3) {
            break;
        }
        part /= 2;
    }
    return halvings;
}

// Whether a transform runs as a pass of columns and a pass of rows, each
// shared by the workers, rather than whole on one thread. Every shape from 32
// elements on does. A shape of 16 elements (products of about 8,000 to 20,000
// words) is one radix-16 step on one thread, faster alone; given threads it
// runs as four radix-4 columns and four radix-4 rows (the same spectrum), each
// pass shared by up to four workers: at 20,000 words on 4 workers the two
// forward transforms took 0.20 ms instead of 0.52 and the inverse 0.19
// instead of 0.39 (the whole product 0.90 ms instead of 1.55).
bool split_into_passes(km_u64 n, unsigned depth, int thread_depth) {
    constexpr unsigned always_split_from = 5;
    if (depth >= always_split_from) {
        return true;
    }
    return depth == always_split_from - 1 &&
           pass_halvings(n, km_u64{1} << (depth - final_levels), thread_depth) > 0;
}

}  // namespace

void forward_operand(const km_u32* operand, km_u64 operand_words, km_u64 c, km_u32* T, km_u64 n, km_u64 stride,
                     unsigned depth, km_u32* scratch, int thread_depth) {
    check_transform(n, stride, depth);
    const km_u64 count = km_u64{1} << depth;
    if (operand_words > count * c) {
        invalid_parameters();
    }
    // The words between elements are part of the buffer: zero them once.
    if (stride > n + 1) {
        std::fill(T, T + count * stride, 0u);
    }
    const InputBlocks input{operand, operand_words, c, depth, n};
    const int threads = std::min(thread_depth, static_cast<int>(depth));
    if (!split_into_passes(n, depth, threads)) {
        input.forward_whole(T, n, stride, depth, scratch);
        return;
    }
    const unsigned levels = split_levels(depth, n, c);
    const km_u64 columns = km_u64{1} << (depth - levels);
    // The forward columns depend on nothing but the operand: the workers take
    // them in turn (kmb_THR_share), each in its own scratch.
    const unsigned workers = 1u << pass_halvings(n, columns, threads);
    kmb_THR_share(columns, workers, [&](unsigned worker, km_u64 first, km_u64 end) {
        ColumnRange part{&input, nullptr, T, n, stride, depth, levels, first, end, scratch + (2 * n + 2) * worker, 0};
        run_columns(part);
    });
    forward_batch(T, n, stride, depth - levels, scratch, km_u64{1} << levels, threads);
}

km_u32 inverse_to_product(km_u32* product, km_u64 end, km_u64 start, km_u64 c, km_u32* T, km_u64 n,
                          km_u64 stride, unsigned depth, km_u32* scratch, int thread_depth) {
    check_transform(n, stride, depth);
    const OutputBlocks output{product, end, start, c, depth, n, stride};
    const km_u64 count = km_u64{1} << depth;
    const int threads = std::min(thread_depth, static_cast<int>(depth));
    km_u32 flags = 0;
    if (!split_into_passes(n, depth, threads)) {
        flags = output.inverse_whole(T, n, stride, depth, scratch);
    } else {
        inverse_batch(T, n, stride, depth - final_levels, scratch, km_u64{1} << final_levels, threads);
        const km_u64 columns = km_u64{1} << (depth - final_levels);
        // The workers take runs of columns in turn (kmb_THR_share), each in
        // its own scratch. A take stores its first column without the carry
        // words of the column before, which may not be done yet: those seams
        // lie every take, and are mended once all are stored. Each seam costs
        // the mending a few words that other cores wrote, read in order, so
        // the runs are two a worker rather than single columns: on 8 threads
        // the column pass and its seams took 743 us instead of 803 at 52,000
        // words and 229 instead of 254 at 27,200 (medians of 150 runs, the
        // two ways taken in turn); one run a worker makes the seams cheaper
        // still but the column pass dearer, its workers' ends less even.
        const unsigned workers = 1u << pass_halvings(n, columns, threads);
        const km_u64 runs = std::min<km_u64>(columns, 2 * km_u64{workers});
        const km_u64 run = columns / runs;
        std::atomic<km_u32> stored{0};
        kmb_THR_share(runs, workers, [&](unsigned worker, km_u64 first, km_u64 end) {
            ColumnRange part{nullptr, &output, T, n, stride, depth, final_levels, first * run, end * run,
                             scratch + (2 * n + 2) * worker, 0};
            run_columns(part);
            stored.fetch_or(part.flags, std::memory_order_relaxed);
        });
        flags = stored.load(std::memory_order_relaxed);
        const km_u64 take = kmb_THR_share_grain(runs, workers) * run;
        output.fix_boundaries(T, depth - static_cast<unsigned>(std::countr_zero(take)), workers);
    }
    // Window words past the last position are its carry words (zero for any
    // product that fits the transform).
    const km_u64 covered = count * c;
    const km_u32* last = T + (count - 1) * stride;
    for (km_u64 w = std::max(start, covered); w < end; ++w) {
        product[w - start] = w - covered < n - c ? last[w - covered] : 0;
    }
    return flags;
}

}  // namespace km_HNT
