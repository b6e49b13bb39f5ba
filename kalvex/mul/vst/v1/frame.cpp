// The context's element operations: kernels over the blocks of an element,
// the 48-bit packed form, and the weight tables of the column passes.
#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "kalvex/mul/vst/v1/frame.h"
#include "kalvex/mul/vst/v1/point.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_VST {

void parameter_guard_fail() { kmb_ERR_assert_fail(L"Invalid Function Parameters:   ", L"", L""); }

// Block s of the element is transformed with the kernel data of slot s, in place. The loop tests
// at its end, so the context must have at least one slot.
void Context::apply_kernel1(f64x2* element) const {
    std::uint64_t s = 0;
    do {
        kernel1(*kernel_data[s], element + s * block_stride);
    } while (++s < slot_count);
}

void Context::apply_kernel2(f64x2* element) const {
    std::uint64_t s = 0;
    do {
        kernel2(*kernel_data[s], element + s * block_stride);
    } while (++s < slot_count);
}

// Both operands share one layout: block s of each lies s * block_stride vectors in and belongs to
// the same slot, so they are combined under one prime pair.
void Context::apply_kernel3(f64x2* element, const f64x2* second) const {
    std::uint64_t s = 0;
    do {
        kernel3(*kernel_data[s], element + s * block_stride, second + s * block_stride);
    } while (++s < slot_count);
}

namespace {
// 2^27 + 2^22: added to a balanced residue's point (|R| < 2^47) it puts
// R + 2^47 into the low 48 mantissa bits of a double of the binade [2^27, 2^28).
constexpr double k_pack_bias = 138412032.0;
// The exponent bits of 2^27 alone: 0x41A = 1023 + 27. ORed onto a field f < 2^48 they form the
// double 2^27 + f 2^-25, as the last mantissa bit weighs 2^-25 in this binade.
constexpr std::uint64_t k_pack_exponent = 0x41A0000000000000ull;
constexpr std::uint64_t k_field_mask = (std::uint64_t{1} << 48) - 1;
}  // namespace

// Eight 48-bit fields (four vectors, lanes in memory order) in six 64-bit
// little-endian words: field k at bit 48 k.
void Context::store_words48(const f64x2* element, packed128* packed) const {
    const f64x2 bias = _mm_set1_pd(k_pack_bias);
    for (std::uint64_t s = 0; s < slot_count; ++s) {
        const SlotArithmetic ar(*kernel_data[s]);
        const f64x2* block = element + s * block_stride;
        // Each pass turns four vectors (64 bytes) into three (48 bytes), so block_stride has to be
        // a multiple of 4.
        for (std::uint64_t v = 0; v < block_stride; v += 4) {
            alignas(16) std::uint64_t f[8];
            for (int k = 0; k < 4; ++k)
                _mm_store_pd(reinterpret_cast<double*>(f + 2 * k), _mm_add_pd(ar.reduce(block[v + k]), bias));
            // Drops the sign, the exponent and the top four mantissa bits, leaving R + 2^47. For R
            // = -1 the field is 2^47 - 1.
            for (int k = 0; k < 8; ++k) f[k] &= k_field_mask;
            // Streaming stores: a stored element must not evict the work area.
            _mm_stream_si128(packed, _mm_set_epi64x(static_cast<long long>((f[1] >> 16) | (f[2] << 32)),
                                                    static_cast<long long>(f[0] | (f[1] << 48))));
            // The middle vector joins the two groups of four fields: its low word ends fields 2
            // and 3, its high word starts fields 4 and 5.
            _mm_stream_si128(packed + 1, _mm_set_epi64x(static_cast<long long>(f[4] | (f[5] << 48)),
                                                        static_cast<long long>((f[2] >> 32) | (f[3] << 16))));
            _mm_stream_si128(packed + 2, _mm_set_epi64x(static_cast<long long>((f[6] >> 32) | (f[7] << 16)),
                                                        static_cast<long long>((f[5] >> 16) | (f[6] << 32))));
            packed += 3;
        }
    }
}

// Undoes store_words48 without any modulus: removing the bias is the same for every prime, so all
// blocks are read as one run. What comes back is the reduced residue, congruent to the value
// stored but not necessarily equal to it.
void Context::load_words48(f64x2* element, const packed128* packed) const {
    const f64x2 bias = _mm_set1_pd(k_pack_bias);
    const std::uint64_t vectors = slot_count * block_stride;
    for (std::uint64_t v = 0; v < vectors; v += 4) {
        alignas(16) std::uint64_t w[6];
        for (int k = 0; k < 3; ++k) _mm_store_si128(reinterpret_cast<__m128i*>(w + 2 * k), packed[k]);
        packed += 3;
        alignas(16) std::uint64_t f[8] = {
            w[0],
            (w[0] >> 48) | (w[1] << 16),
            (w[1] >> 32) | (w[2] << 32),
            w[2] >> 16,
            w[3],
            (w[3] >> 48) | (w[4] << 16),
            (w[4] >> 32) | (w[5] << 32),
            w[5] >> 16,
        };
        // The mask strips the neighbouring field's bits that the shifts above brought in.
        // Subtracting the bias then leaves (f - 2^47) 2^-25 exactly.
        for (int k = 0; k < 8; ++k) f[k] = (f[k] & k_field_mask) | k_pack_exponent;
        for (int k = 0; k < 4; ++k)
            element[v + k] = _mm_sub_pd(_mm_load_pd(reinterpret_cast<const double*>(f + 2 * k)), bias);
    }
}

