// The stages of the version-1 Vector Transform over swap files: the forward
// transform of an operand held in a file into a transform region, the
// pointwise square or product with the first inverse levels, and the inverse
// into a window of product words, all through the caller's RAM buffer.
//
// Levels: a region of 2^b elements with b above the memory levels a takes a
// group of q column levels (2 <= q <= pass_depth) on its 2^(b-q) columns, read
// as chunks of n whole columns (one strided read of 2^q rows of n elements),
// then each of its 2^q rows is a region of depth b - q; a region of at most a
// levels is a leaf, done whole in memory (the transform's block drivers). The
// forward and the inverse split a length the same way, so the inverse undoes
// the order the forward's radix steps leave. The outermost group reads the
// operand's words through the input converter and writes the product's words
// through the output writer: a chunk of columns is 2^q rows of product blocks,
// each row a piece of one product row; the writer's carry state of a row runs
// on from chunk to chunk, its segments inside a row are merged after every
// chunk, and the rows' carries go into the result file at the end.
#include <algorithm>
#include <cstring>

#include "kalvex/mul/hnt/carry_ripple.h"
#include "kalvex/mul/hnt/swap_transform.h"
#include "kalvex/mul/vst/v1_converters.h"
#include "kalvex/mul/vst/v1_swap_transform.h"
#include "kalvex/mul/vst/v1_table.h"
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

// One operation's view of the buffer (the chunk area, then the work area A,
// the carry area K when the operation has one, the inner area B) and of the
// transform's geometry.
struct Stages {
    const ftp_t& tp;
    const Context& context;
    std::uint64_t v;     // bytes of one packed element
    std::uint64_t step;  // the same in 128-bit words
    std::uint64_t operand_bytes;  // operand (product) bytes one element carries
    unsigned char* chunk;
    std::uint64_t chunk_bytes;
    f64x2* work;
    std::int64_t* carries;
    f64x2* scratch;
    f64x2* weights;

    Stages(const ftp_t& tp, const Context& context, void* buffer, std::uint64_t bytes, bool with_carries)
        : tp(tp),
          context(context),
          v(tp.packed_block_bytes),
          step(tp.packed_block_bytes / 16),
          operand_bytes(context.block_stride * (tp.prime_count == 4 ? 72 : 168) / 8) {
        const auto address = reinterpret_cast<std::uintptr_t>(buffer);
        chunk = reinterpret_cast<unsigned char*>((address + chunk_alignment - 1) / chunk_alignment * chunk_alignment);
        const std::uint64_t usable = bytes - static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(chunk) - address);
        const std::uint64_t areas = tp.work_area() + (with_carries ? tp.carry_area() : 0) + tp.inner_area();
        chunk_bytes = (usable - areas) / chunk_alignment * chunk_alignment;
        work = reinterpret_cast<f64x2*>(chunk + chunk_bytes);
        carries = reinterpret_cast<std::int64_t*>(reinterpret_cast<unsigned char*>(work) + tp.work_area());
        scratch = reinterpret_cast<f64x2*>(reinterpret_cast<unsigned char*>(carries) +
                                           (with_carries ? tp.carry_area() : 0));
        weights = reinterpret_cast<f64x2*>(reinterpret_cast<unsigned char*>(scratch) + tp.point_buffer_bytes);
    }

    packed128* packed() const { return reinterpret_cast<packed128*>(chunk); }
    packed128* packed_after(std::uint64_t elements) const {
        return reinterpret_cast<packed128*>(chunk + elements * v);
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
    // Columns per chunk: a power of two within the region's columns whose 2^q
    // rows fit, at element_bytes per element.
    std::uint64_t columns_per_chunk(int b, int q, std::uint64_t element_bytes) const {
        const std::uint64_t n = std::min(largest_power_of_two_at_most(chunk_bytes / (element_bytes << q)),
                                         std::uint64_t{1} << (b - q));
        if (n == 0) invalid_parameters();
        return n;
    }
};

