/*
 * Runs big-integer products through the transform: operands go in by forward, and inverse
 * multiplies or squares them, transforms back and writes the result words. Both split the caller's
 * scratch the same way and choose the cyclic or negacyclic drivers. The public methods only fix
 * the wrap and the output window. An operand must have been transformed in the family its inverse
 * uses, negacyclic for the product modulo 2^L + 1 and cyclic for the others. The parameters are
 * fixed at construction, so the methods change only the buffers they are given.
 */
#include "kalvex/mul/vst/v2/multiplication.h"

#include <cstring>

#include "kalvex/mul/vst/v2/converters.h"
#include "kalvex/mul/vst/v2/drivers.h"
#include "kalvex/mul/vst/v2/table.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_VSTv2 {

// The object has to fit the byte count the interface sets aside, so a new member may need that
// constant raised.
static_assert(sizeof(mtp_t) <= km_MULv3::btp_storage_bytes);

namespace {

// Returns the row by value so that the public constructor can select it inside its delegating
// initializer.
ParameterRow row_for(km_u64 bits) {
    ParameterRow row{};
    select_parameter_row(row, bits);
    return row;
}

// Falls back to the default transforms when the table has none; check_built later stops a product
// on a transform without passes.
Transform* const* transforms_for(const km_MULv3::TwiddleTables* tables) {
    Transform* const* built = table_transforms(tables);
    return built != nullptr ? built : default_transforms();
}

// A transform from a table without data has no passes: no product can run
// on it. Only a computation whose table step skipped this table gets here.
void check_built(const Transform& transform) {
    if (transform.passes[0] == nullptr) kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
}

}  // namespace

// Views into the caller's scratch; nothing here is owned or freed.
struct mtp_t::Scratch {
    DriverRegions regions;
    std::int64_t* carries;
};

// The base gets zero sizes at first. operand_bytes and scratch_total take no arguments and work
// from the stored parameters, so init has to come before them.
mtp_t::mtp_t(const ParameterRow& row, km_u64 bits, km_u64 threads, Transform* const* transforms)
    : abstract_btp(nullptr, bits, 0, 0) {
    init(row, threads, transforms);
    transform_bytes = operand_bytes();
    scratch_bytes = scratch_total();
}

mtp_t::mtp_t(const km_MULv3::TwiddleTables* tables, km_u64 bits, km_u64 threads)
    : mtp_t(row_for(bits), bits, threads, transforms_for(tables)) {
    // Set last, because the delegated constructor gives the base a null table.
    this->tables = tables;
}

mtp_t mtp_t::init_explicit(int N, int odd, int c, km_u64 threads, Transform* const* transforms) {
    ParameterRow row{N, odd, c, 0};
    // The row starts with length 0; update_length must run before row.L is used as the bit size.
    row.update_length();
    return mtp_t(row, static_cast<km_u64>(row.L), threads, transforms);
}

mtp_t::Scratch mtp_t::split_scratch(void* S) const {
    auto* base = static_cast<unsigned char*>(S);
    // The initializer follows the order of the struct members, not that of memory. With A = 4096,
    // C = 1024 and B = 2048 bytes, staging starts at 4096, the rows at 5120 and the carries at
    // 7168.
    return {{reinterpret_cast<double*>(base), reinterpret_cast<TwiddleSlot*>(base + A + C), base + A},
            reinterpret_cast<std::int64_t*>(base + A + C + B)};
}

// The cast is unchecked, so `other` must be an mtp_t. Transforms are compared by address, and the
// thread count plays no part.
bool mtp_t::same_parameters(const km_MULv3::abstract_btp& other) const {
    const auto& o = static_cast<const mtp_t&>(other);
    return N == o.N && odd == o.odd && c == o.c && transform == o.transform;
}

// Transforms AL words of A into T. The converter lives in local storage and reads A block by block
// while the driver runs, giving zeros past AL, so a short operand needs no padding.
void mtp_t::forward(void* T, const km_u32* A, km_pL AL, void* S, bool negacyclic) const {
    if (32 * AL > static_cast<km_u64>(L)) kmb_ERR_out_of_range(32 * AL, static_cast<km_u64>(L), L"VST: Out of Range");
    check_built(*transform);
    InputConverterStorage storage;
    const roi_c32_t* converter = make_input_converter(*transform, storage, A, AL);
    const Scratch scratch = split_scratch(S);
    if (negacyclic) {
        forward_input_neg(*transform, *converter, depth, split, static_cast<double*>(T), scratch.regions, threads);
    } else {
        forward_input(*transform, *converter, depth, split, static_cast<double*>(T), scratch.regions, threads);
    }
}

// An ordinary operand takes the same transform as a cyclic one; the two differ only in how inverse
// treats what passes the top.
void mtp_t::forward_c32(void* T, const km_u32* A, km_pL AL, void* S) const { forward(T, A, AL, S, false); }

