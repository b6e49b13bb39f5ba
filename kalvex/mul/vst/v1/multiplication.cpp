// The version-1 Vector Transform's products in memory: the forward transform
// of an operand, and the square or product of transforms followed by the
// inverse transform into a window of product words, guarded by the
// redundancy check.
#include <algorithm>
#include <cstring>

#include "kalvex/mul/vst/v1/converters.h"
#include "kalvex/mul/vst/v1/parameters.h"
#include "kalvex/mul/vst/v1/table.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_VST {

namespace {

// Does not return, which lets product_context dereference its pointer straight after the null
// test.
[[noreturn]] void invalid_parameters() {
    kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
}

// Both parts of the outer exponent must be at least 2, so each side of the split has at least four
// entries: k2 = 4 admits just split = 2, k2 = 6 admits 2, 3 and 4.
void guard_split(int k2, int split) {
    if (k2 < 4 || split < 2 || k2 - split < 2) invalid_parameters();
}

// The kernel context of a product; a product that comes without the table
// (a computation whose tables stop short of this algorithm) cannot run.
const Context& product_context(const km_MULv3::TwiddleTables* tables, const ctp_t& row) {
    // Missing tables are passed on as a null table, so both cases end in the one null test below.
    // The caller gets a reference to a context it does not own.
    const Context* context = kernel_context(tables != nullptr ? tables->vst_table : nullptr, row.prime_count, row.odd_factor);
    if (context == nullptr) invalid_parameters();
    return *context;
}

unsigned char* bytes(void* p) {
    return static_cast<unsigned char*>(p);
}

template <typename W, int Primes>
std::uint64_t run_inverse(const mtp_t& tp, const Context& context, void* T1, void* T2, W* C, km_pL start, km_pL end,
                          void* S) {
    // S is one caller-supplied area cut into consecutive regions: pass buffers, point buffers,
    // column buffers, carries. Each offset is the sum of the byte sizes before it, so S must hold
    // all four, and the sizes must keep every region aligned for f64x2.
    auto* pass_buffers = reinterpret_cast<f64x2*>(S);
    auto* point_buffers = reinterpret_cast<f64x2*>(bytes(S) + tp.pass_buffer_bytes);
    auto* column_buffers = reinterpret_cast<f64x2*>(bytes(point_buffers) + tp.point_buffer_bytes);
    auto* carries = reinterpret_cast<std::int64_t*>(bytes(column_buffers) + tp.column_buffer_bytes);
    // Scratch arrives with arbitrary contents; the carries must start at zero or leftovers would
    // be added into the product.
    std::memset(carries, 0, tp.carry_bytes);
    RawOperandOutClass<W, Primes> out;
    out.context = &context;
    out.output = C;
    out.start = start;
    out.end = end;
    out.k2 = tp.outer_log2;
    out.k = tp.leaf_log2 + tp.outer_log2;
    out.e = tp.odd_factor;
    out.group_exponent = static_cast<std::uint32_t>(tp.thread_log2);
    out.rest_exponent = static_cast<std::uint32_t>(tp.outer_split);
    // The sum of the two exponents above: a split of 3 with thread_log2 = 2 gives 5.
    out.segment_exponent = static_cast<std::uint32_t>(tp.outer_split + tp.thread_log2);
    out.carries = carries;
    // Converts bytes to 16-byte units, so a packed block of 4096 bytes gives a step of 256.
    const std::uint64_t step = tp.packed_block_bytes / 16;
    std::uint64_t check;
    // A null T2 selects squaring, so a product of two operands needs a non-null second transform.
    if (T2 == nullptr) {
        check = context.square_inverse(out, point_buffers, step, tp.outer_log2, tp.outer_split,
                                       static_cast<packed128*>(T1), pass_buffers, tp.inner_depth, column_buffers,
                                       tp.threads);
    } else {
        check = context.multiply_inverse(out, point_buffers, step, tp.outer_log2, tp.outer_split,
                                         static_cast<packed128*>(T1), static_cast<const packed128*>(T2), pass_buffers,
                                         tp.inner_depth, column_buffers, tp.threads);
    }
    // Has to follow the whole transform, since the carries are complete only once every column has
    // been output.
    out.flush_carry();
    return check;
}

template <typename W, int Primes>
void run_forward(const mtp_t& tp, const Context& context, void* T, const W* A, km_pL AL, void* S) {
    // Elements past the AL words read as zero. With 4 primes, 64-bit words and a block stride of
    // 64, an element takes 64 * 72 / 64 = 72 words; AL = 100 fills element 0, gives element 1 its
    // 28 remaining words and clears the rest.
    RawOperandInClass<W, Primes> in(&context, A, AL);
    // Same region order as in run_inverse, but without carries, which the forward direction does
    // not use.
    auto* pass_buffers = reinterpret_cast<f64x2*>(S);
    auto* point_buffers = reinterpret_cast<f64x2*>(bytes(S) + tp.pass_buffer_bytes);
    auto* column_buffers = reinterpret_cast<f64x2*>(bytes(point_buffers) + tp.point_buffer_bytes);
    forward_input(context, in, 0, 1, point_buffers, tp.packed_block_bytes / 16, tp.outer_log2, tp.outer_split,
                  static_cast<packed128*>(T), pass_buffers, tp.inner_depth, column_buffers, tp.threads);
}

}  // namespace