void read_columns(const Stages& s, km_MULv3::FileRegion F, int b, int q, std::uint64_t c0, std::uint64_t n) {
    const std::uint64_t h = std::uint64_t{1} << (b - q);
    km_HNT::read_window(F.file, F.offset, c0 * s.v, ~std::uint64_t{0}, h * s.v, n * s.v, std::uint64_t{1} << q,
                        s.chunk);
}

void write_columns(const Stages& s, km_MULv3::FileRegion F, int b, int q, std::uint64_t c0, std::uint64_t n) {
    const std::uint64_t h = std::uint64_t{1} << (b - q);
    km_HNT::write_window(F.file, F.offset, c0 * s.v, 0, ~std::uint64_t{0}, h * s.v, n * s.v, std::uint64_t{1} << q,
                         s.chunk);
}

km_MULv3::FileRegion row_region(const Stages& s, km_MULv3::FileRegion F, int b, int q, std::uint64_t r) {
    return {F.file, F.offset + r * (s.v << (b - q))};
}

// The forward levels of a region of 2^b elements below the outermost group;
// a leaf is transformed whole, kernel included.
void forward_region(const Stages& s, km_MULv3::FileRegion F, int b) {
    if (b <= s.tp.memory_levels) {
        F.file->read(F.offset, s.v << b, s.v << b, 1, s.chunk);
        // One sub-transform: the block drivers spread sub-transforms, not
        // the levels of one, over threads.
        forward_blocks(s.context, s.step, b, s.packed(), s.work, s.tp.inner_depth, 1, s.weights, 1);
        F.file->write(F.offset, s.v << b, s.v << b, 1, s.chunk);
        return;
    }
    const int q = s.group_levels(b);
    const std::uint64_t h = std::uint64_t{1} << (b - q);
    const std::uint64_t n = s.columns_per_chunk(b, q, s.v);
    for (std::uint64_t c0 = 0; c0 < h; c0 += n) {
        read_columns(s, F, b, q, c0, n);
        forward_weighted_columns(s.context, s.step, n, q, s.packed(), s.work, s.tp.inner_depth, b, c0, n, s.weights,
                                 s.tp.threads);
        write_columns(s, F, b, q, c0, n);
    }
    for (std::uint64_t r = 0; r < (std::uint64_t{1} << q); ++r) forward_region(s, row_region(s, F, b, q, r), b - q);
}

// The mirror: the rows first, then the inverse column levels (the leaves
// were inverted by the pointwise step).
void inverse_region(const Stages& s, km_MULv3::FileRegion F, int b) {
    if (b <= s.tp.memory_levels) return;
    const int q = s.group_levels(b);
    const std::uint64_t h = std::uint64_t{1} << (b - q);
    for (std::uint64_t r = 0; r < (std::uint64_t{1} << q); ++r) inverse_region(s, row_region(s, F, b, q, r), b - q);
    const std::uint64_t n = s.columns_per_chunk(b, q, s.v);
    for (std::uint64_t c0 = 0; c0 < h; c0 += n) {
        read_columns(s, F, b, q, c0, n);
        inverse_weighted_columns(s.context, s.step, n, q, s.packed(), s.work, s.tp.inner_depth, b, c0, n, s.weights,
                                 s.tp.threads);
        write_columns(s, F, b, q, c0, n);
    }
}

