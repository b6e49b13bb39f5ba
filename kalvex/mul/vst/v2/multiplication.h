// The VSTv2 parameter object of one product length (km_VSTv2::mtp_t): the
// three transform primitives that the multiplication interface composes its
// squares and products from, and the full-length products modulo 2^L - 1 and
// 2^L + 1.
//
// Scratch W behind the transformed operand(s), in this order: point scratch
// (A), converter staging (C), twiddle rows (B), carry records (D).
#pragma once

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/mul/vst/v2/parameters.h"

namespace km_VSTv2 {

class mtp_t final : public km_MULv3::abstract_btp, public ctp_t {
public:
    // The row for `bits` (the short table first), the transform from the
    // computation's table (the default, header-only one when there is none:
    // such an object sizes a product but cannot run one).
    mtp_t(const km_MULv3::TwiddleTables* tables, km_u64 bits, km_u64 threads);
    // An explicit row over an explicit transform array.
    static mtp_t init_explicit(int N, int odd, int c, km_u64 threads, Transform* const* transforms);

    void forward_c32(void* T, const km_u32* A, km_pL AL, void* S) const override;
    void inverse_sqr_c32(void* T, km_u32* C, km_pL start, km_pL end, void* S) const override;
    void inverse_mul_c32(void* T1, void* T2, km_u32* C, km_pL start, km_pL end, void* S) const override;
    bool same_parameters(const km_MULv3::abstract_btp& other) const override;

    // Products modulo 2^L - 1 in L/32 words, operands of up to L/32 words.
    void forward_cyclic_c32(void* T, const km_u32* A, km_pL AL, void* S) const;
    void sqr_cyclic_c32(void* T, km_u32* C, void* S) const;
    void mul_cyclic_c32(void* T1, void* T2, km_u32* C, void* S) const;

    // Products modulo 2^L + 1 in L/32 words; true when the result is 2^L,
    // which the words cannot hold (they are then zero). The transform of an
    // operand for them is the negacyclic one; a row whose c is its prime
    // set's shift has no such transform and stops the program.
    void forward_negacyclic_c32(void* T, const km_u32* A, km_pL AL, void* S) const;
    bool sqr_negacyclic_c32(void* T, km_u32* C, void* S) const;
    bool mul_negacyclic_c32(void* T1, void* T2, km_u32* C, void* S) const;

private:
    enum class Wrap { none, cyclic, negacyclic };
    mtp_t(const ParameterRow& row, km_u64 bits, km_u64 threads, Transform* const* transforms);
    struct Scratch;
    Scratch split_scratch(void* S) const;
    void forward(void* T, const km_u32* A, km_pL AL, void* S, bool negacyclic) const;
    // Returns the top flag of a negacyclic product.
    bool inverse(void* T1, const void* T2, km_u32* C, km_pL start, km_pL end, void* S, Wrap wrap) const;
};

}  // namespace km_VSTv2
