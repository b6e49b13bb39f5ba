// One-group input kernels: 64-bit integer code with the masks as immediates.
// They make no alignment demand; inputs are read through memcpy.
#include <cstdint>
#include <cstring>

#include "kalvex/mul/fftv3/kernels/field_program.h"
#include "kalvex/mul/fftv3/kernels/kernels.h"
#include "kalvex/mul/fftv3/kernels/scalar_words.h"
#include "kalvex/mul/fftv3/packing.h"

namespace km_FFTv3 {
namespace {

// Runs the shared extraction once per input and interleaves the results as 8-byte halves of
// 16-byte units.
template <int B>
void unpack_one_group(void* staging, const void* first, const void* second) {
    using P = packing<B>;
    using kernels::scalar_words;
    std::uint64_t low_words[P::group_words];
    std::uint64_t high_words[P::group_words];
    std::memcpy(low_words, first, P::group_bytes);
    std::memcpy(high_words, second, P::group_bytes);
    auto* units = static_cast<unsigned char*>(staging);
    // With B = 9, pair 3 holds fields 6 and 7; field 7 starts at bit 63, so its lowest bit comes
    // from word 0 and the other eight from word 1.
    kernels::extract_pairs<B, P::fields / 2, scalar_words>(
        low_words, P::low_mask, P::high_mask, [&](auto k, std::uint64_t pair) { std::memcpy(units + 16 * k, &pair, 8); });
    // The offset of 8 fills the gaps left by the first pass.
    kernels::extract_pairs<B, P::fields / 2, scalar_words>(
        high_words, P::low_mask, P::high_mask,
        [&](auto k, std::uint64_t pair) { std::memcpy(units + 16 * k + 8, &pair, 8); });
}

}  // namespace

// These named wrappers are what kernels_of<N> points to.
#define KM_FFTV3_DEFINE(N) \
    void unpack_b##N##_x1(void* staging, const void* first, const void* second) { unpack_one_group<N>(staging, first, second); }
KM_FFTV3_FOR_EACH_KERNEL_PACKING(KM_FFTV3_DEFINE)
#undef KM_FFTV3_DEFINE

}  // namespace km_FFTv3
