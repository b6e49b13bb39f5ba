// The parameter object of one floating-point FFT product: its size code,
// point width, length and buffers, and the slots that run the product.
//
// Memory of a product (the km_MULv3 layout): one or two spectra of 8N bytes,
// then the point buffer of 4N bytes as scratch.
#pragma once

#include <cstdint>

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/mul/fft/fft_parameters.h"

namespace km_FFTv2 {

class btp_t final : public km_MULv3::abstract_ntp {
public:
    // For products of up to bits bits: code 24 up to 1344 bits, else the
    // first size-table row that carries them; km_exception -4 above 2^34.
    btp_t(const km_MULv3::TwiddleTables* tables, km_u64 bits);

    // For products modulo 2^bits + 1: the exact-table row of that many bits;
    // km_exception -3 when no row has exactly that total.
    static btp_t init_exact(km_u64 bits, const km_MULv3::TwiddleTables* tables = nullptr);
    // A given code and width (bits = N * b).
    static btp_t init_code(const km_MULv3::TwiddleTables* tables, int code, int point_bits);

    // From size_code and point_bits: factor, power, length, buffer bytes and
    // capacity.
    void decode_size();

    void forward_c32(void* T, const km_u32* A, km_pL AL, void* S) const override;
    void inverse_sqr_c32(void* T, km_u32* C, km_pL start, km_pL end, void* S) const override;
    void inverse_mul_c32(void* T1, void* T2, km_u32* C, km_pL start, km_pL end, void* S) const override;
    // Same size code (the point widths are not compared).
    bool same_parameters(const km_MULv3::abstract_btp& other) const override;

    // X[0, n) becomes its square, or its product with Y[0, n), modulo
    // 2^(32 n) + 1, for parameters with N * b = 32 n exactly; the result is the
    // residue's bit 32 n. T holds the point buffer, then one or two spectra.
    km_u32 sqr_c32_fused(km_u32* X, km_pL n, void* T) const override;
    km_u32 mul_c32_fused(km_u32* X, const km_u32* Y, km_pL n, void* T) const override;

    km_u64 point_bytes = 0;
    std::int32_t size_code = 0;
    std::int32_t point_bits = 0;
    km_u64 length = 0;
    std::int32_t odd_factor = 0;
    std::int32_t power = 0;
    km_u64 capacity_bits = 0;

private:
    btp_t(const km_MULv3::TwiddleTables* tables, km_u64 bits, int code, int point_bits);
    btp_t(const km_MULv3::TwiddleTables* tables, km_u64 bits, const TableRow& row);
    const void* table() const;
};

static_assert(sizeof(btp_t) <= km_MULv3::btp_storage_bytes);

}  // namespace km_FFTv2
