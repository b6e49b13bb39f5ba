/*
 * Transforms data held in a swap file while only chunks of it are in memory. Each group of levels
 * treats a region as a matrix, transforms its columns chunk by chunk and then recurses into its
 * rows, down to rows of 2^k elements. A product takes sf_forward_outer on each operand, one
 * pointwise call for the innermost k levels both ways and the block products, then
 * sf_inverse_outer to recombine the words. Passes carries the geometry and the division of the
 * caller's buffer: the chunk area first, the scratch areas behind it.
 */
#include "kalvex/mul/hnt/swap_transform.h"

#include <algorithm>
#include <cstring>

#include "kalvex/bignum/chunk_pipeline.h"
#include "kalvex/mul/common/window_io.h"
#include "kalvex/mul/hnt/block_product.h"
#include "kalvex/mul/hnt/chunks.h"
#include "kalvex/mul/hnt/forward_shape.h"
#include "kalvex/mul/hnt/recombine.h"
#include "kalvex/mul/hnt/recursion.h"
#include "kalvex/mul/hnt/transform.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/status_line.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/swap/swap_file.h"

namespace km_HNT {

namespace {

// A chunk never exceeds a quarter of what a pass covers, so that reading,
// transforming and writing overlap over at least four steps.
constexpr km_u64 least_chunks = 4;

// What every pass of one call shares.
struct Passes {
    const kmf_HNT_tp& tp;
    km_u64 n;
    km_u64 stride;      // words of an element
    km_u64 u;           // bytes of an element
    km_u64 c;           // operand words of a block
    unsigned s;
    unsigned k;         // levels of the pointwise steps
    unsigned pass_levels;
    int thread_depth;
    // One area serves all chunks of a call, so no two chunks may be in work() at the same time.
    km_u32* scratch;    // the worker's transform scratch (area A)
    unsigned char* chunk_area;
    km_u64 chunk_bytes;  // M
    kmb_StatusLine* status;

    // The entry points fill in scratch, chunk_area and chunk_bytes after checking the buffer. That
    // has to come before a pass object is built, because its constructor derives the chunk width
    // from chunk_bytes.
    Passes(const kmf_HNT_tp& tp, kmb_StatusLine* status)
        : tp(tp),
          n(tp.ring_words),
          stride(tp.ring_words + 1),
          u(4 * (tp.ring_words + 1)),
          c(tp.block_words),
          s(static_cast<unsigned>(tp.shift)),
          k(static_cast<unsigned>(tp.inner_levels)),
          pass_levels(static_cast<unsigned>(tp.pass_levels)),
          thread_depth(tp.thread_depth),
          scratch(nullptr),
          chunk_area(nullptr),
          chunk_bytes(0),
          status(status) {}

    // Root exponent of one step along a column of a region of depth D.
    km_u64 column_step(unsigned D) const { return (32 * n) >> (D - 2); }

    // Columns per chunk: as many as two halves of the chunk area hold, at
    // most a quarter of the region's columns (one when there are fewer than
    // four).
    km_u64 columns_per_chunk(km_u64 columns, km_u64 column_bytes) const {
        // With 64 columns of 1 MiB and a 20 MiB chunk area, w starts at 16, needs 32 MiB for two
        // halves and drops to 8. Since columns is a power of two, so is w, and columns / w is
        // exact.
        km_u64 w = std::max<km_u64>(1, columns / least_chunks);
        // The loop stops at one column whether or not two of them fit; the check_buffer calls of
        // the entry points guarantee that they do.
        while (w > 1 && 2 * w * column_bytes > chunk_bytes) {
            w /= 2;
        }
        return w;
    }
};

// Largest group of any region of the transform, to size the smallest chunk.
unsigned largest_group(unsigned s, unsigned k, unsigned pass_levels) {
    // The first group need not be the largest. Ten levels above k with pass_levels = 4 split into
    // 3, 3 and 4, so the whole chain down to k is walked.
    unsigned largest = 0;
    for (unsigned D = s; D > k;) {
        const unsigned q = group_levels(D, k, pass_levels);
        largest = std::max(largest, q);
        D -= q;
    }
    return largest;
}

void check_buffer(km_u64 bytes, km_u64 needed) {
    // Compares the size rounded down to 16, the same value the callers then subtract their scratch
    // areas from; this keeps those unsigned differences from wrapping.
    if ((bytes & ~km_u64{15}) < needed) {
        throw km_exception(buffer_too_small, nullptr);
    }
}

void push_call_labels(StatusLabels& labels, const kmf_HNT_tp& tp, const char* kind) {
    labels.push("HNT-", 'R', kmb_StatusLine::draw_never);
    labels.push_number(static_cast<std::uint64_t>(tp.passes), 'R', kmb_StatusLine::draw_never);
    labels.push(kind, 'R', kmb_StatusLine::draw_throttled);
}

// One group of q levels over the columns of a region of depth D at byte
// position P of the transform file; forward or inverse.
class ColumnPass final : public kmb_ChunkSteps {
public:
    ColumnPass(const Passes& passes, km_SFP_sf* file, km_u64 P, unsigned D, unsigned q, bool inverse)
        : passes(passes), file(file), P(P), D(D), q(q), inverse(inverse) {
        // The region's 2^D elements form 2^q rows of 2^(D - q) columns. For D = 12 and q = 4 that
        // is 16 rows of 256 elements, and one column is every 256th element.
        columns = km_u64{1} << (D - q);
        rows = km_u64{1} << q;
        width = passes.columns_per_chunk(columns, rows * passes.u);
    }

