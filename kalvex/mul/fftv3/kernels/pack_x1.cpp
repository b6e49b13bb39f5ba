// One-group output kernels: 64-bit integer code with the masks as immediates.
// They make no alignment demand; outputs are written through memcpy.
#include <cstdint>
#include <cstring>

#include "kalvex/mul/fftv3/kernels/field_program.h"
#include "kalvex/mul/fftv3/kernels/kernels.h"
#include "kalvex/mul/fftv3/kernels/scalar_words.h"
#include "kalvex/mul/fftv3/packing.h"

namespace km_FFTv3 {
namespace {

template <int B>
void pack_one_group(const void* staging, void* first, void* second) {
    using P = packing<B>;
    using kernels::scalar_words;
    // Staging word 2u holds low-stream pair u, word 2u + 1 high-stream pair u.
    std::uint64_t staging_words[P::fields];
    std::memcpy(staging_words, staging, P::staging_bytes);
    std::uint64_t low_pairs[P::fields / 2];
    std::uint64_t high_pairs[P::fields / 2];
    kernels::unrolled<P::fields / 2>([&](auto u) {
        low_pairs[u] = staging_words[2 * u];
        high_pairs[u] = staging_words[2 * u + 1];
    });
    auto* low_out = static_cast<unsigned char*>(first);
    auto* high_out = static_cast<unsigned char*>(second);
    kernels::pack_pairs<B, P::group_words, scalar_words>(
        low_pairs, P::low_mask, P::high_mask, [&](auto i, std::uint64_t word) { std::memcpy(low_out + 8 * i, &word, 8); });
    kernels::pack_pairs<B, P::group_words, scalar_words>(
        high_pairs, P::low_mask, P::high_mask,
        [&](auto i, std::uint64_t word) { std::memcpy(high_out + 8 * i, &word, 8); });
}

}  // namespace

#define KM_FFTV3_DEFINE(N) \
    void pack_b##N##_x1(const void* staging, void* first, void* second) { pack_one_group<N>(staging, first, second); }
KM_FFTV3_FOR_EACH_KERNEL_PACKING(KM_FFTV3_DEFINE)
#undef KM_FFTV3_DEFINE

}  // namespace km_FFTv3
