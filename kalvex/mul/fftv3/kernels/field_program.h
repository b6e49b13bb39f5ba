// The one program of shift counts behind every conversion kernel of a b-bit
// packing, written once over a word type so that the one-group (64-bit
// integers), two-group (two 64-bit lanes) and eight-group (four lanes) kernels
// run the same schedule and so give the same bytes. All counts are template
// arguments: each kernel unrolls into straight-line code with immediate shifts.
//
// A word type W supplies `vec`, `srl<n>`, `sll<n>` (logical shifts of each
// 64-bit lane), `bit_and` and `bit_or`.
#pragma once

#include <cstddef>
#include <utility>

namespace km_FFTv3::kernels {

template <std::size_t... I, typename Body>
inline void unrolled(std::index_sequence<I...>, Body&& body) {
    (body(std::integral_constant<int, static_cast<int>(I)>{}), ...);
}

template <int N, typename Body>
inline void unrolled(Body&& body) {
    unrolled(std::make_index_sequence<N>{}, body);
}

// Field pair K (fields 2K and 2K + 1) of a bit stream held as words w: the
// even field in bits 0 to B - 1, the odd one in bits 32 to 31 + B.
template <int B, int K, typename W>
inline typename W::vec extract_pair(const typename W::vec* w, typename W::vec low_mask, typename W::vec high_mask) {
    constexpr int even_start = 2 * K * B;
    constexpr int even_word = even_start / 64;
    constexpr int even_offset = even_start % 64;
    auto even = W::template srl<even_offset>(w[even_word]);
    if constexpr (even_offset + B > 64) {
        even = W::bit_or(even, W::template sll<64 - even_offset>(w[even_word + 1]));
    }
    even = W::bit_and(even, low_mask);

    constexpr int odd_start = (2 * K + 1) * B;
    constexpr int odd_word = odd_start / 64;
    constexpr int odd_offset = odd_start % 64;
    typename W::vec odd;
    if constexpr (odd_offset <= 32) {
        odd = W::template sll<32 - odd_offset>(w[odd_word]);
    } else {
        odd = W::template srl<odd_offset - 32>(w[odd_word]);
    }
    if constexpr (odd_offset + B > 64) {
        odd = W::bit_or(odd, W::template sll<96 - odd_offset>(w[odd_word + 1]));
    }
    odd = W::bit_and(odd, high_mask);
    return W::bit_or(even, odd);
}

// Pairs 0 to Pairs - 1 of the stream in w, each handed to sink(K, pair).
template <int B, int Pairs, typename W, typename Sink>
inline void extract_pairs(const typename W::vec* w, typename W::vec low_mask, typename W::vec high_mask, Sink&& sink) {
    unrolled<Pairs>([&](auto k) { sink(k, extract_pair<B, decltype(k)::value, W>(w, low_mask, high_mask)); });
}

// Field J of masked pairs, moved to its place in output word I: an even field
// sits in bits 0 to B - 1 of its pair, an odd one in bits 32 to 31 + B; a
// negative distance takes the upper part of a field begun in the word before.
template <int B, int I, int J, typename W>
inline typename W::vec placed_field(const typename W::vec* even_fields, const typename W::vec* odd_fields) {
    constexpr int distance = J * B - 64 * I - (J % 2 == 0 ? 0 : 32);
    const auto field = J % 2 == 0 ? even_fields[J / 2] : odd_fields[J / 2];
    if constexpr (distance >= 0) {
        return W::template sll<distance>(field);
    } else {
        return W::template srl<-distance>(field);
    }
}

template <int B, int I, int First, typename W, std::size_t... J>
inline typename W::vec packed_word(const typename W::vec* even_fields, const typename W::vec* odd_fields,
                                   std::index_sequence<J...>) {
    typename W::vec word = placed_field<B, I, First, W>(even_fields, odd_fields);
    ((word = W::bit_or(word, placed_field<B, I, First + 1 + static_cast<int>(J), W>(even_fields, odd_fields))), ...);
    return word;
}

// Words 0 to Words - 1 of the bit stream whose field pairs are `pairs` (each
// field in its place of the pair, any bits above it ignored), handed to
// sink(I, word).
template <int B, int Words, typename W, typename Sink>
inline void pack_pairs(const typename W::vec* pairs, typename W::vec low_mask, typename W::vec high_mask, Sink&& sink) {
    constexpr int fields = Words * 64 / B;
    typename W::vec even_fields[fields / 2];
    typename W::vec odd_fields[fields / 2];
    unrolled<fields / 2>([&](auto k) {
        even_fields[k] = W::bit_and(pairs[k], low_mask);
        odd_fields[k] = W::bit_and(pairs[k], high_mask);
    });
    unrolled<Words>([&](auto i) {
        constexpr int first = 64 * decltype(i)::value / B;
        constexpr int last_bit = 64 * decltype(i)::value + 63;
        constexpr int last = last_bit / B < fields - 1 ? last_bit / B : fields - 1;
        sink(i, packed_word<B, decltype(i)::value, first, W>(even_fields, odd_fields,
                                                              std::make_index_sequence<last - first>{}));
    });
}

}  // namespace km_FFTv3::kernels