    km_u64 chunks() const { return columns / width; }

    void read(km_u64 chunk, unsigned char* half) override {
        // Gathers width neighbouring elements from each row, one full row apart in the file, and
        // packs them in memory. Hence the row stride is columns elements on disk but only width
        // elements in work().
        file->read(P + chunk * width * passes.u, columns * passes.u, width * passes.u, rows, half);
    }
    void work(km_u64 chunk, unsigned char* half) override {
        auto* T = reinterpret_cast<km_u32*>(half);
        // f is 4N / 2^D in half-bits, which for the whole transform (D = s) is the multiplier m.
        // The twiddles depend on the column's place in the region, not in the chunk: with width 8,
        // chunk 3 begins at column 24 and so at exponent 24 f.
        const km_u64 f = passes.column_step(D);
        if (inverse) {
            inverse_columns(T, passes.n, passes.stride, width * passes.stride, q, chunk * width * f, f, width,
                            passes.scratch, passes.thread_depth);
        } else {
            forward_columns(T, passes.n, passes.stride, width * passes.stride, q, chunk * width * f, f, width,
                            passes.scratch, passes.thread_depth);
        }
    }
    void write(km_u64 chunk, unsigned char* half) override {
        // Goes back to the positions it was read from. Different chunks cover disjoint columns, so
        // writing one cannot disturb the reading of the next.
        file->write(P + chunk * width * passes.u, columns * passes.u, width * passes.u, rows, half);
    }