template <typename W, int Primes>
void forward_outer(const Stages& s, km_MULv3::FileRegion T, km_MULv3::FileRegion A, km_pL AL) {
    const int k2 = s.tp.outer_log2;
    const int q = s.group_levels(k2);
    const std::uint64_t h = std::uint64_t{1} << (k2 - q);
    const std::uint64_t rows = std::uint64_t{1} << q;
    const std::uint64_t n = s.columns_per_chunk(k2, q, s.v + s.operand_bytes);
    unsigned char* staging = s.chunk + (rows * n) * s.v;
    for (std::uint64_t c0 = 0; c0 < h; c0 += n) {
        km_HNT::read_window(A.file, A.offset, c0 * s.operand_bytes, AL * sizeof(W), h * s.operand_bytes,
                            n * s.operand_bytes, rows, staging);
        RawOperandInClass<W, Primes> in(&s.context, reinterpret_cast<const W*>(staging),
                                        rows * n * s.operand_bytes / sizeof(W));
        input_columns(s.context, in, 0, 1, s.scratch, s.step, n, q, s.packed(), s.work, s.tp.inner_depth, k2, c0, n,
                      s.weights, s.tp.threads);
        write_columns(s, T, k2, q, c0, n);
    }
    for (std::uint64_t r = 0; r < rows; ++r) forward_region(s, row_region(s, T, k2, q, r), k2 - q);
}

// The pointwise step on the leaves (kernel 2 or 3 and the leaves' inverse):
// D = S^2 or D = D S.
void pointwise(const Stages& s, km_MULv3::FileRegion D, km_MULv3::FileRegion S, bool square) {
    const int b = s.leaf_depth();
    const std::uint64_t leaves = std::uint64_t{1} << (s.tp.outer_log2 - b);
    const std::uint64_t per = std::min(
        leaves, largest_power_of_two_at_most(s.chunk_bytes / ((square ? 1 : 2) * (s.v << b))));
    if (per == 0) invalid_parameters();
    const std::uint64_t chunk = per * (s.v << b);
    const std::uint64_t budget = std::min(per, s.tp.threads);
    for (std::uint64_t first = 0; first < leaves; first += per) {
        const std::uint64_t at = first * (s.v << b);
        if (square) {
            S.file->read(S.offset + at, chunk, chunk, 1, s.chunk);
            square_blocks(s.context, s.step, b, s.packed(), s.work, s.tp.inner_depth, per, s.weights, budget);
        } else {
            D.file->read(D.offset + at, chunk, chunk, 1, s.chunk);
            S.file->read(S.offset + at, chunk, chunk, 1, s.chunk + chunk);
            multiply_blocks(s.context, s.step, b, s.packed(), s.packed_after(per << b), s.work, s.tp.inner_depth, per,
                            s.weights, budget);
        }
        D.file->write(D.offset + at, chunk, chunk, 1, s.chunk);
    }
}

template <typename W, int Primes>
std::uint64_t inverse_outer(const Stages& s, km_MULv3::FileRegion T, km_MULv3::FileRegion C, km_pL start,
                            km_pL end) {
    const int k2 = s.tp.outer_log2;
    const int q = s.group_levels(k2);
    const std::uint64_t h = std::uint64_t{1} << (k2 - q);
    const std::uint64_t rows = std::uint64_t{1} << q;
    for (std::uint64_t r = 0; r < rows; ++r) inverse_region(s, row_region(s, T, k2, q, r), k2 - q);
    const std::uint64_t n = s.columns_per_chunk(k2, q, s.v + s.operand_bytes);
    const std::uint64_t budget = std::min<std::uint64_t>(n, s.tp.threads);
    const int thread_log2 = budget < 2 ? 0 : ceil_log2(budget);
    if ((std::uint64_t{1} << thread_log2) > n) invalid_parameters();
    unsigned char* staging = s.chunk + (rows * n) * s.v;
    std::memset(s.carries, 0, carry_area_bytes(Primes, static_cast<std::uint32_t>(q + thread_log2)));
    // The writer works on one chunk's blocks: 2^q rows of n, each row a piece
    // of one product row, its 2^thread_log2 parts the segments.
    RawOperandOutClass<W, Primes> out;
    out.context = &s.context;
    out.start = 0;
    out.k = s.tp.leaf_log2 + k2;
    out.e = s.tp.odd_factor;
    out.carries = s.carries;
    out.bind(staging, rows * n * s.operand_bytes, q + ceil_log2(n), static_cast<std::uint32_t>(q),
             static_cast<std::uint32_t>(thread_log2));
    std::uint64_t check = 0;
    for (std::uint64_t c0 = 0; c0 < h; c0 += n) {
        read_columns(s, T, k2, q, c0, n);
        out.rebind(staging, rows * n * s.operand_bytes);
        check |= output_columns(s.context, out, 0, 1, s.scratch, s.step, n, q, s.packed(), s.work, s.tp.inner_depth,
                                k2, c0, n, s.weights, budget);
        out.merge_group_carries();
        km_HNT::write_window(C.file, C.offset, c0 * s.operand_bytes, start * sizeof(W), end * sizeof(W),
                             h * s.operand_bytes, n * s.operand_bytes, rows, staging);
    }
    km_SFP_file_runs file(C.file);
    out.add_into_file(file, C.offset, start, end, h * s.operand_bytes / sizeof(W), s.carries,
                      static_cast<std::uint32_t>(q), static_cast<std::uint32_t>(thread_log2), s.chunk,
                      s.chunk_bytes / sizeof(W));
    return check;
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
    const Stages s(*this, swap_context(*this), buffer, bytes, true);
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
    const Stages s(*this, swap_context(*this), buffer, bytes, true);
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
    pointwise(Stages(*this, swap_context(*this), buffer, bytes, false), D, S, true);
}

