// The stages of the version-1 Vector Transform over swap files: the forward
// transform of an operand held in a file into a transform region, the
// pointwise square or product with the first inverse levels, and the inverse
// into a window of product words, all through the caller's RAM buffer.
//
// Levels: a region of 2^b elements with b above the memory levels a takes a
// group of q column levels (2 <= q <= pass_depth) on its 2^(b-q) columns, read
// as chunks of n whole columns (one strided read of 2^q rows of n elements),
// then each of its 2^q rows is a region of depth b - q; a region of at most a
// levels is a leaf. The leaves' own forward levels run in the pointwise step,
// on the chunk it holds anyway, which saves one sweep of the transform file.
// The forward and the inverse split a length the same way, so the inverse
// undoes the order the forward's radix steps leave. The outermost group reads
// the operand's words through the input converter and writes the product's
// words through the output writer: a chunk of columns is 2^q rows of product
// blocks, each row a piece of one product row; the writer's carry state of a
// row runs on from chunk to chunk, its segments inside a row are merged after
// every chunk, and the rows' carries go into the result file at the end.
//
// Every pass runs its chunks through the two halves of the chunk area: a
// worker thread transforms one half while the calling thread writes the
// previous chunk from the other half and reads the next one into it. The
// worker alone uses the work, carry and inner areas and the output writer,
// and it runs the chunks in order, so the writer's carries still run on from
// chunk to chunk.
#include <algorithm>
#include <cstring>

#include "kalvex/bignum/chunk_pipeline.h"
#include "kalvex/mul/common/carry_ripple.h"
#include "kalvex/mul/common/file_mode_products.h"
#include "kalvex/mul/common/window_io.h"
#include "kalvex/mul/vst/v1/converters.h"
#include "kalvex/mul/vst/v1/swap_transform.h"
#include "kalvex/mul/vst/v1/table.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/status_line.h"
#include "kalvex/swap/swap_file.h"

namespace km_VST {

namespace {

constexpr std::uint64_t chunk_alignment = 64;
[[noreturn]] void invalid_parameters() {
    kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
}

std::uint64_t largest_power_of_two_at_most(std::uint64_t x) {
    return x == 0 ? 0 : std::uint64_t{1} << (63 - __builtin_clzll(x));
}

int ceil_log2(std::uint64_t x) {
    int m = 0;
    while ((std::uint64_t{1} << m) < x) ++m;
    return m;
}

// One operation's view of the buffer (the chunk area in two halves, then the
// work area A, the carry area K when the operation has one, the inner area
// B) and of the transform's geometry.
struct Stages {
    const ftp_t& tp;
    const Context& context;
    kmb_StatusLine* status;
    std::uint64_t v;     // bytes of one packed element
    std::uint64_t step;  // the same in 128-bit words
    std::uint64_t operand_bytes;  // operand (product) bytes one element carries
    unsigned char* chunk;
    std::uint64_t chunk_bytes;
    std::uint64_t half_bytes;
    f64x2* work;
    std::int64_t* carries;
    f64x2* scratch;
    f64x2* weights;

    Stages(const ftp_t& tp, const Context& context, kmb_StatusLine* status, void* buffer, std::uint64_t bytes,
           bool with_carries)
        : tp(tp),
          context(context),
          status(status),
          v(tp.packed_block_bytes),
          step(tp.packed_block_bytes / 16),
          operand_bytes(context.block_stride * (tp.prime_count == 4 ? 72 : 168) / 8) {
        const auto address = reinterpret_cast<std::uintptr_t>(buffer);
        chunk = reinterpret_cast<unsigned char*>((address + chunk_alignment - 1) / chunk_alignment * chunk_alignment);
        const std::uint64_t usable = bytes - static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(chunk) - address);
        const std::uint64_t areas = tp.work_area() + (with_carries ? tp.carry_area() : 0) + tp.inner_area();
        chunk_bytes = (usable - areas) / chunk_alignment * chunk_alignment;
        half_bytes = chunk_bytes / 2 / chunk_alignment * chunk_alignment;
        work = reinterpret_cast<f64x2*>(chunk + chunk_bytes);
        carries = reinterpret_cast<std::int64_t*>(reinterpret_cast<unsigned char*>(work) + tp.work_area());
        scratch = reinterpret_cast<f64x2*>(reinterpret_cast<unsigned char*>(carries) +
                                           (with_carries ? tp.carry_area() : 0));
        weights = reinterpret_cast<f64x2*>(reinterpret_cast<unsigned char*>(scratch) + tp.point_buffer_bytes);
    }