    const Passes& passes;
    km_SFP_sf* file;
    km_u64 P;
    unsigned D;
    unsigned q;
    bool inverse;
    km_u64 columns = 0;
    km_u64 rows = 0;
    km_u64 width = 0;
};

void run_column_pass(ColumnPass& pass) {
    // The second half starts right behind the first; the choice of width, or the buffer check when
    // the width is 1, ensures that both fit into the chunk area.
    const km_u64 half_bytes = pass.width * pass.rows * pass.passes.u;
    kmb_run_chunk_pipeline(pass, pass.chunks(), pass.passes.chunk_area, pass.passes.chunk_area + half_bytes,
                 pass.passes.status);
}

// The rows of a region, each a region of depth D - q of its own, one progress
// label each.
template <typename Step>
void row_loop(const Passes& passes, km_u64 P, unsigned D, unsigned q, Step step) {
    // Rows of 2^k elements or fewer get no column pass of their own: the pointwise step runs their
    // levels in memory.
    if (D - q <= passes.k) {
        return;
    }
    const km_u64 rows = km_u64{1} << q;
    const km_u64 row_bytes = (km_u64{1} << (D - q)) * passes.u;
    for (km_u64 r = 0; r < rows; ++r) {
        StatusLabels label(passes.status);
        label.push_progress(r, rows, 'Y', kmb_StatusLine::draw_throttled);
        step(P + r * row_bytes, D - q);
    }
}

// Columns come before rows, as decimation in frequency needs: after the q column levels each row
// is an independent transform of depth D - q.
void sf_forward_group(const Passes& passes, km_SFP_sf* file, km_u64 P, unsigned D) {
    const unsigned q = group_levels(D, passes.k, passes.pass_levels);
    ColumnPass pass(passes, file, P, D, q, false);
    run_column_pass(pass);
    row_loop(passes, P, D, q, [&](km_u64 row, unsigned depth) { sf_forward_group(passes, file, row, depth); });
}

// Mirrors sf_forward_group with the rows first. group_levels depends only on D here, so both
// directions cut a region into the same groups, and the inverse undoes them in reverse order.
void sf_inverse_group(const Passes& passes, km_SFP_sf* file, km_u64 P, unsigned D) {
    const unsigned q = group_levels(D, passes.k, passes.pass_levels);
    row_loop(passes, P, D, q, [&](km_u64 row, unsigned depth) { sf_inverse_group(passes, file, row, depth); });
    ColumnPass pass(passes, file, P, D, q, true);
    run_column_pass(pass);
}

// The chunk geometry of the outermost group, whose chunks also hold the
// operand's (or the product's) words of their elements beside the elements.
struct OuterGroup {
    explicit OuterGroup(const Passes& passes) : passes(passes) {
        q = group_levels(passes.s, passes.k, passes.pass_levels);
        columns = km_u64{1} << (passes.s - q);
        rows = km_u64{1} << q;
        // A column costs its elements plus c operand or product words for each of them, so the
        // outer chunks can be narrower than those of an inner pass with the same rows and columns.
        width = passes.columns_per_chunk(columns, rows * (passes.u + 4 * passes.c));
    }

    km_u64 element_bytes() const { return width * rows * passes.u; }
    // Each half holds all elements of the chunk first and the packed operand or product words
    // after them.
    km_u64 half_bytes() const { return element_bytes() + width * rows * 4 * passes.c; }

    const Passes& passes;
    unsigned q = 0;
    km_u64 columns = 0;
    km_u64 rows = 0;
    km_u64 width = 0;
};

// The outermost forward group: operand blocks, read as an R x t matrix of
// payload blocks, become transform elements before the group's levels run.
class ForwardOuter final : public kmb_ChunkSteps, public OuterGroup {
public:
    ForwardOuter(const Passes& passes, km_MULv3::FileRegion T, km_MULv3::FileRegion A, km_u64 AL)
        : OuterGroup(passes), T(T), A(A), AL(AL) {}

    void read(km_u64 chunk, unsigned char* half) override {
        // Block i of the operand starts at word i * c and belongs to row i / columns, column i %
        // columns. The stride is therefore columns blocks, and the operand's end, 4 * AL, is
        // passed along as a limit.
        const km_u64 block = 4 * passes.c;
        km_MULv3::read_window(A.file, A.offset, chunk * width * block, 4 * AL, columns * block, width * block,
                              rows, half + element_bytes());
    }
    void work(km_u64 chunk, unsigned char* half) override {
        auto* elements = reinterpret_cast<km_u32*>(half);
        const auto* staging = reinterpret_cast<const km_u32*>(half + element_bytes());
        const km_u64 row_words = width * passes.c;
        // Blocks go from the staging area into the element area before the column levels, which
        // then work on the elements in place. Only the element area is written to T.
        for (km_u64 m = 0; m < rows; ++m) {
            split_blocks(elements + m * width * passes.stride, passes.n, passes.stride, width,
                         staging + m * row_words, row_words, passes.c);
        }
        const km_u64 f = passes.column_step(passes.s);
        forward_columns(elements, passes.n, passes.stride, width * passes.stride, q, chunk * width * f, f, width,
                        passes.scratch, passes.thread_depth);
    }
    void write(km_u64 chunk, unsigned char* half) override {
        T.file->write(T.offset + chunk * width * passes.u, columns * passes.u, width * passes.u, rows, half);
    }

