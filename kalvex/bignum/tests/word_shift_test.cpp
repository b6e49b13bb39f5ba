/*
 * Compares the shift kernels with results reached another way: the 32-bit ones with a loop that
 * moves single bits, the 64-bit ones with GMP's limb shifts. Each case checks both the shifted
 * words and the returned word of pushed-out bits. The 32-bit test also repeats every shift with
 * the output array equal to the input.
 */
#include "kalvex/bignum/word_shift.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kalvex/bignum/tests/reference.h"

namespace {

using reference::Pattern;
using reference::Words32;
using reference::Words64;

// Bit-by-bit reference over 32-bit words: bit i of the input moves to bit i + s
// (left) or i - s (right); bits that leave the array form the returned word.
Words32 shift_bits(const Words32& x, long s, km_u32& pushed_out) {
    // Signed, because a right shift makes targets below zero.
    const long bits = 32 * static_cast<long>(x.size());
    Words32 out(x.size(), 0);
    pushed_out = 0;
    for (long i = 0; i < bits; ++i) {
        if (((x[i / 32] >> (i % 32)) & 1) == 0) continue;
        const long target = i + s;
        if (target >= 0 && target < bits) {
            out[target / 32] |= km_u32{1} << (target % 32);
        } else if (target >= bits) {
            // With one word and s = 3, bit 31 has target 34 and lands in bit 2 of the returned
            // word.
            pushed_out |= km_u32{1} << (target - bits);
        } else {
            // Bits leaving at the bottom are left-aligned: with s = 3, bit 0 has target -3 and
            // lands in bit 29, as x[0] << 29 would put it.
            pushed_out |= km_u32{1} << (32 + target);
        }
    }
    return out;
}

TEST(WordShift, C32MatchesBitByBitShifts) {
    std::mt19937_64 random(2171);
    for (km_pL n : {1, 2, 3, 7}) {
        for (Pattern pattern : reference::all_patterns) {
            const Words32 x = reference::make<km_u32>(pattern, n, random);
            for (unsigned s = 0; s < 32; ++s) {
                SCOPED_TRACE("n=" + std::to_string(n) + " " + reference::name_of(pattern) + " s=" + std::to_string(s));
                km_u32 expected_out = 0;
                Words32 expected = shift_bits(x, s, expected_out);
                Words32 out(n);
                EXPECT_EQ(kmi_MULB_c32_shift_left(out.data(), x.data(), n, s), expected_out);
                EXPECT_EQ(out, expected);
                Words32 in_place = x;
                kmi_MULB_c32_shift_left(in_place.data(), in_place.data(), n, s);
                EXPECT_EQ(in_place, expected);

                // The cast comes before the minus sign; negating the unsigned s would wrap to a
                // large positive shift.
                expected = shift_bits(x, -static_cast<long>(s), expected_out);
                EXPECT_EQ(kmi_MULB_c32_shift_right(out.data(), x.data(), n, s), expected_out);
                EXPECT_EQ(out, expected);
                // The left shift has overwritten in_place, so the input is restored first.
                in_place = x;
                kmi_MULB_c32_shift_right(in_place.data(), in_place.data(), n, s);
                EXPECT_EQ(in_place, expected);
            }
        }
    }
}

TEST(WordShift, C64MatchesGmp) {
    std::mt19937_64 random(2172);
    for (km_pL n : {1, 2, 3, 9}) {
        for (Pattern pattern : reference::all_patterns) {
            const Words64 x = reference::make<km_u64>(pattern, n, random);
            Words64 out(n);
            // GMP's shifts need a count of at least 1, so a shift by 0 is checked apart from the
            // loop.
            EXPECT_EQ(kmi_MULB_c64_shift_left(out.data(), x.data(), n, 0), 0u);
            EXPECT_EQ(out, x);
            EXPECT_EQ(kmi_MULB_c64_shift_right(out.data(), x.data(), n, 0), 0u);
            EXPECT_EQ(out, x);
            for (unsigned s = 1; s < 64; ++s) {
                SCOPED_TRACE("n=" + std::to_string(n) + " " + reference::name_of(pattern) + " s=" + std::to_string(s));
                Words64 expected(n);
                auto* e = reinterpret_cast<mp_limb_t*>(expected.data());
                const auto* xl = reinterpret_cast<const mp_limb_t*>(x.data());
                // mpn_lshift returns the bits in the low end of the limb and mpn_rshift in the
                // high end, the same layout the kernels return.
                km_u64 expected_out = mpn_lshift(e, xl, static_cast<mp_size_t>(n), s);
                EXPECT_EQ(kmi_MULB_c64_shift_left(out.data(), x.data(), n, s), expected_out);
                EXPECT_EQ(out, expected);
                expected_out = mpn_rshift(e, xl, static_cast<mp_size_t>(n), s);
                EXPECT_EQ(kmi_MULB_c64_shift_right(out.data(), x.data(), n, s), expected_out);
                EXPECT_EQ(out, expected);
            }
        }
    }
}

}  // namespace