    // Column levels of a region of depth b above the memory levels.
    int group_levels(int b) const {
        return std::min(std::max(b - tp.memory_levels, 2), std::max(tp.pass_depth, 2));
    }
    // The depth of every leaf: the groups depend on the depth alone.
    int leaf_depth() const {
        int b = tp.outer_log2;
        while (b > tp.memory_levels) b -= group_levels(b);
        return b;
    }
    // Column groups from the whole transform down to a leaf.
    std::uint64_t group_count() const {
        std::uint64_t groups = 0;
        for (int b = tp.outer_log2; b > tp.memory_levels; b -= group_levels(b)) ++groups;
        return groups;
    }
    // Units per chunk (count and the result powers of two) and whether the
    // chunks overlap: as many units of unit_bytes as fit a half. Chunks
    // below the I/O size take the whole area on the calling thread instead:
    // there a worker's start costs more than the overlap saves.
    std::uint64_t per_chunk(std::uint64_t count, std::uint64_t unit_bytes, bool& overlapped) const {
        std::uint64_t n = std::min(largest_power_of_two_at_most(half_bytes / unit_bytes), count);
        overlapped = n > 0 && n < count && n * unit_bytes >= tp.io_bytes;
        if (!overlapped) n = std::min(largest_power_of_two_at_most(chunk_bytes / unit_bytes), count);
        if (n == 0) invalid_parameters();
        return n;
    }
    // Columns per chunk of a region of depth b with q column levels, at
    // element_bytes per element.
    std::uint64_t columns_per_chunk(int b, int q, std::uint64_t element_bytes, bool& overlapped) const {
        return per_chunk(std::uint64_t{1} << (b - q), element_bytes << q, overlapped);
    }
    void run(kmb_ChunkSteps& steps, std::uint64_t chunks, bool overlapped) const {
        if (overlapped) {
            kmb_run_chunk_pipeline(steps, chunks, chunk, chunk + half_bytes, status);
            return;
        }
        for (std::uint64_t k = 0; k < chunks; ++k) {
            StatusLabels label(status);
            label.push_progress(k, chunks, 'G', kmb_StatusLine::draw_throttled);
            steps.read(k, chunk);
            steps.work(k, chunk);
            steps.write(k, chunk);
        }
    }
};

void read_columns(const Stages& s, km_MULv3::FileRegion F, int b, int q, std::uint64_t c0, std::uint64_t n,
                  unsigned char* half) {
    const std::uint64_t h = std::uint64_t{1} << (b - q);
    km_MULv3::read_window(F.file, F.offset, c0 * s.v, ~std::uint64_t{0}, h * s.v, n * s.v, std::uint64_t{1} << q,
                          half);
}

void write_columns(const Stages& s, km_MULv3::FileRegion F, int b, int q, std::uint64_t c0, std::uint64_t n,
                   const unsigned char* half) {
    const std::uint64_t h = std::uint64_t{1} << (b - q);
    km_MULv3::write_window(F.file, F.offset, c0 * s.v, 0, ~std::uint64_t{0}, h * s.v, n * s.v, std::uint64_t{1} << q,
                           half);
}

km_MULv3::FileRegion row_region(const Stages& s, km_MULv3::FileRegion F, int b, int q, std::uint64_t r) {
    return {F.file, F.offset + r * (s.v << (b - q))};
}

// The q levels of one group over the columns of a region of depth b, chunk
// by chunk through the halves; forward or inverse.
class ColumnGroupSteps final : public kmb_ChunkSteps {
public:
    ColumnGroupSteps(const Stages& s, km_MULv3::FileRegion F, int b, bool inverse)
        : s(s), F(F), b(b), q(s.group_levels(b)), n(s.columns_per_chunk(b, q, s.v, overlapped)), inverse(inverse) {}

