#include "kalvex/mul/hnt/transform.h"

#include <algorithm>

#include "kalvex/mul/hnt/block_store.h"
#include "kalvex/mul/hnt/recursion.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/threads.h"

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

// Below this many column element words a pass stays on one thread.
constexpr km_u64 smallest_threaded_columns = 49'999;
// Levels of the last inverse pass: radix 4.
constexpr unsigned final_levels = 2;

km_u64 root_exponent(km_u64 n, unsigned depth) { return (32 * n) >> (depth - 2); }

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
    int halvings;  // splits left: the range runs as 2^halvings parts
    km_u32 flags;
};

void run_columns(ColumnRange& range);

void columns_task(kmb_Thread& thread) { run_columns(*static_cast<ColumnRange*>(thread.data)); }

void first_pass_column(const ColumnRange& range, km_u64 j) {
    const km_u64 columns = km_u64{1} << (range.depth - range.levels);
    for (km_u64 k = 0; k < (km_u64{1} << range.levels); ++k) {
        range.input->load_block(range.T + (j + k * columns) * range.stride, j + k * columns);
    }
    forward_offset(range.T + j * range.stride, range.n, range.stride * columns, range.levels,
                   j * root_exponent(range.n, range.depth), range.scratch);
}

km_u32 last_pass_column(const ColumnRange& range, km_u64 j) {
    const km_u64 columns = km_u64{1} << (range.depth - range.levels);
    inverse_offset(range.T + j * range.stride, range.n, range.stride * columns, range.levels,
                   j * root_exponent(range.n, range.depth), range.scratch);
    // The predecessor of coefficient j + k C is j - 1 + k C: stored already
    // unless j opens this range.
    const km_u64 back = j > range.first_column ? range.stride : 0;
    km_u32 flags = 0;
    for (km_u64 k = 0; k < (km_u64{1} << range.levels); ++k) {
        const km_u64 coefficient = j + k * columns;
        flags |= range.output->store_block(range.T + coefficient * range.stride, coefficient, back, range.scratch);
    }
    return flags;
}

void run_columns(ColumnRange& range) {
    if (range.halvings > 0) {
        const km_u64 middle = range.first_column + (range.end_column - range.first_column) / 2;
        ColumnRange forked = range;
        forked.end_column = middle;
        forked.halvings = range.halvings - 1;
        ColumnRange here = forked;
        here.first_column = middle;
        here.end_column = range.end_column;
        here.scratch = range.scratch + ((2 * range.n + 2) << (range.halvings - 1));
        kmb_Thread thread{};
        kmb_THR_fork(thread, columns_task, &forked);
        run_columns(here);
        kmb_THR_wait(thread);
        range.flags = forked.flags | here.flags;
        return;
    }
    range.flags = 0;
    for (km_u64 j = range.first_column; j < range.end_column; ++j) {
        if (range.input != nullptr) {
            first_pass_column(range, j);
        } else {
            range.flags |= last_pass_column(range, j);
        }
    }
}

// How many times a pass of the given columns halves its range over threads:
// while the columns carry more than 49,999 element words, up to the thread
// depth, and never below 4 columns a part.
int pass_halvings(km_u64 n, km_u64 columns, int thread_depth) {
    int halvings = 0;
    km_u64 part = columns;
    while (halvings < thread_depth && part >= 4 && n * part > smallest_threaded_columns) {
        ++halvings;
        part /= 2;
    }
    return halvings;
}

// Adds into the window the carry words of every coefficient that opened a
// run of separately stored columns: seams at every multiple of 2^depth >>
// levels coefficients.
void fix_boundaries(const OutputBlocks& output, const km_u32* T, unsigned levels) {
    const km_u64 c = output.block_words;
    const km_u64 n = output.ring_words;
    const km_u64 overlap = n - c;
    const km_u64 spacing = (km_u64{1} << output.depth) >> levels;
    for (km_u64 q = spacing; q < (km_u64{1} << output.depth); q += spacing) {
        const km_u64 p = q * c;
        if (p >= output.end) {
            return;
        }
        if (p + overlap <= output.start) {
            continue;
        }
        const km_u32* carry_words = T + (q - 1) * output.element_words;
        const km_u64 from = p >= output.start ? 0 : output.start - p;
        km_u64 carry = 0;
        km_u64 w = p + from;
        for (km_u64 i = from; i < overlap && w < output.end; ++i, ++w) {
            const km_u64 sum = km_u64{output.product[w - output.start]} + carry_words[i] + carry;
            output.product[w - output.start] = static_cast<km_u32>(sum);
            carry = sum >> 32;
        }
        for (; carry != 0 && w < output.end; ++w) {
            carry = ++output.product[w - output.start] == 0 ? 1 : 0;
        }
    }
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
    if (depth < 5) {
        for (km_u64 j = 0; j < count; ++j) {
            input.load_block(T + j * stride, j);
        }
        forward_parallel(T, n, stride, depth, scratch, threads);
        return;
    }
    const unsigned levels = split_levels(depth, n, c);
    const km_u64 columns = km_u64{1} << (depth - levels);
    ColumnRange pass{&input,  nullptr, T, n, stride, depth, levels, 0, columns, scratch,
                     pass_halvings(n, columns, threads), 0};
    run_columns(pass);
    forward_batch(T, n, stride, depth - levels, scratch, km_u64{1} << levels, threads);
}

km_u32 inverse_to_product(km_u32* product, km_u64 end, km_u64 start, km_u64 c, km_u32* T, km_u64 n,
                          km_u64 stride, unsigned depth, km_u32* scratch, int thread_depth) {
    check_transform(n, stride, depth);
    const OutputBlocks output{product, end, start, c, depth, n, stride};
    const km_u64 count = km_u64{1} << depth;
    const int threads = std::min(thread_depth, static_cast<int>(depth));
    km_u32 flags = 0;
    if (depth < 5) {
        inverse_parallel(T, n, stride, depth, scratch, threads);
        // In order: each position adds the carry words its predecessor left.
        for (km_u64 j = 0; j < count && j * c < end; ++j) {
            flags |= output.store_block(T + j * stride, j, j == 0 ? 0 : stride, scratch);
        }
    } else {
        inverse_batch(T, n, stride, depth - final_levels, scratch, km_u64{1} << final_levels, threads);
        const km_u64 columns = km_u64{1} << (depth - final_levels);
        ColumnRange pass{nullptr, &output, T, n, stride, depth, final_levels, 0, columns, scratch,
                         pass_halvings(n, columns, threads), 0};
        run_columns(pass);
        flags = pass.flags;
        fix_boundaries(output, T, final_levels + static_cast<unsigned>(pass.halvings));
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