    km_MULv3::FileRegion T;
    km_MULv3::FileRegion A;
    km_u64 AL;
};

// The outermost inverse group: the f inverse levels of each column chunk,
// then every element folded into product words; the carries across columns
// stay in one pending area per row of the chunk (area K).
class InverseOuter final : public kmb_ChunkSteps, public OuterGroup {
public:
    // Keeps references to passes and recombine and a bare pointer to pendings, so all three must
    // outlive the pipeline run.
    InverseOuter(const Passes& passes, km_MULv3::FileRegion T, km_MULv3::FileRegion C, km_u64 start, km_u64 end,
                 const Recombine& recombine, km_u32* pendings)
        : OuterGroup(passes), T(T), C(C), start(start), end(end), recombine(recombine), pendings(pendings) {}

    void read(km_u64 chunk, unsigned char* half) override {
        T.file->read(T.offset + chunk * width * passes.u, columns * passes.u, width * passes.u, rows, half);
    }
    void work(km_u64 chunk, unsigned char* half) override {
        auto* elements = reinterpret_cast<km_u32*>(half);
        auto* staging = reinterpret_cast<km_u32*>(half + element_bytes());
        const km_u64 f = passes.column_step(passes.s);
        inverse_columns(elements, passes.n, passes.stride, width * passes.stride, q, chunk * width * f, f, width,
                        passes.scratch, passes.thread_depth);
        // The column passes are done with their scratch: it serves the
        // recombination as its one scratch element.
        km_u32* element_scratch = passes.scratch;
        km_u32 found = 0;
        // A coefficient spans more words than the c it completes, so the excess waits in its row's
        // pending element for the next column. Each row must thus meet its columns in ascending
        // order, across chunks as well. With 64 columns and width 16, m = 2, j = 3 of chunk 1 is
        // coefficient 2 * 64 + 16 + 3 = 147, stored at index 2 * 16 + 3 = 35.
        for (km_u64 m = 0; m < rows; ++m) {
            km_u32* pending = pendings + m * passes.stride;
            for (km_u64 j = 0; j < width; ++j) {
                const km_u64 coefficient = m * columns + chunk * width + j;
                const km_u64 at = m * width + j;
                found |= recombine.step(staging + at * passes.c, elements + at * passes.stride, pending, coefficient,
                                        element_scratch);
            }
        }
        // Gathered over all chunks and tested only after the last seam, so one bad coefficient
        // fails the whole call.
        flags |= found;
    }
    void write(km_u64 chunk, unsigned char* half) override {
        const km_u64 block = 4 * passes.c;
        km_MULv3::write_window(C.file, C.offset, chunk * width * block, 4 * start, 4 * end, columns * block,
                               width * block, rows, half + element_bytes());
    }

    km_MULv3::FileRegion T;
    km_MULv3::FileRegion C;
    km_u64 start;
    km_u64 end;
    const Recombine& recombine;
    km_u32* pendings;
    km_u32 flags = 0;
};

// Rows of 2^k elements through the pointwise steps: the last k forward
// levels, the block products, the first k inverse levels.
class PointwisePass final : public kmb_ChunkSteps {
public:
    PointwisePass(const Passes& passes, km_MULv3::FileRegion D, km_MULv3::FileRegion S, bool square,
                  void* product_scratch, const BlockProduct& product)
        : passes(passes), D(D), S(S), square(square), product_scratch(product_scratch), product(product) {
        row_bytes = (km_u64{1} << passes.k) * passes.u;
        const km_u64 all_rows = km_u64{1} << (passes.s - passes.k);
        // Rows take the part of columns here: a chunk is a run of whole adjacent rows, at most a
        // quarter of them. A product needs twice the room, for the rows of both factors.
        rows_per_chunk = passes.columns_per_chunk(all_rows, square ? row_bytes : 2 * row_bytes);
        chunk_count = all_rows / rows_per_chunk;
    }

    km_u64 half_bytes() const { return (square ? 1 : 2) * rows_per_chunk * row_bytes; }