    std::uint64_t chunks() const { return (std::uint64_t{1} << (b - q)) / n; }

    // Declared before n, whose choice sets it.
    bool overlapped = false;

    void read(km_u64 k, unsigned char* half) override { read_columns(s, F, b, q, k * n, n, half); }
    void work(km_u64 k, unsigned char* half) override {
        auto* packed = reinterpret_cast<packed128*>(half);
        if (inverse) {
            inverse_weighted_columns(s.context, s.step, n, q, packed, s.work, s.tp.inner_depth, b, k * n, n,
                                     s.weights, s.tp.threads);
        } else {
            forward_weighted_columns(s.context, s.step, n, q, packed, s.work, s.tp.inner_depth, b, k * n, n,
                                     s.weights, s.tp.threads);
        }
    }
    void write(km_u64 k, unsigned char* half) override { write_columns(s, F, b, q, k * n, n, half); }

private:
    const Stages& s;
    km_MULv3::FileRegion F;
    int b;
    int q;
    std::uint64_t n;
    bool inverse;
};

// The rows of a region of depth b that are regions of their own (not
// leaves), one progress label each.
template <typename Step>
void row_loop(const Stages& s, km_MULv3::FileRegion F, int b, int q, Step step) {
    if (b - q <= s.tp.memory_levels) return;
    const std::uint64_t rows = std::uint64_t{1} << q;
    for (std::uint64_t r = 0; r < rows; ++r) {
        StatusLabels label(s.status);
        label.push_progress(r, rows, 'Y', kmb_StatusLine::draw_throttled);
        step(row_region(s, F, b, q, r), b - q);
    }
}

// The forward levels of a region of 2^b elements below the outermost group,
// down to the leaves.
void forward_region(const Stages& s, km_MULv3::FileRegion F, int b) {
    if (b <= s.tp.memory_levels) return;
    ColumnGroupSteps group(s, F, b, false);
    s.run(group, group.chunks(), group.overlapped);
    row_loop(s, F, b, s.group_levels(b), [&](km_MULv3::FileRegion row, int depth) { forward_region(s, row, depth); });
}

// The mirror: the rows first, then the inverse column levels (the leaves
// were inverted by the pointwise step).
void inverse_region(const Stages& s, km_MULv3::FileRegion F, int b) {
    if (b <= s.tp.memory_levels) return;
    row_loop(s, F, b, s.group_levels(b), [&](km_MULv3::FileRegion row, int depth) { inverse_region(s, row, depth); });
    ColumnGroupSteps group(s, F, b, true);
    s.run(group, group.chunks(), group.overlapped);
}

// The chunk geometry of the outermost group: a half holds the chunk's
// elements, then the operand's (or the product's) words of those elements.
struct OuterGeometry {
    explicit OuterGeometry(const Stages& s)
        : k2(s.tp.outer_log2),
          q(s.group_levels(k2)),
          h(std::uint64_t{1} << (k2 - q)),
          rows(std::uint64_t{1} << q),
          n(s.columns_per_chunk(k2, q, s.v + s.operand_bytes, overlapped)),
          element_bytes(rows * n * s.v),
          staging_bytes(rows * n * s.operand_bytes) {}

    std::uint64_t chunks() const { return h / n; }

    // Declared before n, whose choice sets it.
    bool overlapped = false;
    int k2;
    int q;
    std::uint64_t h;
    std::uint64_t rows;
    std::uint64_t n;
    std::uint64_t element_bytes;
    std::uint64_t staging_bytes;
};

template <typename W, int Primes>
class ForwardOuterSteps final : public kmb_ChunkSteps, public OuterGeometry {
public:
    ForwardOuterSteps(const Stages& s, km_MULv3::FileRegion T, km_MULv3::FileRegion A, km_pL AL)
        : OuterGeometry(s), s(s), T(T), A(A), AL(AL) {}