void ftp_t::pointwise_mul(km_MULv3::FileRegion D, km_MULv3::FileRegion S, void* buffer, km_u64 bytes,
                          kmb_StatusLine* status) const {
    check_buffer(bytes, work_area() + inner_area() + chunk_area());
    StatusLabels labels(status);
    labels.push("VST-PM: ", 'R', kmb_StatusLine::draw_throttled);
    pointwise(Stages(*this, swap_context(*this), buffer, bytes, false), D, S, false);
}

namespace {

// A temporary transform file, discarded when the product is done.
class TransformFile {
public:
    TransformFile(km_SFP_sfd& files, km_u64 bytes) : file(files.create_file(bytes, nullptr)) {}
    ~TransformFile() { km_SFP_sf_discard(file); }
    TransformFile(const TransformFile&) = delete;
    TransformFile& operator=(const TransformFile&) = delete;
    km_MULv3::FileRegion region() const { return {file, 0}; }

private:
    km_SFP_sf* file;
};

}  // namespace

void ftp_t::sqr_file_c32(km_SFP_sfd& files, km_MULv3::FileRegion C, km_pL start, km_pL end, km_MULv3::FileRegion A,
                         km_pL AL, void* buffer, km_u64 bytes, kmb_StatusLine* status) const {
    TransformFile T(files, transform_bytes);
    forward_c32(T.region(), A, AL, buffer, bytes, status);
    sqr_inverse_c32(T.region(), T.region(), C, start, end, buffer, bytes, status);
}

void ftp_t::mul_file_c32(km_SFP_sfd& files, km_MULv3::FileRegion C, km_pL start, km_pL end, km_MULv3::FileRegion A,
                         km_pL AL, km_MULv3::FileRegion B, km_pL BL, void* buffer, km_u64 bytes,
                         kmb_StatusLine* status) const {
    TransformFile T(files, transform_bytes);
    forward_c32(T.region(), A, AL, buffer, bytes, status);
    {
        TransformFile U(files, transform_bytes);
        forward_c32(U.region(), B, BL, buffer, bytes, status);
        pointwise_mul(T.region(), U.region(), buffer, bytes, status);
    }
    inverse_c32(T.region(), C, start, end, buffer, bytes, status);
}

void ftp_t::mul_inverse_c32(km_MULv3::FileRegion T, km_MULv3::FileRegion U, bool discard, km_MULv3::FileRegion C,
                            km_pL start, km_pL end, void* buffer, km_u64 bytes, kmb_StatusLine* status) const {
    pointwise_mul(T, U, buffer, bytes, status);
    if (discard) km_SFP_sf_discard(U.file);
    inverse_c32(T, C, start, end, buffer, bytes, status);
}

}  // namespace km_VST