void mtp_t::forward_cyclic_c32(void* T, const km_u32* A, km_pL AL, void* S) const { forward(T, A, AL, S, false); }

void mtp_t::forward_negacyclic_c32(void* T, const km_u32* A, km_pL AL, void* S) const { forward(T, A, AL, S, true); }

// Writes words start to end - 1 of the result to C, with word `start` at C[0]. A null T2 means
// squaring. T1 is handed on writable and T2 as const.
bool mtp_t::inverse(void* T1, const void* T2, km_u32* C, km_pL start, km_pL end, void* S, Wrap wrap) const {
    // The window may not start past its end: an empty window is start = end.
    if (start > end) kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
    check_built(*transform);
    const Scratch scratch = split_scratch(S);
    // The converter adds into these records from its first block on, so old contents would end up
    // in the product.
    std::memset(scratch.carries, 0, D);
    OutputConverterStorage storage;
    // One carry record per group, 2^(split + thread_bits) groups in all. The finish calls below
    // come after the driver because the records are complete only then.
    roo_c32_t* converter = make_output_converter(*transform, storage, C, start, end, c, depth, scratch.carries,
                                                 split + thread_bits);
    auto* first = static_cast<double*>(T1);
    const auto* second = static_cast<const double*>(T2);
    std::uint64_t check = 0;
    if (wrap == Wrap::negacyclic) {
        check = T2 == nullptr ? square_output_neg(*transform, *converter, depth, split, first, scratch.regions, threads)
                              : multiply_output_neg(*transform, *converter, depth, split, first, second,
                                                    scratch.regions, threads);
    } else {
        check = T2 == nullptr ? square_output(*transform, *converter, depth, split, first, scratch.regions, threads)
                              : multiply_output(*transform, *converter, depth, split, first, second, scratch.regions,
                                                threads);
    }
    switch (wrap) {
        case Wrap::none:
            converter->finish_linear();
            check_redundancy(check);
            return false;
        case Wrap::cyclic: {
            // The carry that leaves the top after the wrap is X 2^L, which is
            // X again modulo 2^L - 1: fold it in until none is left.
            std::int64_t left = converter->finish_cyclic();
            // Five zeros are enough for the longest record, N / 2 + 1 words for N = 8 and 9. The
            // wrapped carry is then the only thing added.
            const std::int64_t no_record[5] = {};
            while (left != 0) left = converter->add_carry_record(0, end, no_record, static_cast<std::int32_t>(left));
            break;
        }
        case Wrap::negacyclic: converter->finish_negacyclic(); break;
    }
    // Operands of the whole capacity give coefficients of up to P 2^(2B),
    // twice those of an ordinary product (each operand in half the points),
    // which the limit is drawn for: with odd 1 a correct product of all-ones
    // operands would fail it.
    check_redundancy(check >> 1);
    return converter->top_flag;
}

void mtp_t::inverse_sqr_c32(void* T, km_u32* C, km_pL start, km_pL end, void* S) const {
    // Checking the end suffices, as inverse rejects a start beyond it.
    if (32 * end > static_cast<km_u64>(L)) kmb_ERR_out_of_range(32 * end, static_cast<km_u64>(L), L"VST: Out of Range");
    inverse(T, nullptr, C, start, end, S, Wrap::none);
}

void mtp_t::inverse_mul_c32(void* T1, void* T2, km_u32* C, km_pL start, km_pL end, void* S) const {
    if (32 * end > static_cast<km_u64>(L)) kmb_ERR_out_of_range(32 * end, static_cast<km_u64>(L), L"VST: Out of Range");
    inverse(T1, T2, C, start, end, S, Wrap::none);
}

void mtp_t::sqr_cyclic_c32(void* T, km_u32* C, void* S) const {
    // The window is the full L / 32 words, since the wrapped carry has to run through the whole
    // residue.
    inverse(T, nullptr, C, 0, static_cast<km_u64>(L) / 32, S, Wrap::cyclic);
}

void mtp_t::mul_cyclic_c32(void* T1, void* T2, km_u32* C, void* S) const {
    inverse(T1, T2, C, 0, static_cast<km_u64>(L) / 32, S, Wrap::cyclic);
}

bool mtp_t::sqr_negacyclic_c32(void* T, km_u32* C, void* S) const {
    // The returned flag must be looked at: a result of 2^L leaves zero words, just as a result of
    // 0 does.
    return inverse(T, nullptr, C, 0, static_cast<km_u64>(L) / 32, S, Wrap::negacyclic);
}

bool mtp_t::mul_negacyclic_c32(void* T1, void* T2, km_u32* C, void* S) const {
    return inverse(T1, T2, C, 0, static_cast<km_u64>(L) / 32, S, Wrap::negacyclic);
}

}  // namespace km_VSTv2