    void read(km_u64 k, unsigned char* half) override {
        km_MULv3::read_window(A.file, A.offset, k * n * s.operand_bytes, AL * sizeof(W), h * s.operand_bytes,
                              n * s.operand_bytes, rows, half + element_bytes);
    }
    void work(km_u64 k, unsigned char* half) override {
        RawOperandInClass<W, Primes> in(&s.context, reinterpret_cast<const W*>(half + element_bytes),
                                        staging_bytes / sizeof(W));
        input_columns(s.context, in, 0, 1, s.scratch, s.step, n, q, reinterpret_cast<packed128*>(half), s.work,
                      s.tp.inner_depth, k2, k * n, n, s.weights, s.tp.threads);
    }
    void write(km_u64 k, unsigned char* half) override { write_columns(s, T, k2, q, k * n, n, half); }

private:
    const Stages& s;
    km_MULv3::FileRegion T;
    km_MULv3::FileRegion A;
    km_pL AL;
};

template <typename W, int Primes>
void forward_outer(const Stages& s, km_MULv3::FileRegion T, km_MULv3::FileRegion A, km_pL AL) {
    ForwardOuterSteps<W, Primes> outer(s, T, A, AL);
    s.run(outer, outer.chunks(), outer.overlapped);
    row_loop(s, T, outer.k2, outer.q,
             [&](km_MULv3::FileRegion row, int depth) { forward_region(s, row, depth); });
}

// The pointwise step on the leaves: their forward levels, kernel 2 or 3 and
// their inverse; D = S^2 or D = D S.
class PointwiseSteps final : public kmb_ChunkSteps {
public:
    PointwiseSteps(const Stages& s, km_MULv3::FileRegion D, km_MULv3::FileRegion S, bool square)
        : s(s), D(D), S(S), square(square), b(s.leaf_depth()) {
        const std::uint64_t leaves = std::uint64_t{1} << (s.tp.outer_log2 - b);
        per = s.per_chunk(leaves, (square ? 1 : 2) * (s.v << b), overlapped);
        chunk_count = leaves / per;
        bytes = per * (s.v << b);
        budget = std::min(per, s.tp.threads);
    }

    void read(km_u64 k, unsigned char* half) override {
        if (square) {
            S.file->read(S.offset + k * bytes, bytes, bytes, 1, half);
        } else {
            D.file->read(D.offset + k * bytes, bytes, bytes, 1, half);
            S.file->read(S.offset + k * bytes, bytes, bytes, 1, half + bytes);
        }
    }
    void work(km_u64, unsigned char* half) override {
        auto* first = reinterpret_cast<packed128*>(half);
        if (square) {
            forward_square_blocks(s.context, s.step, b, first, s.work, s.tp.inner_depth, per, s.weights, budget);
        } else {
            forward_multiply_blocks(s.context, s.step, b, first, reinterpret_cast<packed128*>(half + bytes), s.work,
                                    s.tp.inner_depth, per, s.weights, budget);
        }
    }
    void write(km_u64 k, unsigned char* half) override { D.file->write(D.offset + k * bytes, bytes, bytes, 1, half); }

    std::uint64_t chunk_count = 0;
    bool overlapped = false;

private:
    const Stages& s;
    km_MULv3::FileRegion D;
    km_MULv3::FileRegion S;
    bool square;
    int b;
    std::uint64_t per = 0;
    std::uint64_t bytes = 0;
    std::uint64_t budget = 1;
};

void pointwise(const Stages& s, km_MULv3::FileRegion D, km_MULv3::FileRegion S, bool square) {
    PointwiseSteps steps(s, D, S, square);
    s.run(steps, steps.chunk_count, steps.overlapped);
}

// The outermost inverse group: the last inverse levels of each column chunk
// fused with the output writer, whose staged words the calling thread writes
// into the window.
template <typename W, int Primes>
class InverseOuterSteps final : public kmb_ChunkSteps, public OuterGeometry {
public:
    InverseOuterSteps(const Stages& s, km_MULv3::FileRegion T, km_MULv3::FileRegion C, km_pL start, km_pL end)
        : OuterGeometry(s), s(s), T(T), C(C), start(start), end(end) {
        budget = std::min<std::uint64_t>(n, s.tp.threads);
        thread_log2 = budget < 2 ? 0 : ceil_log2(budget);
        if ((std::uint64_t{1} << thread_log2) > n) invalid_parameters();
        std::memset(s.carries, 0, carry_area_bytes(Primes, static_cast<std::uint32_t>(q + thread_log2)));
        // The writer works on one chunk's blocks: 2^q rows of n, each row a
        // piece of one product row, its 2^thread_log2 parts the segments.
        out.context = &s.context;
        out.start = 0;
        out.k = s.tp.leaf_log2 + k2;
        out.e = s.tp.odd_factor;
        out.carries = s.carries;
        out.bind(s.chunk + element_bytes, staging_bytes, q + ceil_log2(n), static_cast<std::uint32_t>(q),
                 static_cast<std::uint32_t>(thread_log2));
    }

