// The recursive drivers of the outer levels and the passes built on them.
//
// One engine serves every driver of a level: a sub-transform of 2^a elements
// (transform index j in work element first + j * spacing) whose elements come
// from a source (nowhere: already in the work area; packed storage; the
// operand through the input converter) and go to a sink (nowhere, packed
// storage, the output converter). A transform of depth a >= 4 splits into
// a >> 1 strided levels and a - (a >> 1) contiguous ones (cache-oblivious):
// forward, the strided sub-transforms first (they read the source), then the
// runs (they feed the sink); inverse, the mirror. Leaves are one radix-4
// (depth 2) or radix-8 (depth 3) butterfly; every element is read by the
// first butterfly that touches it and written by the last.
//
// Twiddle families: position (the elements and their block positions form
// one long transform; step (c, t) uses rows kernel_depth + c), element (one
// twiddle per element, rows c), weighted (the element family whose last
// forward / first inverse stage multiplies by a weight table instead).
#include <algorithm>
#include <cstdint>

#include "kalvex/mul/vst/v1/frame.h"
#include "kalvex/mul/vst/v1/transform.h"

namespace km_VST {

namespace {

enum class Family { position, element, weighted };

// The twiddle position of one sub-transform. Position and element twiddles use c and t and leave
// the table pointers null; weighted ones use states, steps and row and leave c and t at 0. The two
// methods return the twiddles of a child and do not change the parent, so one parent can serve all
// its children.
struct Twiddles {
    Family family;
    int c;            // twiddle depth (position, element)
    std::uint64_t t;  // twiddle index
    f64x2* states;    // weighted: the weight table and the first row
    const f64x2* steps;
    std::uint64_t row;

    // The elements of a transform of depth a sit at positions t + j 2^(c - a) of a transform of
    // length 2^c, so strided child i keeps c and moves t by i such steps. With c = 6, a = 4 and t
    // = 1, child 3 starts at 1 + 3 * 4 = 13. The shift needs c >= a.
    Twiddles strided(int a, std::uint64_t i) const {
        // The weights belong to the runs, so strided children fall back to element twiddles over
        // the depth a of this transform, and the table is not passed on.
        if (family == Family::weighted) return {Family::element, a, i, nullptr, nullptr, 0};
        return {family, c, t + (i << (c - a)), nullptr, nullptr, 0};
    }
    // After the strided levels each run is a transform of length 2^(c - levels) at the same index
    // t, whatever its number g. Only the weighted family needs g, because its table has a row per
    // element: with f = 4, run 3 starts 12 rows further on.
    Twiddles run(int levels, std::uint64_t g, std::uint64_t f) const {
        if (family == Family::weighted) return {family, 0, 0, states, steps, row + g * f};
        return {family, c - levels, t, nullptr, nullptr, 0};
    }
};

Twiddles position_twiddles(int c, std::uint64_t t) { return {Family::position, c, t, nullptr, nullptr, 0}; }
Twiddles weighted_twiddles(f64x2* states, const f64x2* steps, std::uint64_t row) {
    return {Family::weighted, 0, 0, states, steps, row};
}

// Where the elements of a transform come from or go to: element j is packed
// at p + j * stride, or operand element k0 + j * stride.
struct Port {
    // With none, the reader and the writer do nothing and the elements stay in the work area. The
    // other kinds use the one pointer that matches them, and scratch is only handed on to the
    // converters.
    enum Kind { none, packed, input, output } kind = none;
    packed128* p = nullptr;
    RawOperandIn* in = nullptr;
    RawOperandOut* out = nullptr;
    std::uint64_t k0 = 0;
    std::uint64_t stride = 0;
    f64x2* scratch = nullptr;

    Port strided(std::uint64_t i, std::uint64_t f) const { return shifted(i, stride * f); }
    Port run(std::uint64_t g, std::uint64_t f) const { return shifted(g * f, stride); }
    // Moves the start by j elements in the old stride before the new stride applies. An input port
    // at k0 = 5 with stride 2 becomes k0 = 11 with stride 8 under strided(3, 4). For none the
    // shifted k0 is not read.
    Port shifted(std::uint64_t j, std::uint64_t new_stride) const {
        Port q = *this;
        if (kind == packed) q.p = p + j * stride;
        else q.k0 = k0 + j * stride;
        q.stride = new_stride;
        return q;
    }
};

Port packed_port(packed128* p, std::uint64_t step) { return Port{Port::packed, p, nullptr, nullptr, 0, step, nullptr}; }
Port input_port(RawOperandIn& in, std::uint64_t k0, std::uint64_t k_step, f64x2* scratch) {
    return Port{Port::input, nullptr, &in, nullptr, k0, k_step, scratch};
}
Port output_port(RawOperandOut& out, std::uint64_t k0, std::uint64_t k_step, f64x2* scratch) {
    return Port{Port::output, nullptr, nullptr, &out, k0, k_step, scratch};
}

// Follows the same strided and run rules as Port, so element j of a child means the same element
// in the work area, the source and the sink. Of 16 elements, strided(1, 4) covers 1, 5, 9, 13 and
// run(1, 4) covers 4 to 7.
struct Work {
    f64x2* W;
    std::uint64_t first;
    std::uint64_t spacing;

