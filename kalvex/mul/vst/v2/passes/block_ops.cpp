// Whole-block operations of one prime: the 48-bit packed form and the
// running-twiddle pairs.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "kalvex/mul/vst/v2/passes/pass.h"
#include "kalvex/mul/vst/v2/passes/sweeps.h"

namespace km_VSTv2 {

// Eight points per step: their reduced fields (x' + 2^47, 48 bits each) are
// laid end to end into 48 bytes, written as three non-temporal 16-byte
// stores. The fields are assembled with 64-bit integer shifts, which every
// build has (the SSE3 build has no byte shuffle).
void Pass::round_to_words48(const double* block, double* packed) const {
    using O = simd::Narrow;
    const simd::Arith<O> arith(*this);
    const O::V offset = O::set1(simd::pack_offset);
    auto* out = reinterpret_cast<__m128i*>(packed);
    for (uint64_t v = 0; v < half_block; v += 4) {
        uint64_t f[8];
        for (int k = 0; k < 4; ++k) {
            const O::V y = O::add(arith.reduce(O::load(block + 2 * (v + k))), offset);
            std::memcpy(&f[2 * k], &y, 16);
        }
        for (uint64_t& field : f) field &= simd::pack_mask;
        const uint64_t w0 = f[0] | f[1] << 48;
        const uint64_t w1 = f[1] >> 16 | f[2] << 32;
        const uint64_t w2 = f[2] >> 32 | f[3] << 16;
        const uint64_t w3 = f[4] | f[5] << 48;
        const uint64_t w4 = f[5] >> 16 | f[6] << 32;
        const uint64_t w5 = f[6] >> 32 | f[7] << 16;
        _mm_stream_si128(out++, _mm_set_epi64x(static_cast<long long>(w1), static_cast<long long>(w0)));
        _mm_stream_si128(out++, _mm_set_epi64x(static_cast<long long>(w3), static_cast<long long>(w2)));
        _mm_stream_si128(out++, _mm_set_epi64x(static_cast<long long>(w5), static_cast<long long>(w4)));
    }
}

// Field k of a group lies at byte 6k: fields 0 .. 6 are read as 8-byte words
// at their own offsets, field 7 from the last word of the group, so that no
// read passes the group's 48 bytes.
void Pass::load_words48(double* block, const double* packed) const {
    const auto* in = reinterpret_cast<const unsigned char*>(packed);
    const __m128i mask = _mm_set1_epi64x(static_cast<long long>(simd::pack_mask));
    const __m128i exponent = _mm_set1_epi64x(static_cast<long long>(simd::unpack_exponent));
    const __m128d offset = _mm_set1_pd(simd::pack_offset);
    auto word = [](const unsigned char* at) {
        uint64_t w;
        std::memcpy(&w, at, 8);
        return static_cast<long long>(w);
    };
    for (uint64_t v = 0; v < half_block; v += 4, in += 48) {
        const __m128i fields[4] = {
            _mm_and_si128(_mm_set_epi64x(word(in + 6), word(in)), mask),
            _mm_and_si128(_mm_set_epi64x(word(in + 18), word(in + 12)), mask),
            _mm_and_si128(_mm_set_epi64x(word(in + 30), word(in + 24)), mask),
            _mm_set_epi64x(static_cast<long long>(static_cast<uint64_t>(word(in + 40)) >> 16),
                           word(in + 36) & static_cast<long long>(simd::pack_mask)),
        };
        for (int k = 0; k < 4; ++k)
            _mm_store_pd(block + 2 * (v + k), _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(fields[k], exponent)), offset));
    }
}

namespace {

using O = simd::Wide;
using A = simd::Arith<O>;

// Multiplies the slot's eight twiddles by its step (the twiddle is the
// product's first operand).
void advance(const A& arith, TwiddleSlot& slot) {
    const A::Factor step = A::stored(slot.step_q, slot.step_lo, slot.step_hi);
    for (int v = 0; v < 8; v += O::lanes) {
        double* t = &slot.twiddles[0][0] + v;
        O::store(t, arith.mul(O::load(t), step));
    }
}

}  // namespace

void Pass::forward_twiddle(double* a, double* b_block, TwiddleSlot* slot) const {
    const A arith(*this);
    TwiddleSlot& first = slot[0];
    TwiddleSlot& second = slot[1];
    for (uint64_t v = 0; v < half_block; v += 4) {
        double* x = a + 2 * v;
        double* y = b_block + 2 * v;
        for (int k = 0; k < 8; k += O::lanes) {
            const O::V u = O::load(x + k), w = O::load(y + k);
            O::store(x + k, arith.mul(O::add(u, w), O::load(&first.twiddles[0][0] + k)));
            O::store(y + k, arith.mul(O::sub(u, w), O::load(&second.twiddles[0][0] + k)));
        }
        advance(arith, first);
        advance(arith, second);
    }
}

void Pass::inverse_twiddle(double* a, double* b_block, TwiddleSlot* slot) const {
    const A arith(*this);
    TwiddleSlot& first = slot[0];
    TwiddleSlot& second = slot[1];
    for (uint64_t v = 0; v < half_block; v += 4) {
        double* x = a + 2 * v;
        double* y = b_block + 2 * v;
        for (int k = 0; k < 8; k += O::lanes) {
            const O::V u = arith.mul(O::load(x + k), O::load(&first.twiddles[0][0] + k));
            const O::V w = arith.mul(O::load(y + k), O::load(&second.twiddles[0][0] + k));
            O::store(x + k, O::add(u, w));
            O::store(y + k, O::sub(u, w));
        }
        advance(arith, first);
        advance(arith, second);
    }
}

}  // namespace km_VSTv2