// Counted in vectors: each row holds four states and one step per slot. Two slots and m = 3 give
// 10 * 8 = 80, of which 64 are states. init_weights fills 2^m rows, so this size covers it only
// while m stays within the cap.
std::uint64_t Context::weight_table_size(int m) const {
    return 5 * slot_count << std::min(m, depth_limit + kernel_depth);
}

namespace {

// x^e (e >= 1) by left-to-right square and multiply, x the multiplier.
f64x2 power(const SlotArithmetic& ar, std::uint64_t e, f64x2 x) {
    const Multiplier mx = ar.multiplier(x);
    f64x2 r = x;
    // Starts just below the leading one bit, which r = x already accounts for; e = 0 would have no
    // such bit. For e = 5 (101b) r goes x, x^2, x^4, x^5.
    for (int bit = 62 - __builtin_clzll(e); bit >= 0; --bit) {
        r = ar.mul(r, r);
        if ((e >> bit) & 1) r = ar.mul(r, mx);
    }
    return r;
}

// Reverses all 64 bits by bytes, nibbles, pairs and single bits, then shifts the wanted ones down:
// k = 3 with bits = 3 gives 6. bits must be at least 1, since a shift by 64 is undefined.
std::uint64_t bit_reverse(std::uint64_t k, int bits) {
    k = __builtin_bswap64(k);
    k = ((k >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((k & 0x0F0F0F0F0F0F0F0Full) << 4);
    k = ((k >> 2) & 0x3333333333333333ull) | ((k & 0x3333333333333333ull) << 2);
    k = ((k >> 1) & 0x5555555555555555ull) | ((k & 0x5555555555555555ull) << 1);
    return k >> (64 - bits);
}

// Row r holds the power k = bitrev_m(r): step W^(4k), states W^(k (c' + j)),
// c' = c0 * block_stride; row 0 all ones. W = roots[D + kernel_depth] (or its
// inverse), q = W^4 the step root.
void init_weights(const Context& context, f64x2* states, f64x2* steps, int D, int m, std::uint64_t c0, bool inverse) {
    if (m < 2) parameter_guard_fail();  // the loop below would overwrite row 0
    const int L = D + context.kernel_depth;
    const std::uint64_t slots = context.slot_count;
    const std::uint64_t start = c0 * context.block_stride;
    const std::uint64_t rows = std::uint64_t{1} << m;
    for (std::uint64_t s = 0; s < slots; ++s) {
        const KernelData& data = *context.kernel_data[s];
        const SlotArithmetic ar(data);
        const f64x2 q = inverse ? data.inverse_roots[L - 2] : data.roots[L - 2];
        const f64x2* g = inverse ? data.inverse_root_powers[L] : data.root_powers[L];
        const Multiplier mq = ar.multiplier(q);
        f64x2 E = k_one;
        // E = W^c', reached as q^(c' / 4), which is exact because c' is a multiple of 4. The test
        // keeps a zero exponent away from power.
        if ((start >> 2) != 0) E = power(ar, start >> 2, q);
        const Multiplier mE = ar.multiplier(E);
        // P is E^k for the row about to be placed; it starts at k = 1.
        f64x2 P = E;

        auto row_states = [&](std::uint64_t r) { return states + 4 * (r * slots + s); };
        // Each call moves P on by one factor E, so the rows must be placed in the order k = 1, 2,
        // 3 and so on, with h[j] = W^(k j) on entry.
        auto place = [&](std::uint64_t r, const f64x2 h[4]) {
            f64x2* st = row_states(r);
            if (start != 0) {
                const Multiplier mP = ar.multiplier(P);
                st[0] = P;
                for (int j = 1; j < 4; ++j) st[j] = ar.mul(h[j], mP);
                P = ar.mul(P, mE);
            } else {
                // With c' = 0 the offset factor is 1, so the products are skipped.
                for (int j = 0; j < 4; ++j) st[j] = h[j];
            }
        };

        steps[s] = k_one;
        for (int j = 0; j < 4; ++j) row_states(0)[j] = k_one;
        // Row 2^(m-1) is bitrev_m(1), the home of the first power.
        const std::uint64_t half = rows >> 1;
        steps[half * slots + s] = q;
        const f64x2 first[4] = {g[0], g[1], g[2], g[3]};
        place(half, first);

        f64x2 S = q;
        f64x2 h[4] = {g[0], g[1], g[2], g[3]};
        Multiplier mg[4];
        for (int j = 1; j < 4; ++j) mg[j] = ar.multiplier(g[j]);
        // Runs over powers, not rows, so that each step and state follows from the previous one by
        // a single product. For m = 3, k = 2 to 7 land in rows 2, 6, 1, 5, 3, 7.
        for (std::uint64_t k = 2; k < rows; ++k) {
            const std::uint64_t r = bit_reverse(k, m);
            S = ar.mul(S, mq);
            steps[r * slots + s] = S;
            // h[0] stays at g[0], as W^(k 0) does not change with k.
            for (int j = 1; j < 4; ++j) h[j] = ar.mul(h[j], mg[j]);
            place(r, h);
        }
    }
}

}  // namespace

void Context::init_weights_forward(f64x2* states, f64x2* steps, int D, int m, std::uint64_t c0) const {
    init_weights(*this, states, steps, D, m, c0, false);
}

// The same rows in the same order from the inverse roots, so each entry is the modular inverse of
// its forward counterpart for equal D, m and c0.
void Context::init_weights_inverse(f64x2* states, f64x2* steps, int D, int m, std::uint64_t c0) const {
    init_weights(*this, states, steps, D, m, c0, true);
}

}  // namespace km_VST