    void read(km_u64 k, unsigned char* half) override { read_columns(s, T, k2, q, k * n, n, half); }
    void work(km_u64 k, unsigned char* half) override {
        out.rebind(half + element_bytes, staging_bytes);
        check |= output_columns(s.context, out, 0, 1, s.scratch, s.step, n, q, reinterpret_cast<packed128*>(half),
                                s.work, s.tp.inner_depth, k2, k * n, n, s.weights, budget);
        out.merge_group_carries();
    }
    void write(km_u64 k, unsigned char* half) override {
        km_MULv3::write_window(C.file, C.offset, k * n * s.operand_bytes, start * sizeof(W), end * sizeof(W),
                               h * s.operand_bytes, n * s.operand_bytes, rows, half + element_bytes);
    }

    // The rows' carries into the result file; the chunk area is free again.
    void finish() {
        km_SFP_file_runs file(C.file);
        out.add_into_file(file, C.offset, start, end, h * s.operand_bytes / sizeof(W), s.carries,
                          static_cast<std::uint32_t>(q), static_cast<std::uint32_t>(thread_log2), s.chunk,
                          s.chunk_bytes / sizeof(W));
    }

    std::uint64_t check = 0;

private:
    const Stages& s;
    km_MULv3::FileRegion T;
    km_MULv3::FileRegion C;
    km_pL start;
    km_pL end;
    std::uint64_t budget = 1;
    int thread_log2 = 0;
    RawOperandOutClass<W, Primes> out;
};

template <typename W, int Primes>
std::uint64_t inverse_outer(const Stages& s, km_MULv3::FileRegion T, km_MULv3::FileRegion C, km_pL start,
                            km_pL end) {
    InverseOuterSteps<W, Primes> outer(s, T, C, start, end);
    row_loop(s, T, outer.k2, outer.q, [&](km_MULv3::FileRegion row, int depth) { inverse_region(s, row, depth); });
    s.run(outer, outer.chunks(), outer.overlapped);
    outer.finish();
    return outer.check;
}

// "VST-", the group count and the kind of pass, on the status line while the
// call runs.
void push_call_labels(StatusLabels& labels, const Stages& s, const char* kind) {
    labels.push("VST-", 'R', kmb_StatusLine::draw_never);
    labels.push_number(s.group_count(), 'R', kmb_StatusLine::draw_never);
    labels.push(kind, 'R', kmb_StatusLine::draw_throttled);
}

const Context& swap_context(const ftp_t& tp) {
    const Context* context =
        kernel_context(tp.tables != nullptr ? tp.tables->vst_table : nullptr, tp.prime_count, tp.odd_factor);
    if (context == nullptr) invalid_parameters();
    return *context;
}

}  // namespace

template <typename W>
void ftp_t::forward_words(km_MULv3::FileRegion T, km_MULv3::FileRegion A, km_pL AL, void* buffer, km_u64 bytes,
                          kmb_StatusLine* status) const {
    check_length(AL * 8 * sizeof(W));
    check_buffer(bytes, work_area() + carry_area() + inner_area() + chunk_area());
    const Stages s(*this, swap_context(*this), status, buffer, bytes, true);
    StatusLabels labels(status);
    push_call_labels(labels, s, "F: ");
    if (prime_count == 4) {
        forward_outer<W, 4>(s, T, A, AL);
    } else {
        forward_outer<W, 8>(s, T, A, AL);
    }
}

