// Operand input of the version-1 Vector Transform: words into digits of 72
// (4 primes) or 168 bits (8 primes), and digits into residues of every pair.
#include <algorithm>
#include <bit>
#include <cstring>

#include "kalvex/mul/vst/v1/point.h"
#include "kalvex/mul/vst/v1/converters.h"
#include "kalvex/mul/vst/v1/packers.h"

namespace km_VST {

namespace {

constexpr unsigned long_limb_bits = 48;
constexpr unsigned short_limb_bits = 24;
// The 48-bit entry of an integer into the scaled form: OR it into the low
// mantissa bits of 2^27 and subtract 2^27.
constexpr std::uint64_t binade27_bits = 0x41A0000000000000ull;
constexpr vec2 k_two27 = point_constants::both(0x1p27);
constexpr vec2 k_one_half27 = point_constants::both(0x1.8p27);
constexpr vec2 k_two23 = point_constants::both(0x1p23);
constexpr vec2 k_one_half50 = point_constants::both(0x1.8p50);
constexpr vec2 k_low2_mask = point_constants::bits(0xFFF0000000000003ull);
constexpr vec2 k_low2_base = point_constants::both(1125899705516032.0);  // 2^50 - 1.5 2^27

vec2 entry48(std::uint64_t x) {
    const double d = std::bit_cast<double>(binade27_bits | x) - 0x1p27;
    return vec2{d, d};
}

vec2 round_pd(vec2 x) {
    return _mm_sub_pd(_mm_add_pd(x, k_round), k_round);
}

// hi 2^48 + lo modulo each lane's prime, centred; hi any centred residue
// (scaled), lo a scaled value below 2^48.
vec2 residue_step(const KernelData& pair, vec2 hi, vec2 lo) {
    const vec2 f = _mm_add_pd(_mm_mul_pd(hi, pair.neg_recip_48), k_one_half27);
    const vec2 t = _mm_sub_pd(_mm_and_pd(f, k_frac_mask), k_two27);
    const vec2 u = _mm_sub_pd(_mm_and_pd(_mm_add_pd(_mm_mul_pd(hi, k_two23), k_one_half50), k_low2_mask), k_low2_base);
    const vec2 s = _mm_sub_pd(_mm_and_pd(_mm_add_pd(_mm_mul_pd(t, pair.modulus_high), u), k_frac_mask), k_two27);
    const vec2 v = _mm_add_pd(_mm_add_pd(_mm_mul_pd(s, k_point_scale), _mm_sub_pd(f, k_one_half27)), k_wrap_bias);
    vec2 x = _mm_add_pd(_mm_sub_pd(_mm_and_pd(v, k_wrap_mask), k_wrap_base), lo);
    return _mm_add_pd(x, _mm_mul_pd(round_pd(_mm_mul_pd(x, pair.neg_recip)), pair.modulus));
}

// bits (at most 48) of a 32-bit word stream from bit position first on.
std::uint64_t field32(const std::uint32_t* words, std::uint64_t first, unsigned bits) {
    const std::uint64_t word = first / 32;
    const unsigned shift = first % 32;
    unsigned __int128 wide = 0;
    for (unsigned i = 0; i * 32 < shift + bits; ++i) wide |= static_cast<unsigned __int128>(words[word + i]) << (32 * i);
    return static_cast<std::uint64_t>(wide >> shift) & ((std::uint64_t{1} << bits) - 1);
}

// Whole groups of GroupWords words into 4 digits each, then a last partial
// group from a cleared copy, then zero limbs up to the capacity.
template <unsigned GroupWords, unsigned LongLimbs>
void split_c32(std::uint64_t* limbs, std::uint64_t capacity, const std::uint32_t* words, std::uint64_t count) {
    constexpr unsigned digit_bits = LongLimbs * long_limb_bits + short_limb_bits;
    constexpr unsigned group_limbs = 4 * (LongLimbs + 1);
    const auto cut = [](std::uint64_t* out, const std::uint32_t* group) {
        for (unsigned digit = 0; digit < 4; ++digit) {
            for (unsigned i = 0; i < LongLimbs; ++i)
                *out++ = field32(group, digit * digit_bits + i * long_limb_bits, long_limb_bits);
            *out++ = field32(group, digit * digit_bits + LongLimbs * long_limb_bits, short_limb_bits);
        }
    };
    std::uint64_t written = 0;
    for (; count >= GroupWords && written + group_limbs <= capacity; count -= GroupWords, words += GroupWords)
        cut(limbs + written, words), written += group_limbs;
    if (written >= capacity) return;
    std::uint32_t last[GroupWords] = {};
    std::copy(words, words + std::min<std::uint64_t>(count, GroupWords), last);
    cut(limbs + written, last);
    std::fill(limbs + written + group_limbs, limbs + capacity, std::uint64_t{0});
}

bool on_16_byte_boundary(const void* address) {
    return (reinterpret_cast<std::uintptr_t>(address) & 15) == 0;
}

template <typename Input, typename W>
void read_element(const Input& in, vec2* points, std::uint64_t k, vec2* scratch, std::uint64_t words_per_element,
                  unsigned limbs_per_digit,
                  void (*split)(std::uint64_t*, std::uint64_t, const W*, std::uint64_t)) {
    const Context& context = *in.context;
    const std::uint64_t start = k * words_per_element;
    if (start >= in.count) {
        std::memset(static_cast<void*>(points), 0, context.element_size * sizeof(vec2));
        return;
    }
    auto* limbs = reinterpret_cast<std::uint64_t*>(scratch);
    split(limbs, limbs_per_digit * context.block_stride, in.words + start,
          std::min(in.count, start + words_per_element) - start);
    if (limbs_per_digit == 2) {
        context.points_from_limbs_p4(points, limbs);
    } else {
        context.points_from_limbs_p8(points, limbs);
    }
}

}  // namespace

void split_c32_p4(std::uint64_t* limbs, std::uint64_t capacity, const std::uint32_t* words, std::uint64_t count) {
    split_c32<9, 1>(limbs, capacity, words, count);
}

void split_c32_p8(std::uint64_t* limbs, std::uint64_t capacity, const std::uint32_t* words, std::uint64_t count) {
    split_c32<21, 3>(limbs, capacity, words, count);
}

template <typename W, int Primes>
void RawOperandInClass<W, Primes>::read_points(vec2* points, std::uint64_t k, vec2* scratch) {
    constexpr std::uint64_t digit_bits = Primes == 4 ? 72 : 168;
    void (*split)(std::uint64_t*, std::uint64_t, const W*, std::uint64_t);
    if constexpr (sizeof(W) == 4) {
        split = Primes == 4 ? split_c32_p4 : split_c32_p8;
    } else {
        split = Primes == 4 ? split_c64_p4 : split_c64_p8;
    }
    const std::uint64_t words_per_element = this->context->block_stride * digit_bits / (8 * sizeof(W));
    // Aligned loads of the words and aligned stores of the slots: both must
    // sit on a 16-byte boundary, else the generic splitter gives the same slots.
    if constexpr (sizeof(W) == 8) {
        const std::uint64_t start = k * words_per_element;
        // The SSE4.1 and later builds carry the byte-shuffle packers; the
        // SSE3 build, whose processors may lack SSSE3, has none and always
        // takes the generic splitters.
        const AlignedPackers* packers = aligned_packers_of_this_build();
        if (packers != nullptr && start < this->count && on_16_byte_boundary(this->words + start) &&
            on_16_byte_boundary(scratch)) {
            split = Primes == 4 ? packers->p4 : packers->p8;
        }
    }
    read_element(*this, points, k, scratch, words_per_element, Primes / 2, split);
}

template class RawOperandInClass<std::uint32_t, 4>;
template class RawOperandInClass<std::uint32_t, 8>;
template class RawOperandInClass<std::uint64_t, 4>;
template class RawOperandInClass<std::uint64_t, 8>;

f64x2* Context::points_from_limbs_p4(f64x2* points, const std::uint64_t* limbs) const {
    const std::uint64_t L = block_stride;
    for (std::uint64_t k = 0; k < L; ++k) {
        const vec2 lo = entry48(limbs[2 * k]);
        const vec2 hi = entry48(limbs[2 * k + 1]);
        for (std::uint64_t j = 0; j < slot_count; ++j) points[j * L + k] = residue_step(*kernel_data[j], hi, lo);
    }
    return points + slot_count * L;
}

f64x2* Context::points_from_limbs_p8(f64x2* points, const std::uint64_t* limbs) const {
    const std::uint64_t L = block_stride;
    for (std::uint64_t k = 0; k < L; ++k) {
        const std::uint64_t* digit = limbs + 4 * k;
        const vec2 top = entry48(digit[3]);
        const vec2 l2 = entry48(digit[2]);
        const vec2 l1 = entry48(digit[1]);
        const vec2 l0 = entry48(digit[0]);
        for (std::uint64_t j = 0; j < slot_count; ++j) {
            const KernelData& pair = *kernel_data[j];
            vec2 x = residue_step(pair, top, l2);
            x = residue_step(pair, x, l1);
            points[j * L + k] = residue_step(pair, x, l0);
        }
    }
    return points + slot_count * L;
}

}  // namespace km_VST