    // Squaring reads S alone and ignores what D holds. A product puts the rows of D first and
    // those of S behind them in the same half.
    void read(km_u64 chunk, unsigned char* half) override {
        const km_u64 bytes = rows_per_chunk * row_bytes;
        if (square) {
            S.file->read(S.offset + chunk * bytes, bytes, bytes, 1, half);
        } else {
            D.file->read(D.offset + chunk * bytes, bytes, bytes, 1, half);
            S.file->read(S.offset + chunk * bytes, bytes, bytes, 1, half + bytes);
        }
    }
    // The chunk number is not needed: every row of 2^k elements is a separate transform with the
    // same twiddles, wherever it lies in the file.
    void work(km_u64, unsigned char* half) override {
        auto* T = reinterpret_cast<km_u32*>(half);
        PointwiseChunk chunk{T,       square ? nullptr : reinterpret_cast<km_u32*>(half + rows_per_chunk * row_bytes),
                             passes.scratch, product_scratch, &product, passes.n, passes.stride, rows_per_chunk,
                             passes.k, passes.thread_depth};
        // The chunk task takes its arguments through a thread record; this local one lets it be
        // called directly.
        kmb_Thread thread{};
        thread.data = &chunk;
        if (square) {
            square_chunk_task(thread);
        } else {
            multiply_chunk_task(thread);
        }
    }
    // The result replaces the rows at the start of the half, so D receives it and S is not
    // written.
    void write(km_u64 chunk, unsigned char* half) override {
        const km_u64 bytes = rows_per_chunk * row_bytes;
        D.file->write(D.offset + chunk * bytes, bytes, bytes, 1, half);
    }