    Work strided(std::uint64_t i, std::uint64_t f) const { return {W, first + i * spacing, spacing * f}; }
    Work run(std::uint64_t g, std::uint64_t f) const { return {W, first + g * f * spacing, spacing}; }
};

// Fills the R work elements named by e. A port of kind none passes both tests without a load,
// which is how a later stage picks up elements already in place.
void read_elements(const Context& ctx, const Port& src, int R, f64x2** e) {
    for (int j = 0; j < R; ++j) {
        if (src.kind == Port::packed) ctx.load_words48(e[j], src.p + j * src.stride);
        else if (src.kind == Port::input) src.in->read_points(e[j], src.k0 + j * src.stride, src.scratch);
    }
}

// Output goes in groups of four elements (radix 8: the even then the odd
// transform indexes).
std::uint64_t write_elements(const Context& ctx, const Port& dst, int R, f64x2** e) {
    if (dst.kind == Port::packed) {
        for (int j = 0; j < R; ++j) ctx.store_words48(e[j], dst.p + j * dst.stride);
        // Storing yields no check word; only the output converter returns one.
        return 0;
    }
    if (dst.kind != Port::output) return 0;
    std::uint64_t check = 0;
    // A group takes every (R/4)th element: for radix 8 first 0, 2, 4, 6, then 1, 3, 5, 7. Blocks 2
    // and 3 of write_blocks thus lie R/2 strides above blocks 0 and 1, and it relies on that when
    // it finds their carry records from the first two indexes. An R below 4 would give no group
    // and no output.
    const int groups = R / 4;
    for (int g = 0; g < groups; ++g) {
        std::uint64_t k[4];
        f64x2* x[4];
        for (int i = 0; i < 4; ++i) {
            const int j = g + i * groups;
            k[i] = dst.k0 + static_cast<std::uint64_t>(j) * dst.stride;
            x[i] = e[j];
        }
        check |= dst.out->write_blocks(k[0], x[0], k[1], x[1], k[2], x[2], k[3], x[3], dst.scratch);
    }
    return check;
}

// Picks the Context kernel for the direction, family and radix. An R other than 4 is taken as 8,
// so callers must keep to depths 2 and 3. The unreduced flag has an effect only for radix-4
// element twiddles; the other branches ignore it.
void butterfly(const Context& ctx, bool inverse, const Twiddles& tw, int R, f64x2** e, bool unreduced) {
    if (R == 4) {
        switch (tw.family) {
            case Family::position:
                if (inverse) ctx.radix4_inverse_position(e[0], e[1], e[2], e[3], tw.c, tw.t);
                else ctx.radix4_forward_position(e[0], e[1], e[2], e[3], tw.c, tw.t);
                return;
            case Family::element:
                if (inverse) {
                    if (unreduced) ctx.radix4_inverse_element(e[0], e[1], e[2], e[3], tw.c, tw.t);
                    else ctx.radix4_inverse_element_reduced(e[0], e[1], e[2], e[3], tw.c, tw.t);
                } else {
                    if (unreduced) ctx.radix4_forward_element(e[0], e[1], e[2], e[3], tw.c, tw.t);
                    else ctx.radix4_forward_element_reduced(e[0], e[1], e[2], e[3], tw.c, tw.t);
                }
                return;
            case Family::weighted:
                if (inverse) ctx.radix4_inverse_weighted(e[0], e[1], e[2], e[3], tw.states, tw.steps, tw.row);
                else ctx.radix4_forward_weighted(e[0], e[1], e[2], e[3], tw.states, tw.steps, tw.row);
                return;
        }
    }
    switch (tw.family) {
        case Family::position:
            if (inverse) ctx.radix8_inverse_position(e, tw.c, tw.t);
            else ctx.radix8_forward_position(e, tw.c, tw.t);
            return;
        case Family::element: {
            // The kernel gets its own copy of the pointers, so e still lists the elements in
            // transform order when the caller stores them.
            f64x2* walk[8];
            std::copy(e, e + 8, walk);
            if (inverse) ctx.radix8_inverse_element_reduced(walk, tw.c, tw.t);
            else ctx.radix8_forward_element_reduced(walk, tw.c, tw.t);
            return;
        }
        case Family::weighted:
            if (inverse) ctx.radix8_inverse_weighted(e, tw.states, tw.steps, tw.row);
            else ctx.radix8_forward_weighted(e, tw.states, tw.steps, tw.row);
            return;
    }
}

// A transform of depth a >= 2 over work elements, reading src at its first
// stage and writing dst at its last; returns the OR of the check words.
std::uint64_t drive(const Context& ctx, bool inverse, const Twiddles& tw, int a, const Work& work, const Port& src,
                    const Port& dst) {
    // A leaf reads, transforms and writes its work elements in one visit. If both ports are none,
    // this is an in-place butterfly and the check word is 0.
    if (a <= 3) {
        const int R = 1 << a;
        f64x2* e[8];
        for (int j = 0; j < R; ++j) e[j] = work_element(ctx, work.W, work.first + j * work.spacing);
        read_elements(ctx, src, R, e);
        // The element leaves that go straight to packed storage leave their
        // sums unreduced (the store reduces); residues are the same.
        const bool unreduced = inverse ? (src.kind == Port::packed && dst.kind == Port::packed)
                                       : (dst.kind == Port::packed && src.kind != Port::input);
        butterfly(ctx, inverse, tw, R, e, unreduced);
        return write_elements(ctx, dst, R, e);
    }
    // Because a is at least 4 here, both parts have at least two levels, which the butterflies
    // need. For a = 5 this gives h = 2, f = 8 and runs = 4: eight radix-4 columns at spacing 8,
    // then four radix-8 runs.
    const int h = a >> 1;
    const std::uint64_t f = std::uint64_t{1} << (a - h);
    const std::uint64_t runs = std::uint64_t{1} << h;
    const Port none;
    std::uint64_t check = 0;
    if (!inverse) {
        // The first loop alone sees src and the second alone sees dst, with the work area holding
        // everything between. The first loop writes nowhere, so its check words are 0 and can be
        // dropped.
        for (std::uint64_t i = 0; i < f; ++i) drive(ctx, false, tw.strided(a, i), h, work.strided(i, f), src.strided(i, f), none);
        for (std::uint64_t g = 0; g < runs; ++g)
            check |= drive(ctx, false, tw.run(h, g, f), a - h, work.run(g, f), none, dst.run(g, f));
    } else {
        // The runs undo the last forward stages, so all of them must be complete before a strided
        // child combines one element from each.
        for (std::uint64_t g = 0; g < runs; ++g) drive(ctx, true, tw.run(h, g, f), a - h, work.run(g, f), src.run(g, f), none);
        for (std::uint64_t i = 0; i < f; ++i)
            check |= drive(ctx, true, tw.strided(a, i), h, work.strided(i, f), none, dst.strided(i, f));
    }
    return check;
}

// A transform of depth a whose elements stay in packed storage between
// pieces: pieces of at most 2^w elements go through work elements 0 ..
// 2^w - 1. Forward transforms end in packed storage (dst packed), inverse
// ones start there (src packed); the pieces pass through that storage.
std::uint64_t drive_packed(const Context& ctx, bool inverse, const Twiddles& tw, int a, const Port& src,
                           const Port& dst, f64x2* W, int w) {
    if (w < 2) parameter_guard_fail();  // a smaller work depth would split without end
    // The transform runs whole on work elements 0 and up. Depth 3 is not split even at w = 2,
    // because that would leave a piece of a single level; it then takes 8 work elements.
    if (a <= 3 || a <= w) return drive(ctx, inverse, tw, a, Work{W, 0, 1}, src, dst);
    // m never exceeds w, so the strided pieces go straight to drive and only the runs may split
    // again. For a = 10 and w = 4, m is 4: 64 strided pieces of 16 elements, then 16 runs of depth
    // 6, each split at 3.
    const int m = std::min(w, a >> 1);
    const std::uint64_t g = std::uint64_t{1} << (a - m);
    const std::uint64_t runs = std::uint64_t{1} << m;
    // The packed end holds the half-finished elements between the two loops. An inverse transform
    // that ends at the output converter therefore still overwrites its packed source once it is
    // split.
    const Port& storage = inverse ? src : dst;
    std::uint64_t check = 0;
    if (!inverse) {
        for (std::uint64_t i = 0; i < g; ++i)
            drive_packed(ctx, false, tw.strided(a, i), m, src.strided(i, g), storage.strided(i, g), W, w);
        for (std::uint64_t k = 0; k < runs; ++k)
            check |= drive_packed(ctx, false, tw.run(m, k, g), a - m, storage.run(k, g), dst.run(k, g), W, w);
    } else {
        // The runs go back to storage and the strided pieces alone deliver to dst, so the output
        // converter sees finished elements only, and only the second loop has check words to
        // collect.
        for (std::uint64_t k = 0; k < runs; ++k)
            drive_packed(ctx, true, tw.run(m, k, g), a - m, src.run(k, g), storage.run(k, g), W, w);
        for (std::uint64_t i = 0; i < g; ++i)
            check |= drive_packed(ctx, true, tw.strided(a, i), m, storage.strided(i, g), dst.strided(i, g), W, w);
    }
    return check;
}

// ---- Kernel application ---------------------------------------------------
//
// Two families of kernel passes: position twiddles throughout (the passes of
// the entries), or element twiddles in the column stages and weighted
// butterflies at the leaves (a weighted table from row `kind.row` on, one
// row per transform index). `kind` carries the family and, for the weighted
// one, the table.

Twiddles leaf_twiddles(const Twiddles& kind, int d) {
    // A leaf in the position family is a plain transform of depth d at index 0, wherever it lies,
    // since the columns above it have already taken the index into account. A weighted leaf must
    // keep its table row, so kind passes through unchanged.
    return kind.family == Family::weighted ? kind : position_twiddles(d, 0);
}
Twiddles column_twiddles(const Twiddles& kind, int d, std::uint64_t i) {
    // Column i of a transform of depth d starts at index i of its 2^d positions. With d = 8 and 4
    // column levels, drive reaches nested column 2 of column 5 at index 5 + 2 * 16 = 37, the place
    // of that element in the whole transform.
    return {kind.family == Family::weighted ? Family::element : Family::position, d, i, nullptr, nullptr, 0};
}
Twiddles row_kind(const Twiddles& kind, std::uint64_t first_index) {
    // Moves a weighted kind on to the first table row of a sub-transform. The position family does
    // not read the field, so callers need no test.
    Twiddles row = kind;
    row.row += first_index;
    return row;
}
// Column levels of a split of depth d over packed storage: half (the
// position family, or the caller's split at the top), at most the work depth
// in the weighted family.
int split_levels(const Twiddles& kind, int d, int L) {
    // The position family is not held to L: when a column is deeper than the work area,
    // forward_kernel and inverse_kernel pass it to drive_packed, which splits it again.
    return kind.family == Family::weighted ? std::min(L, d >> 1) : d >> 1;
}

// Forward leaf over work elements b .. b + R - 1 already read: the radix step
// directly above the kernels, then kernel 1 and the store of each element.
void forward_kernel_leaf(const Context& ctx, const Twiddles& kind, std::uint64_t step, packed128* P, f64x2* W,
                         std::uint64_t b, int R) {
    f64x2* e[8];
    for (int k = 0; k < R; ++k) e[k] = work_element(ctx, W, b + k);
    butterfly(ctx, false, leaf_twiddles(kind, R == 4 ? 2 : 3), R, e, false);
    for (int k = 0; k < R; ++k) {
        ctx.apply_kernel1(e[k]);
        ctx.store_words48(e[k], P + k * step);
    }
}

// The elements of a forward sub-transform of depth d already in work
// elements b .. b + 2^d - 1, through the kernels into packed storage.
void forward_kernel_work(const Context& ctx, const Twiddles& kind, std::uint64_t step, int d, packed128* P, f64x2* W,
                         std::uint64_t b) {
    // The data must be in the work area before the call, since no port here reads. For d = 5 the
    // split is h = 2 and n = 8: eight radix-4 columns, then four rows of eight elements, each a
    // leaf.
    if (d <= 3) return forward_kernel_leaf(ctx, kind, step, P, W, b, 1 << d);
    const int h = d >> 1;
    const std::uint64_t n = std::uint64_t{1} << (d - h);
    const Port none;
    for (std::uint64_t i = 0; i < n; ++i) drive(ctx, false, column_twiddles(kind, d, i), h, Work{W, b + i, n}, none, none);
    // P and b move on together by n elements per row, so work element b + k ends up in packed
    // element k of this sub-transform.
    for (std::uint64_t g = 0; g < (std::uint64_t{1} << h); ++g)
        forward_kernel_work(ctx, row_kind(kind, g * n), step, d - h, P + g * n * step, W, b + g * n);
}

// A whole forward transform of depth d from src (the packed elements
// themselves or the operand) into P, the top split at `columns` levels.
void forward_kernel(const Context& ctx, const Twiddles& kind, std::uint64_t step, int d, int columns, const Port& src,
                    packed128* P, f64x2* W, int L) {
    if (d <= 3) {
        const int R = 1 << d;
        f64x2* e[8];
        for (int k = 0; k < R; ++k) e[k] = work_element(ctx, W, k);
        read_elements(ctx, src, R, e);
        return forward_kernel_leaf(ctx, kind, step, P, W, 0, R);
    }
    // Above depth 3 both columns and d - columns must be at least 2, or a butterfly would be asked
    // for a radix it does not have. The caller's split counts at this level only; deeper rows
    // choose their own.
    const std::uint64_t n = std::uint64_t{1} << (d - columns);
    const std::uint64_t rows = std::uint64_t{1} << columns;
    const Port none;
    // With all 2^d elements in the work area, the columns read the source and the leaves write P,
    // so each element is loaded once and stored once.
    if (d <= L) {
        for (std::uint64_t i = 0; i < n; ++i)
            drive(ctx, false, column_twiddles(kind, d, i), columns, Work{W, i, n}, src.strided(i, n), none);
        for (std::uint64_t g = 0; g < rows; ++g)
            forward_kernel_work(ctx, row_kind(kind, g * n), step, d - columns, P + g * n * step, W, g * n);
    } else {
        // The transform is too large for the work area, so the columns leave their results in P.
        // Each row then starts from P as a transform of its own and splits further until it fits.
        const Port storage = packed_port(P, step);
        for (std::uint64_t i = 0; i < n; ++i)
            drive_packed(ctx, false, column_twiddles(kind, d, i), columns, src.strided(i, n), storage.strided(i, n), W, L);
        for (std::uint64_t g = 0; g < rows; ++g) {
            packed128* row = P + g * n * step;
            forward_kernel(ctx, row_kind(kind, g * n), step, d - columns, split_levels(kind, d - columns, L),
                           packed_port(row, step), row, W, L);
        }
    }
}

// Kernel 2 (P2 null) or 3 on the elements of a group, loaded into work
// elements b .. b + R - 1: the multiply chain keeps the second operand of
// pair k in the next work element (after the last, one element_stride on).
void inverse_kernel_load(const Context& ctx, std::uint64_t step, const packed128* P1, const packed128* P2, f64x2* W,
                         std::uint64_t b, int R, f64x2** e) {
    for (int k = 0; k < R; ++k) e[k] = work_element(ctx, W, b + k);
    // The second operand of pair k lies where the first operand of pair k + 1 goes next, so the
    // loop must run upward and finish one product before the next load. The product replaces the
    // first operand in e[k].
    for (int k = 0; k < R; ++k) {
        ctx.load_words48(e[k], P1 + k * step);
        if (P2 == nullptr) {
            ctx.apply_kernel2(e[k]);
            continue;
        }
        f64x2* second = k + 1 < R ? e[k + 1] : e[R - 1] + ctx.element_stride;
        ctx.load_words48(second, P2 + k * step);
        ctx.apply_kernel3(e[k], second);
    }
}

// Leaves the inverse transform of depth d in the work elements from b on; the packed operands are
// only read. With P2 given, the space just past element b + 2^d - 1 is overwritten too and must be
// free.
void inverse_kernel_work(const Context& ctx, const Twiddles& kind, std::uint64_t step, int d, const packed128* P1,
                         const packed128* P2, f64x2* W, std::uint64_t b) {
    if (d <= 3) {
        f64x2* e[8];
        inverse_kernel_load(ctx, step, P1, P2, W, b, 1 << d, e);
        return butterfly(ctx, true, leaf_twiddles(kind, d), 1 << d, e, false);
    }
    const int h = d >> 1;
    const std::uint64_t n = std::uint64_t{1} << (d - h);
    const Port none;
    // The rows run upward because a multiply loads its last second operand just past its row,
    // where the next row begins. In reverse order this would destroy a finished neighbour.
    for (std::uint64_t g = 0; g < (std::uint64_t{1} << h); ++g)
        inverse_kernel_work(ctx, row_kind(kind, g * n), step, d - h, P1 + g * n * step, P2 ? P2 + g * n * step : nullptr,
                            W, b + g * n);
    for (std::uint64_t i = 0; i < n; ++i) drive(ctx, true, column_twiddles(kind, d, i), h, Work{W, b + i, n}, none, none);
}

// Kernel 2 or 3 and the whole inverse transform of depth d of P1 (and P2),
// written to dst (P1 itself or the output).
std::uint64_t inverse_kernel(const Context& ctx, const Twiddles& kind, std::uint64_t step, int d, int columns,
                             packed128* P1, const packed128* P2, const Port& dst, f64x2* W, int L) {
    if (d <= 3) {
        const int R = 1 << d;
        f64x2* e[8];
        inverse_kernel_load(ctx, step, P1, P2, W, 0, R, e);
        butterfly(ctx, true, leaf_twiddles(kind, d), R, e, false);
        return write_elements(ctx, dst, R, e);
    }
    const std::uint64_t n = std::uint64_t{1} << (d - columns);
    const std::uint64_t rows = std::uint64_t{1} << columns;
    const Port none;
    std::uint64_t check = 0;
    if (d <= L) {
        // The rows stay in the work area and are filled upward for the same reason as in
        // inverse_kernel_work; the columns alone then write dst. P1 changes here only if dst
        // points at it.
        for (std::uint64_t g = 0; g < rows; ++g)
            inverse_kernel_work(ctx, row_kind(kind, g * n), step, d - columns, P1 + g * n * step,
                                P2 ? P2 + g * n * step : nullptr, W, g * n);
        for (std::uint64_t i = 0; i < n; ++i)
            check |= drive(ctx, true, column_twiddles(kind, d, i), columns, Work{W, i, n}, none, dst.strided(i, n));
    } else {
        // Each row is finished through the work area and stored over its own part of P1, so P1
        // loses its old contents even when dst is the output converter. P2 stays as it was.
        for (std::uint64_t g = 0; g < rows; ++g) {
            packed128* row = P1 + g * n * step;
            inverse_kernel(ctx, row_kind(kind, g * n), step, d - columns, split_levels(kind, d - columns, L), row,
                           P2 ? P2 + g * n * step : nullptr, packed_port(row, step), W, L);
        }
        const Port storage = packed_port(P1, step);
        for (std::uint64_t i = 0; i < n; ++i)
            check |= drive_packed(ctx, true, column_twiddles(kind, d, i), columns, storage.strided(i, n),
                                  dst.strided(i, n), W, L);
    }
    return check;
}

// The zeros are never used: the kernel passes build leaf and column twiddles from their own d and
// i, and ask this kind only for its family.
const Twiddles position_kernels = position_twiddles(0, 0);

// Split of a guarded transform deeper than the twiddle rows: m column levels
// (at least 2, and 2^m weight rows must fit the table of the work depth).
int weighted_split(const Context& ctx, int d, int L) {
    // The table takes five vectors per slot and row: a slot_count of 2 with m = 4 needs 160. As m
    // never exceeds L, each weighted column fits in the work area without a split.
    const int m = std::min(L, d >> 1);
    if (m < 2 || (5 * ctx.slot_count << m) > ctx.weight_table_size(L)) parameter_guard_fail();
    return m;
}

// Both recursive transforms call this at every level, so the rows are tested as well as the whole.
void transform_guard(const Context& ctx, int d, int L) {
    if (d < 2 || L < 2 || L > ctx.depth_limit) parameter_guard_fail();
}

void inverse_kernel_transform(const Context& ctx, std::uint64_t step, int d, packed128* P1, const packed128* P2,
                              f64x2* W, int L, f64x2* T) {
    transform_guard(ctx, d, L);
    if (d <= ctx.depth_limit) {
        inverse_kernel(ctx, position_kernels, step, d, d >> 1, P1, P2, packed_port(P1, step), W, L);
        return;
    }
    const int m = weighted_split(ctx, d, L);
    const std::uint64_t n = std::uint64_t{1} << (d - m);
    // The rows may be deep enough to build tables in T themselves, so all of them must finish
    // before this level fills T. The order mirrors forward_kernel_transform.
    for (std::uint64_t g = 0; g < (std::uint64_t{1} << m); ++g)
        inverse_kernel_transform(ctx, step, d - m, P1 + g * n * step, P2 ? P2 + g * n * step : nullptr, W, L, T);
    // T is shared by two tables: the first slot_count 2^m vectors are the steps, and the states
    // follow with the remaining four fifths of the size tested by weighted_split.
    f64x2* states = T + (ctx.slot_count << m);
    ctx.init_weights_inverse(states, T, d, m, 0);
    // The column number reaches this call only through the address. What differs in the weights
    // from column to column has to be carried by states, the one table handed over writable, so
    // the columns run in order from 0 and share it.
    for (std::uint64_t i = 0; i < n; ++i) ctx.inverse_weighted_packed(step * n, m, P1 + i * step, W, L, states, T, 0);
}

}  // namespace

void Context::forward_kernel_packed(std::uint64_t step, int d, packed128* P, f64x2* W, int L) const {
    forward_kernel(*this, position_kernels, step, d, d >> 1, packed_port(P, step), P, W, L);
}

void Context::square_kernel_packed(std::uint64_t step, int d, packed128* P, f64x2* W, int L) const {
    inverse_kernel(*this, position_kernels, step, d, d >> 1, P, nullptr, packed_port(P, step), W, L);
}

// The result replaces P1, and P2 is only read. W needs room for one element beyond those of the
// work depth, which the last second operand takes.
void Context::multiply_kernel_packed(std::uint64_t step, int d, packed128* P1, const packed128* P2, f64x2* W,
                                     int L) const {
    inverse_kernel(*this, position_kernels, step, d, d >> 1, P1, P2, packed_port(P1, step), W, L);
}

void Context::forward_kernel_transform(std::uint64_t step, int d, packed128* P, f64x2* W, int L, f64x2* T) const {
    transform_guard(*this, d, L);
    if (d <= depth_limit) return forward_kernel_packed(step, d, P, W, L);
    const int m = weighted_split(*this, d, L);
    const std::uint64_t n = std::uint64_t{1} << (d - m);
    f64x2* states = T + (slot_count << m);
    // Going forward, the columns come first, so the table is filled and used up before the rows
    // run. The rows are then ordinary transforms of depth d - m and may split in the same way.
    init_weights_forward(states, T, d, m, 0);
    for (std::uint64_t i = 0; i < n; ++i) forward_weighted_packed(step * n, m, P + i * step, W, L, states, T, 0);
    // The rows build their own tables in T; the parent's is spent.
    for (std::uint64_t g = 0; g < (std::uint64_t{1} << m); ++g)
        forward_kernel_transform(step, d - m, P + g * n * step, W, L, T);
}

void Context::square_kernel_transform(std::uint64_t step, int d, packed128* P, f64x2* W, int L, f64x2* T) const {
    inverse_kernel_transform(*this, step, d, P, nullptr, W, L, T);
}

void Context::multiply_kernel_transform(std::uint64_t step, int d, packed128* P1, const packed128* P2, f64x2* W,
                                        int L, f64x2* T) const {
    inverse_kernel_transform(*this, step, d, P1, P2, W, L, T);
}

void Context::forward_weighted_packed(std::uint64_t step, int m, packed128* P, f64x2* W, int L, f64x2* states,
                                      const f64x2* steps, std::uint64_t r) const {
    // Source and sink are one port, so the column is transformed in place. If it is split, its
    // strided pieces use element twiddles and only the runs use the table, from row r on.
    const Port storage = packed_port(P, step);
    drive_packed(*this, false, weighted_twiddles(states, steps, r), m, storage, storage, W, L);
}

void Context::inverse_weighted_packed(std::uint64_t step, int m, packed128* P, f64x2* W, int L, f64x2* states,
                                      const f64x2* steps, std::uint64_t r) const {
    const Port storage = packed_port(P, step);
    drive_packed(*this, true, weighted_twiddles(states, steps, r), m, storage, storage, W, L);
}

void Context::input_forward_weighted_packed(RawOperandIn& in, std::uint64_t k0, std::uint64_t k_step,
                                            f64x2* scratch, std::uint64_t step, int m, packed128* Q, f64x2* W, int L,
                                            f64x2* states, const f64x2* steps, std::uint64_t r) const {
    // Only the first stage reads the operand, at points k0, k0 + k_step and so on. Q needs no
    // earlier contents and receives the result.
    drive_packed(*this, false, weighted_twiddles(states, steps, r), m, input_port(in, k0, k_step, scratch),
                 packed_port(Q, step), W, L);
}

std::uint64_t Context::inverse_weighted_output_packed(RawOperandOut& out, std::uint64_t k0, std::uint64_t k_step,
                                                      f64x2* scratch, std::uint64_t step, int m, packed128* Q,
                                                      f64x2* W, int L, f64x2* states, const f64x2* steps,
                                                      std::uint64_t r) const {
    // The result leaves through the converter, and its check words come back ORed together. Q is
    // overwritten on the way if the column has to be split, so its contents cannot be used again.
    return drive_packed(*this, true, weighted_twiddles(states, steps, r), m, packed_port(Q, step),
                        output_port(out, k0, k_step, scratch), W, L);
}

void Context::input_forward_kernel_direct(RawOperandIn& in, std::uint64_t k0, std::uint64_t k_step, f64x2* scratch,
                                          std::uint64_t step, int D, int c, packed128* Q, f64x2* W, int L) const {
    // Here c is the number of column levels of the top split and not a twiddle depth. For D above
    // 3 it must leave at least two levels on both sides.
    forward_kernel(*this, position_kernels, step, D, c, input_port(in, k0, k_step, scratch), Q, W, L);
}

std::uint64_t Context::square_kernel_output_direct(RawOperandOut& out, std::uint64_t k0, std::uint64_t k_step,
                                                   f64x2* scratch, std::uint64_t step, int D, int c, packed128* Q,
                                                   f64x2* W, int L) const {
    return inverse_kernel(*this, position_kernels, step, D, c, Q, nullptr, output_port(out, k0, k_step, scratch), W, L);
}

std::uint64_t Context::multiply_kernel_output_direct(RawOperandOut& out, std::uint64_t k0, std::uint64_t k_step,
                                                     f64x2* scratch, std::uint64_t step, int D, int c, packed128* Q1,
                                                     const packed128* Q2, f64x2* W, int L) const {
    return inverse_kernel(*this, position_kernels, step, D, c, Q1, Q2, output_port(out, k0, k_step, scratch), W, L);
}


// ---- The recursive drivers by name ------------------------------------------

namespace {
// Meant for the two families without a table; a weighted one built here would carry null pointers.
Twiddles family_twiddles(Family family, int c, std::uint64_t t) { return {family, c, t, nullptr, nullptr, 0}; }
// A default Port has kind none, so a false flag leaves that end of the transform in the work area.
Port packed_if(bool yes, packed128* p, std::uint64_t ps) { return yes ? packed_port(p, ps) : Port{}; }
}  // namespace

// Both ports are none: the elements must already be in the work area, and they stay there. The
// check word is then 0, so these methods return nothing.
#define KM_VST_IN_PLACE(name, inverse, family)                                                                     \
    void Context::name(f64x2* base, int a, std::uint64_t first, std::uint64_t spacing, int c, std::uint64_t t)   \
        const {                                                                                                    \
        drive(*this, inverse, family_twiddles(family, c, t), a, Work{base, first, spacing}, Port{}, Port{});      \
    }
KM_VST_IN_PLACE(forward_position_recursive, false, Family::position)
KM_VST_IN_PLACE(inverse_position_recursive, true, Family::position)
KM_VST_IN_PLACE(forward_element_recursive, false, Family::element)
KM_VST_IN_PLACE(inverse_element_recursive, true, Family::element)
#undef KM_VST_IN_PLACE

#define KM_VST_IN_PLACE_WEIGHTED(name, inverse)                                                                  \
    void Context::name(f64x2* base, int a, std::uint64_t first, std::uint64_t spacing, f64x2* states,          \
                       const f64x2* steps, std::uint64_t r0) const {                                             \
        drive(*this, inverse, weighted_twiddles(states, steps, r0), a, Work{base, first, spacing}, Port{}, Port{}); \
    }
KM_VST_IN_PLACE_WEIGHTED(forward_weighted_recursive, false)
KM_VST_IN_PLACE_WEIGHTED(inverse_weighted_recursive, true)
#undef KM_VST_IN_PLACE_WEIGHTED

#define KM_VST_PACKED_END(name, inverse, family, load, store)                                                      \
    void Context::name(std::uint64_t ps, int a, packed128* p, f64x2* q, std::uint64_t first, std::uint64_t spacing, \
                       int c, std::uint64_t t) const {                                                              \
        drive(*this, inverse, family_twiddles(family, c, t), a, Work{q, first, spacing}, packed_if(load, p, ps),   \
              packed_if(store, p, ps));                                                                             \
    }
KM_VST_PACKED_END(load_forward_position_recursive, false, Family::position, true, false)
KM_VST_PACKED_END(inverse_position_store_recursive, true, Family::position, false, true)
KM_VST_PACKED_END(forward_position_store_recursive, false, Family::position, false, true)
KM_VST_PACKED_END(load_inverse_position_recursive, true, Family::position, true, false)
KM_VST_PACKED_END(load_forward_element_recursive, false, Family::element, true, false)
KM_VST_PACKED_END(inverse_element_store_recursive, true, Family::element, false, true)
KM_VST_PACKED_END(forward_element_store_recursive, false, Family::element, false, true)
KM_VST_PACKED_END(load_inverse_element_recursive, true, Family::element, true, false)
#undef KM_VST_PACKED_END

#define KM_VST_PACKED_END_WEIGHTED(name, inverse, load, store)                                                     \
    void Context::name(std::uint64_t ps, int a, packed128* p, f64x2* q, std::uint64_t first, std::uint64_t spacing, \
                       f64x2* states, const f64x2* steps, std::uint64_t r0) const {                                 \
        drive(*this, inverse, weighted_twiddles(states, steps, r0), a, Work{q, first, spacing},                     \
              packed_if(load, p, ps), packed_if(store, p, ps));                                                     \
    }
KM_VST_PACKED_END_WEIGHTED(load_forward_weighted_recursive, false, true, false)
KM_VST_PACKED_END_WEIGHTED(inverse_weighted_store_recursive, true, false, true)
KM_VST_PACKED_END_WEIGHTED(forward_weighted_store_recursive, false, false, true)
KM_VST_PACKED_END_WEIGHTED(load_inverse_weighted_recursive, true, true, false)
#undef KM_VST_PACKED_END_WEIGHTED

#define KM_VST_PACKED(name, inverse, family)                                                                  \
    void Context::name(std::uint64_t ps, int a, packed128* p, f64x2* q, int w, int c, std::uint64_t t) const { \
        const Port storage = packed_port(p, ps);                                                              \
        drive_packed(*this, inverse, family_twiddles(family, c, t), a, storage, storage, q, w);               \
    }
KM_VST_PACKED(forward_position_packed, false, Family::position)
KM_VST_PACKED(inverse_position_packed, true, Family::position)
KM_VST_PACKED(forward_element_packed, false, Family::element)
KM_VST_PACKED(inverse_element_packed, true, Family::element)
#undef KM_VST_PACKED

void Context::forward_kernel_recursive(std::uint64_t step, int d, packed128* P, f64x2* W, std::uint64_t b) const {
    forward_kernel_work(*this, position_kernels, step, d, P, W, b);
}
void Context::square_kernel_recursive(std::uint64_t step, int d, packed128* P, f64x2* W, std::uint64_t b) const {
    // The result stays in the work elements from b on and P keeps its contents, unlike in
    // square_kernel_packed.
    inverse_kernel_work(*this, position_kernels, step, d, P, nullptr, W, b);
}
void Context::multiply_kernel_recursive(std::uint64_t step, int d, packed128* P1, const packed128* P2, f64x2* W,
                                        std::uint64_t b) const {
    inverse_kernel_work(*this, position_kernels, step, d, P1, P2, W, b);
}

// Operand point k0 + j k_step goes to work element f + j s, and D and t place the column in the
// longer transform. Nothing is stored, so the rows can follow in the work area.
#define KM_VST_INPUT_COLUMN(name, family)                                                                          \
    void Context::name(RawOperandIn& in, std::uint64_t k0, std::uint64_t k_step, f64x2* scratch, f64x2* W, int a, \
                       std::uint64_t f, std::uint64_t s, int D, std::uint64_t t) const {                           \
        drive(*this, false, family_twiddles(family, D, t), a, Work{W, f, s}, input_port(in, k0, k_step, scratch), \
              Port{});                                                                                              \
    }
KM_VST_INPUT_COLUMN(input_forward_position_recursive, Family::position)
KM_VST_INPUT_COLUMN(input_forward_element_recursive, Family::element)
#undef KM_VST_INPUT_COLUMN

#define KM_VST_OUTPUT_COLUMN(name, family)                                                                           \
    std::uint64_t Context::name(RawOperandOut& out, std::uint64_t k0, std::uint64_t k_step, f64x2* scratch,         \
                                f64x2* W, int a, std::uint64_t f, std::uint64_t s, int D, std::uint64_t t) const {  \
        return drive(*this, true, family_twiddles(family, D, t), a, Work{W, f, s}, Port{},                          \
                     output_port(out, k0, k_step, scratch));                                                         \
    }
KM_VST_OUTPUT_COLUMN(inverse_position_output_recursive, Family::position)
KM_VST_OUTPUT_COLUMN(inverse_element_output_recursive, Family::element)
#undef KM_VST_OUTPUT_COLUMN

#define KM_VST_INPUT_PACKED(name, family)                                                                          \
    void Context::name(RawOperandIn& in, std::uint64_t k0, std::uint64_t k_step, f64x2* scratch, std::uint64_t step, \
                       int a, packed128* Q, f64x2* W, int L, int D, std::uint64_t t) const {                         \
        drive_packed(*this, false, family_twiddles(family, D, t), a, input_port(in, k0, k_step, scratch),            \
                     packed_port(Q, step), W, L);                                                                    \
    }
KM_VST_INPUT_PACKED(input_forward_position_packed, Family::position)
KM_VST_INPUT_PACKED(input_forward_element_packed, Family::element)
#undef KM_VST_INPUT_PACKED

#define KM_VST_OUTPUT_PACKED(name, family)                                                                        \
    std::uint64_t Context::name(RawOperandOut& out, std::uint64_t k0, std::uint64_t k_step, f64x2* scratch,      \
                                std::uint64_t step, int a, packed128* Q, f64x2* W, int L, int D, std::uint64_t t) \
        const {                                                                                                   \
        return drive_packed(*this, true, family_twiddles(family, D, t), a, packed_port(Q, step),                  \
                            output_port(out, k0, k_step, scratch), W, L);                                         \
    }
KM_VST_OUTPUT_PACKED(inverse_position_output_packed, Family::position)
KM_VST_OUTPUT_PACKED(inverse_element_output_packed, Family::element)
#undef KM_VST_OUTPUT_PACKED

// The weighted kernel family: no pass of the entries uses it.
void Context::forward_kernel_weighted_recursive(std::uint64_t step, int d, packed128* P, f64x2* W, std::uint64_t b,
                                                f64x2* states, const f64x2* steps, std::uint64_t r) const {
    // Weighted leaves take one table row per element: rows r to r + 2^d - 1 serve work elements b
    // to b + 2^d - 1 in the same order, while the columns use element twiddles and no table.
    forward_kernel_work(*this, weighted_twiddles(states, steps, r), step, d, P, W, b);
}
void Context::square_kernel_weighted_recursive(std::uint64_t step, int d, packed128* P, f64x2* W, std::uint64_t b,
                                               f64x2* states, const f64x2* steps, std::uint64_t r) const {
    inverse_kernel_work(*this, weighted_twiddles(states, steps, r), step, d, P, nullptr, W, b);
}
void Context::multiply_kernel_weighted_recursive(std::uint64_t step, int d, packed128* P1, const packed128* P2,
                                                 f64x2* W, std::uint64_t b, f64x2* states, const f64x2* steps,
                                                 std::uint64_t r) const {
    inverse_kernel_work(*this, weighted_twiddles(states, steps, r), step, d, P1, P2, W, b);
}
void Context::forward_kernel_weighted_packed(std::uint64_t step, int d, packed128* P, f64x2* W, int L, f64x2* states,
                                             const f64x2* steps, std::uint64_t r) const {
    // The kind is built first because split_levels needs its family: a weighted split is capped at
    // L, so each column is a single drive through the work area.
    const Twiddles kind = weighted_twiddles(states, steps, r);
    forward_kernel(*this, kind, step, d, split_levels(kind, d, L), packed_port(P, step), P, W, L);
}
void Context::square_kernel_weighted_packed(std::uint64_t step, int d, packed128* P, f64x2* W, int L, f64x2* states,
                                            const f64x2* steps, std::uint64_t r) const {
    const Twiddles kind = weighted_twiddles(states, steps, r);
    inverse_kernel(*this, kind, step, d, split_levels(kind, d, L), P, nullptr, packed_port(P, step), W, L);
}
void Context::multiply_kernel_weighted_packed(std::uint64_t step, int d, packed128* P1, const packed128* P2, f64x2* W,
                                              int L, f64x2* states, const f64x2* steps, std::uint64_t r) const {
    const Twiddles kind = weighted_twiddles(states, steps, r);
    inverse_kernel(*this, kind, step, d, split_levels(kind, d, L), P1, P2, packed_port(P1, step), W, L);
}

// ---- Single butterflies over padded work elements ----------------------------

#define KM_VST_AT(name, inverse, family, unreduced, R)                                                           \
    void Context::name##_at(f64x2* base, std::uint64_t first, std::uint64_t spacing, int c, std::uint64_t t)   \
        const {                                                                                                  \
        f64x2* e[8];                                                                                             \
        for (int j = 0; j < R; ++j) e[j] = work_element(*this, base, first + j * spacing);                      \
        butterfly(*this, inverse, family_twiddles(family, c, t), R, e, unreduced);                               \
    }
// The unreduced flag tells the plain radix-4 element kernels from the _reduced ones. For radix 8
// and for position twiddles it changes nothing, as butterfly has one kernel per direction there.
KM_VST_AT(radix4_forward_position, false, Family::position, false, 4)
KM_VST_AT(radix4_inverse_position, true, Family::position, false, 4)
KM_VST_AT(radix4_forward_element, false, Family::element, true, 4)
KM_VST_AT(radix4_inverse_element, true, Family::element, true, 4)
KM_VST_AT(radix4_forward_element_reduced, false, Family::element, false, 4)
KM_VST_AT(radix4_inverse_element_reduced, true, Family::element, false, 4)
KM_VST_AT(radix8_forward_position, false, Family::position, false, 8)
KM_VST_AT(radix8_inverse_position, true, Family::position, false, 8)
KM_VST_AT(radix8_forward_element_reduced, false, Family::element, false, 8)
KM_VST_AT(radix8_inverse_element_reduced, true, Family::element, false, 8)
#undef KM_VST_AT

#define KM_VST_WEIGHTED_AT(name, inverse, R)                                                                     \
    void Context::name##_at(f64x2* base, std::uint64_t first, std::uint64_t spacing, f64x2* states,            \
                            const f64x2* steps, std::uint64_t row) const {                                       \
        f64x2* e[8];                                                                                             \
        for (int j = 0; j < R; ++j) e[j] = work_element(*this, base, first + j * spacing);                      \
        butterfly(*this, inverse, weighted_twiddles(states, steps, row), R, e, false);                           \
    }
KM_VST_WEIGHTED_AT(radix4_forward_weighted, false, 4)
KM_VST_WEIGHTED_AT(radix4_inverse_weighted, true, 4)
KM_VST_WEIGHTED_AT(radix8_forward_weighted, false, 8)
KM_VST_WEIGHTED_AT(radix8_inverse_weighted, true, 8)
#undef KM_VST_WEIGHTED_AT

}  // namespace km_VST
