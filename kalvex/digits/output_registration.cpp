#include "kalvex/digits/output_registration.h"

#include <algorithm>

#include "kalvex/constants/computation.h"
#include "kalvex/constants/memory_model.h"
#include "kalvex/digits/decimal_output.h"
#include "kalvex/digits/radix_convert.h"
#include "kalvex/digits/swap_output.h"
#include "kalvex/digits/swap_radix_convert.h"

namespace {

constexpr km_u64 no_size = ~km_u64{0};

void hex_output(kxr_Computation& computation, const kob_cdi_GFP& result) {
    kxr_output_hex_B(computation, computation.files, result);
}

void decimal_output(kxr_Computation& computation, const kob_cdi_GFP& result) {
    kxr_output_decimal_B(computation, computation.files, result);
}

void hex_output_S(kxr_Computation& computation, const kof_cdi_GFP& result) {
    kxr_output_hex_S(computation, computation.files, result);
}

void decimal_output_S(kxr_Computation& computation, const kof_cdi_GFP& result) {
    kxr_output_decimal_S(computation, computation.files, result);
}

// The verification's product: the fraction words it takes, its RAM need and
// its transform size.
int conversion_product_sizes_S(km_u64 radix, km_u64 length, km_u64 budget, km_u64 io_bytes, km_u64 threads,
                         km_u64& parameters, km_u64& words, km_u64& ram_need, km_u64& transform_bytes) {
    km_MULv3::TransformHolder params;
    parameters = 0;
    return kxr_CBR_sizes_S_mul(nullptr, radix, length, budget, io_bytes, threads, params, words, ram_need,
                               transform_bytes);
}

// The conversion phase and the writing phase of the decimal output both hold
// the N radix words; beside them lie the conversion's block, then one byte per
// digit of the N words. The larger of the two is what the phase adds.
km_u64 conversion_memory(km_u64 radix, km_u64 length, km_u64 threads) {
    const std::int64_t block = kxr_CBR_memory_B(radix, length, threads);
    if (block < 0) return no_size;
    return std::max(static_cast<km_u64>(block), kxr_decimal_digits_per_word * length);
}

// The verification runs after the radix words are freed, beside the result.
km_u64 verification_memory(km_u64 radix, km_u64 length, km_u64 threads) {
    const std::int64_t block = kxr_CBR_memory_verify(radix, length, threads);
    return block < 0 ? no_size : static_cast<km_u64>(block);
}

}  // namespace

void kxr_register_digit_output() {
    kxr_Computation::digit_output = {hex_output, decimal_output};
    kxr_Computation::digit_output_S = {hex_output_S, decimal_output_S};
    kxr_CBR_sizing.sizes_S = kxr_CBR_sizes_S;
    kxr_CBR_sizing.sizes_S_mul = conversion_product_sizes_S;
    kxr_CBR_sizing.memory_B = conversion_memory;
    kxr_CBR_sizing.memory_tables = verification_memory;
}