template <typename W>
void ftp_t::inverse_words(km_MULv3::FileRegion T, km_MULv3::FileRegion C, km_pL start, km_pL end, void* buffer,
                          km_u64 bytes, kmb_StatusLine* status) const {
    check_length(end * 8 * sizeof(W));
    check_buffer(bytes, work_area() + carry_area() + inner_area() + chunk_area());
    const Stages s(*this, swap_context(*this), status, buffer, bytes, true);
    StatusLabels labels(status);
    push_call_labels(labels, s, "I: ");
    const std::uint64_t check = prime_count == 4 ? inverse_outer<W, 4>(s, T, C, start, end)
                                                 : inverse_outer<W, 8>(s, T, C, start, end);
    redundancy_check(check, redundancy_bound(odd_factor, leaf_log2 + outer_log2));
}

void ftp_t::forward_c32(km_MULv3::FileRegion T, km_MULv3::FileRegion A, km_pL AL, void* buffer, km_u64 bytes,
                        kmb_StatusLine* status) const {
    forward_words<km_u32>(T, A, AL, buffer, bytes, status);
}

void ftp_t::forward_c64(km_MULv3::FileRegion T, km_MULv3::FileRegion A, km_pL AL, void* buffer, km_u64 bytes,
                        kmb_StatusLine* status) const {
    forward_words<km_u64>(T, A, AL, buffer, bytes, status);
}

void ftp_t::inverse_c32(km_MULv3::FileRegion T, km_MULv3::FileRegion C, km_pL start, km_pL end, void* buffer,
                        km_u64 bytes, kmb_StatusLine* status) const {
    inverse_words<km_u32>(T, C, start, end, buffer, bytes, status);
}

void ftp_t::inverse_c64(km_MULv3::FileRegion T, km_MULv3::FileRegion C, km_pL start, km_pL end, void* buffer,
                        km_u64 bytes, kmb_StatusLine* status) const {
    inverse_words<km_u64>(T, C, start, end, buffer, bytes, status);
}

void ftp_t::pointwise_sqr(km_MULv3::FileRegion D, km_MULv3::FileRegion S, void* buffer, km_u64 bytes,
                          kmb_StatusLine* status) const {
    check_buffer(bytes, work_area() + inner_area() + chunk_area());
    StatusLabels labels(status);
    labels.push("VST-PS: ", 'R', kmb_StatusLine::draw_throttled);
    pointwise(Stages(*this, swap_context(*this), status, buffer, bytes, false), D, S, true);
}

void ftp_t::pointwise_mul(km_MULv3::FileRegion D, km_MULv3::FileRegion S, void* buffer, km_u64 bytes,
                          kmb_StatusLine* status) const {
    check_buffer(bytes, work_area() + inner_area() + chunk_area());
    StatusLabels labels(status);
    labels.push("VST-PM: ", 'R', kmb_StatusLine::draw_throttled);
    pointwise(Stages(*this, swap_context(*this), status, buffer, bytes, false), D, S, false);
}

void ftp_t::sqr_file_c32(km_SFP_sfd& files, km_MULv3::FileRegion C, km_pL start, km_pL end, km_MULv3::FileRegion A,
                         km_pL AL, void* buffer, km_u64 bytes, kmb_StatusLine* status) const {
    km_MULv3::sqr_file_by_stages(*this, files, C, start, end, A, AL, buffer, bytes, status);
}

void ftp_t::mul_file_c32(km_SFP_sfd& files, km_MULv3::FileRegion C, km_pL start, km_pL end, km_MULv3::FileRegion A,
                         km_pL AL, km_MULv3::FileRegion B, km_pL BL, void* buffer, km_u64 bytes,
                         kmb_StatusLine* status) const {
    km_MULv3::mul_file_by_stages(*this, files, C, start, end, A, AL, B, BL, buffer, bytes, status);
}

void ftp_t::mul_inverse_c32(km_MULv3::FileRegion T, km_MULv3::FileRegion U, bool discard, km_MULv3::FileRegion C,
                            km_pL start, km_pL end, void* buffer, km_u64 bytes, kmb_StatusLine* status) const {
    pointwise_mul(T, U, buffer, bytes, status);
    if (discard) km_SFP_sf_discard(U.file);
    inverse_c32(T, C, start, end, buffer, bytes, status);
}

}  // namespace km_VST