    const Passes& passes;
    km_MULv3::FileRegion D;
    km_MULv3::FileRegion S;
    bool square;
    void* product_scratch;
    const BlockProduct& product;
    km_u64 row_bytes = 0;
    km_u64 rows_per_chunk = 0;
    km_u64 chunk_count = 0;
};

void pointwise(const kmf_HNT_tp& tp, km_MULv3::FileRegion D, km_MULv3::FileRegion S, bool square, void* buffer,
               km_u64 bytes, kmb_StatusLine* status) {
    // The buffer is laid out as chunk area, transform scratch A, product scratch B. The least
    // chunk area is two halves of one row each, or of two rows each for a product.
    Passes passes(tp, status);
    const km_u64 A = kmb_round16(tp.thread_scratch_bytes);
    const km_u64 B = tp.product_scratch_bytes;
    const km_u64 row_bytes = (km_u64{1} << passes.k) * passes.u;
    check_buffer(bytes, A + B + (square ? 2 : 4) * row_bytes);
    StatusLabels labels(status);
    labels.push(square ? "HNT-PS: " : "HNT-PM: ", 'R', kmb_StatusLine::draw_throttled);
    BlockProduct product;
    make_inner_fft(product, passes.n, tp.tables);
    auto* base = static_cast<unsigned char*>(buffer);
    passes.chunk_bytes = (bytes & ~km_u64{15}) - A - B;
    passes.chunk_area = base;
    passes.scratch = reinterpret_cast<km_u32*>(base + passes.chunk_bytes);
    PointwisePass pass(passes, D, S, square, base + passes.chunk_bytes + A, product);
    kmb_run_chunk_pipeline(pass, pass.chunk_count, base, base + pass.half_bytes(), status);
}

}  // namespace

unsigned group_levels(unsigned D, unsigned k, unsigned pass_levels) {
    // D must exceed k, or groups would be 0 and the division below fail. Rounding the number of
    // groups up keeps each group within pass_levels; rounding q / groups down leaves the surplus
    // to later groups: 7 levels with a limit of 4 give 3, then 4.
    const unsigned q = D - k;
    const unsigned groups = (q + pass_levels - 1) / pass_levels;
    return q / groups;
}

void sf_forward_outer(const kmf_HNT_tp& tp, km_MULv3::FileRegion T, km_MULv3::FileRegion A, km_u64 AL,
                      void* buffer, km_u64 bytes, kmb_StatusLine* status) {
    if (AL * 32 > tp.capacity_bits) {
        kmb_ERR_out_of_range(AL * 32, tp.capacity_bits, L"VST: Out of Range");
    }
    Passes passes(tp, status);
    const km_u64 A_bytes = kmb_round16(tp.thread_scratch_bytes);
    const unsigned largest = largest_group(passes.s, passes.k, passes.pass_levels);
    // Sized for one column per half of the tallest group, with the staging words that only the
    // outer group uses, so the inner passes fit as well.
    check_buffer(bytes, A_bytes + 2 * (km_u64{1} << largest) * (passes.u + 4 * passes.c));
    StatusLabels labels(status);
    push_call_labels(labels, tp, "F: ");
    auto* base = static_cast<unsigned char*>(buffer);
    passes.chunk_bytes = (bytes & ~km_u64{15}) - A_bytes;
    passes.chunk_area = base;
    // chunk_bytes is a multiple of 16, so the scratch area keeps the buffer's alignment up to 16
    // bytes.
    passes.scratch = reinterpret_cast<km_u32*>(base + passes.chunk_bytes);

    ForwardOuter outer(passes, T, A, AL);
    // The outer pass must finish first: it fills T from the operand, and the inner groups then
    // transform T's rows in place.
    kmb_run_chunk_pipeline(outer, outer.columns / outer.width, base, base + outer.half_bytes(), status);
    row_loop(passes, T.offset, passes.s, outer.q,
             [&](km_u64 row, unsigned depth) { sf_forward_group(passes, T.file, row, depth); });
}

void sf_pointwise_sqr(const kmf_HNT_tp& tp, km_MULv3::FileRegion D, km_MULv3::FileRegion S, void* buffer,
                      km_u64 bytes, kmb_StatusLine* status) {
    pointwise(tp, D, S, true, buffer, bytes, status);
}

void sf_pointwise_mul(const kmf_HNT_tp& tp, km_MULv3::FileRegion D, km_MULv3::FileRegion S, void* buffer,
                      km_u64 bytes, kmb_StatusLine* status) {
    pointwise(tp, D, S, false, buffer, bytes, status);
}

// Works on T in place, so the transform stored there is used up by the call.
void sf_inverse_outer(const kmf_HNT_tp& tp, km_MULv3::FileRegion T, km_MULv3::FileRegion C, km_u64 start,
                      km_u64 end, void* buffer, km_u64 bytes, kmb_StatusLine* status) {
    if (end * 32 > tp.capacity_bits) {
        kmb_ERR_out_of_range(end * 32, tp.capacity_bits, L"VST: Out of Range");
    }
    Passes passes(tp, status);
    const km_u64 A_bytes = kmb_round16(tp.thread_scratch_bytes);
    const unsigned outer_levels = group_levels(passes.s, passes.k, passes.pass_levels);
    // One pending element for each row of the outer group. The count comes from the outer group's
    // own levels, not from the largest group, because inner groups do no recombination.
    const km_u64 K_bytes = kmb_round16((km_u64{1} << outer_levels) * passes.u);
    const unsigned largest = largest_group(passes.s, passes.k, passes.pass_levels);
    check_buffer(bytes, A_bytes + K_bytes + 2 * (km_u64{1} << largest) * (passes.u + 4 * passes.c));
    // An empty word range leaves T and C untouched, but the range and buffer checks above still
    // apply to it.
    if (start >= end) {
        return;
    }
    StatusLabels labels(status);
    push_call_labels(labels, tp, "I: ");
    auto* base = static_cast<unsigned char*>(buffer);
    passes.chunk_bytes = (bytes & ~km_u64{15}) - A_bytes - K_bytes;
    passes.chunk_area = base;
    passes.scratch = reinterpret_cast<km_u32*>(base + passes.chunk_bytes);
    auto* pendings = reinterpret_cast<km_u32*>(base + passes.chunk_bytes + A_bytes);
    // The pendings carry over from one coefficient to the next, and the first coefficient of a row
    // has nothing before it, so they must start at zero.
    std::memset(pendings, 0, K_bytes);

    // All inner groups are undone before the outer one, whose column levels need every row of T
    // complete.
    row_loop(passes, T.offset, passes.s, outer_levels,
             [&](km_u64 row, unsigned depth) { sf_inverse_group(passes, T.file, row, depth); });
    km_SFP_file_runs runs(C.file);
    const Recombine recombine{&runs, C.offset, start, end, passes.c, passes.s, passes.n};
    InverseOuter outer(passes, T, C, start, end, recombine, pendings);
    kmb_run_chunk_pipeline(outer, outer.columns / outer.width, base, base + outer.half_bytes(), status);
    // The seams between rows: the chunk area is free again for the ripple.
    recombine.finish(pendings, outer_levels, reinterpret_cast<km_u32*>(base), passes.chunk_bytes / 4);
    // Comes after the product words have gone to C, so on this exception C holds an invalid
    // result.
    if (outer.flags != 0) {
        throw km_exception(recombination_failed, nullptr);
    }
}

}  // namespace km_HNT
