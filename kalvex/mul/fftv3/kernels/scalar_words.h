// The word type of the one-group kernels: plain 64-bit integers.
#pragma once

#include <cstdint>

namespace km_FFTv3::kernels {

struct scalar_words {
    using vec = std::uint64_t;
    template <int N>
    static vec srl(vec v) { return v >> N; }
    template <int N>
    static vec sll(vec v) { return v << N; }
    static vec bit_and(vec a, vec b) { return a & b; }
    static vec bit_or(vec a, vec b) { return a | b; }
};

}  // namespace km_FFTv3::kernels