std::uint64_t Context::square_inverse(RawOperandOut& out, f64x2* point_buffers, std::uint64_t step, int k2, int split,
                                      packed128* T, f64x2* pass_buffers, int inner_depth, f64x2* column_buffers,
                                      std::uint64_t threads) const {
    guard_split(k2, split);
    // One thread, or an outer exponent within depth_limit, takes the single sequential pass: with
    // depth_limit = 10, k2 = 10 stays here and k2 = 11 goes on to the threaded phases.
    if (threads < 2 || depth_limit >= k2)
        return square_pass(*this, out, 0, 1, point_buffers, step, k2, split, T, pass_buffers, inner_depth,
                           column_buffers);
    // k2 = 10 and split = 4 give 64 columns and 16 blocks, together the 2^10 outer entries.
    const std::uint64_t columns = std::uint64_t{1} << (k2 - split);
    // First phase, in place on T. It must be complete before output_columns, which reads its
    // results from T.
    square_blocks(*this, step, k2 - split, T, pass_buffers, inner_depth, std::uint64_t{1} << split, column_buffers,
                  threads);
    // The thread count is capped at the number of columns: 4 columns and 16 threads give 4.
    return output_columns(*this, out, 0, 1, point_buffers, step, columns, split, T, pass_buffers, inner_depth, k2, 0,
                          columns, column_buffers, std::min(columns, threads));
}

// Same two routes as square_inverse. T1 is the working area and should be regarded as consumed,
// while T2 is taken as const.
std::uint64_t Context::multiply_inverse(RawOperandOut& out, f64x2* point_buffers, std::uint64_t step, int k2,
                                        int split, packed128* T1, const packed128* T2, f64x2* pass_buffers,
                                        int inner_depth, f64x2* column_buffers, std::uint64_t threads) const {
    guard_split(k2, split);
    if (threads < 2 || depth_limit >= k2)
        return multiply_pass(*this, out, 0, 1, point_buffers, step, k2, split, T1, T2, pass_buffers, inner_depth,
                             column_buffers);
    const std::uint64_t columns = std::uint64_t{1} << (k2 - split);
    // T2 is needed just for this phase; the output phase continues from T1 alone.
    multiply_blocks(*this, step, k2 - split, T1, T2, pass_buffers, inner_depth, std::uint64_t{1} << split,
                    column_buffers, threads);
    return output_columns(*this, out, 0, 1, point_buffers, step, columns, split, T1, pass_buffers, inner_depth, k2, 0,
                          columns, column_buffers, std::min(columns, threads));
}

template <typename W>
void mtp_t::forward(void* T, const W* A, km_pL AL, void* S) const {
    const std::uint64_t word_bits = 8 * sizeof(W);
    // The limit is compared in bits, so it holds for either word size; an operand of exactly
    // max_bits passes.
    if (AL * word_bits > static_cast<std::uint64_t>(max_bits))
        kmb_ERR_out_of_range(AL * word_bits, static_cast<std::uint64_t>(max_bits), L"VST: Out of Range");
    const Context& context = product_context(tables, *this);
    // Turns the run-time prime count into a template argument, which fixes the digit width at 72
    // or 168 bits.
    if (prime_count == 4) {
        run_forward<W, 4>(*this, context, T, A, AL, S);
    } else if (prime_count == 8) {
        run_forward<W, 8>(*this, context, T, A, AL, S);
    }
}

// T1 and T2 must come from forward under the same parameters, because the context and the buffer
// layout are derived again from this object.
template <typename W>
void mtp_t::inverse(void* T1, void* T2, W* C, km_pL start, km_pL end, void* S) const {
    const std::uint64_t word_bits = 8 * sizeof(W);
    // The upper edge of the window is tested, not its length: start = 100 and end = 200 with
    // 64-bit words count as 12800 bits.
    if (end * word_bits > static_cast<std::uint64_t>(max_bits))
        kmb_ERR_out_of_range(end * word_bits, static_cast<std::uint64_t>(max_bits), L"VST: Out of Range");
    const Context& context = product_context(tables, *this);
    const std::uint64_t check = prime_count == 4 ? run_inverse<W, 4>(*this, context, T1, T2, C, start, end, S)
                                                 : run_inverse<W, 8>(*this, context, T1, T2, C, start, end, S);
    // Runs after the window has been written and flushed, so C has already been modified when a
    // mismatch is found. The bound takes the same exponent sum as out.k: 7 and 5 give 12.
    redundancy_check(check, redundancy_bound(odd_factor, leaf_log2 + outer_log2));
}

// W is deduced from A, so AL counts 32-bit words here and 64-bit words in forward_c64.
void mtp_t::forward_c32(void* T, const km_u32* A, km_pL AL, void* S) const {
    forward(T, A, AL, S);
}

void mtp_t::forward_c64(void* T, const km_u64* A, km_pL AL, void* S) const {
    forward(T, A, AL, S);
}

// The null second transform is what requests the square.
void mtp_t::inverse_sqr_c32(void* T, km_u32* C, km_pL start, km_pL end, void* S) const {
    inverse<km_u32>(T, nullptr, C, start, end, S);
}

void mtp_t::inverse_sqr_c64(void* T, km_u64* C, km_pL start, km_pL end, void* S) const {
    inverse<km_u64>(T, nullptr, C, start, end, S);
}

void mtp_t::inverse_mul_c32(void* T1, void* T2, km_u32* C, km_pL start, km_pL end, void* S) const {
    inverse<km_u32>(T1, T2, C, start, end, S);
}

void mtp_t::inverse_mul_c64(void* T1, void* T2, km_u64* C, km_pL start, km_pL end, void* S) const {
    inverse<km_u64>(T1, T2, C, start, end, S);
}

}  // namespace km_VST
