// The group carries of a version-1 Vector Transform product whose words went
// to a swap file chunk by chunk: each added into the file at its group
// boundary, a carry out of the window rippled on through the file.
#include <algorithm>
#include <cstring>

#include "kalvex/mul/common/carry_ripple.h"
#include "kalvex/mul/vst/v1/converters.h"

namespace km_VST {

namespace {

template <typename W>
std::uint32_t ripple(km_SFP_runs& file, std::uint64_t position, std::uint64_t n, void* scratch, std::uint64_t cap) {
    if constexpr (sizeof(W) == 4) {
        const km_u32 one[1] = {1};
        return km_SFP_add_carry_c32(file, position, n, one, 1, static_cast<km_u32*>(scratch), cap, 0);
    } else {
        const km_u64 one[1] = {1};
        return km_SFP_add_carry_c64(file, position, n, one, 1, static_cast<km_u64*>(scratch), cap, 0);
    }
}

}  // namespace

// Shared with the in-memory carries (output.cpp).
template <typename W, int Values, std::uint64_t Window>
bool add_state_into_window(W* window, const std::int64_t* state);

template <typename W, int Primes>
void RawOperandOutClass<W, Primes>::add_into_file(km_SFP_runs& file, std::uint64_t base, std::uint64_t a,
                                                  std::uint64_t b, std::uint64_t c, const std::int64_t* records,
                                                  std::uint32_t m, std::uint32_t t, void* scratch,
                                                  std::uint64_t cap) const {
    if (a >= b || m == 0) return;
    constexpr std::uint64_t word_bytes = sizeof(W);
    const std::uint64_t groups = std::uint64_t{1} << m;
    const std::uint64_t half = groups / 2;
    for (std::uint64_t i = 0; i + 1 < groups; ++i) {
        const std::uint64_t f = c * (i + 1);
        if (f >= b) return;
        // A window wholly below the stored words has nothing to add to; one
        // that reaches word a does (its words below a count as zero).
        if (f + window_words <= a) continue;
        W window[window_words] = {};
        const std::uint64_t lo = std::max(f, a);
        const std::uint64_t hi = std::min(f + window_words, b);
        file.read(base + (lo - a) * word_bytes, (hi - lo) * word_bytes, window + (lo - f));
        const std::int64_t* state = records + 2 * carry_values * ((i % half) << t) + (i < half ? 0 : 1);
        const bool overflow = add_state_into_window<W, carry_values, window_words>(window, state);
        file.write(base + (lo - a) * word_bytes, (hi - lo) * word_bytes, window + (lo - f));
        if (overflow && hi < b) ripple<W>(file, base + (hi - a) * word_bytes, b - hi, scratch, cap);
    }
}

template class RawOperandOutClass<std::uint32_t, 4>;
template class RawOperandOutClass<std::uint32_t, 8>;
template class RawOperandOutClass<std::uint64_t, 4>;
template class RawOperandOutClass<std::uint64_t, 8>;

}  // namespace km_VST
