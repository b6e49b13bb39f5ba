// Transform shapes: the length selections, the scratch formula and the size
// code, against hand-worked rows of the two length tables.
#include <gtest/gtest.h>

#include "kalvex/mul/fftv3/fftv3.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

using km_FFTv3::ctp_t;

// Checks the choice of transform shape for a bit count, the two length tables it is drawn from,
// and the sizes derived from the shape. The selection tests pass rows of expected values to
// expect_shape and use code_of for requests that must be refused; the table tests walk the rows
// and check length and order. The last ones cover scratch size, size code and the comparison of
// parameter objects.
struct shape_case {
    const char* name;
    km_u64 bits;
    int32_t family, shift, field_bits;
};

void expect_shape(const ctp_t& r, const shape_case& c) {
    EXPECT_EQ(r.family, c.family) << c.name;
    EXPECT_EQ(r.shift, c.shift) << c.name;
    EXPECT_EQ(r.bits, c.field_bits) << c.name;
    EXPECT_EQ(r.points, int64_t{c.family} << c.shift) << c.name;
    EXPECT_EQ(r.length, r.points * c.field_bits) << c.name;
}

// An exception becomes its code and a normal return becomes 0, so a refused request can be
// compared like a value.
int32_t code_of(void (*select)(ctp_t&, km_u64), km_u64 bits) {
    ctp_t r{};
    try {
        select(r, bits);
    } catch (const km_exception& e) {
        return e.code;
    }
    return 0;
}

TEST(Fftv3Shapes, GeneralSelectionPicksFirstRowLongEnough) {
    const shape_case cases[] = {
        {"one bit: fixed shape", 1, 1, 7, 16},
        {"2048 bits: fixed shape", 2048, 1, 7, 16},
        {"2049 bits: row 1", 2049, 1, 7, 20},
        {"786432: earlier of the equal rows", 786432, 3, 14, 16},
        {"786433: row 52", 786433, 1, 16, 15},
        {"largest row", 100663296, 1, 23, 12},
    };
    for (const shape_case& c : cases) {
        ctp_t r{};
        ctp_t::select(r, c.bits);
        expect_shape(r, c);
    }
    // The last row holds 2^23 * 12 = 100663296 bits; one more bit is refused with -4.
    EXPECT_EQ(code_of(ctp_t::select, 100663297), -4);
}

TEST(Fftv3Shapes, ExactSelectionAcceptsOnlyRowLengths) {
    const shape_case cases[] = {
        {"fixed 1152", 1152, 1, 7, 9},
        {"2560 keeps the widest field", 2560, 1, 7, 20},
        {"3456 family 3", 3456, 3, 7, 9},
        {"55296 row 100", 55296, 3, 11, 9},
        {"last row", 50331648, 1, 22, 12},
    };
    for (const shape_case& c : cases) {
        ctp_t r{};
        ctp_t::select_exact(r, c.bits);
        expect_shape(r, c);
    }
    // Up to the last row a length without a row gives -3; beyond it the code is -4.
    EXPECT_EQ(code_of(ctp_t::select_exact, 1151), -3);
    EXPECT_EQ(code_of(ctp_t::select_exact, 0), -3);
    EXPECT_EQ(code_of(ctp_t::select_exact, 2600), -3);
    EXPECT_EQ(code_of(ctp_t::select_exact, 50331649), -4);
}

TEST(Fftv3Shapes, ExactTableRowsFollowTheRule) {
    const auto& t = km_FFTv3::exact_table;
    EXPECT_EQ(t[0].length, 1152u);
    for (int i = 1; i <= 11; ++i) {
        // These rows keep 128 points and widen the field by one bit each, which adds 128 to the
        // length: row 11 is 128 * 20 = 2560.
        EXPECT_EQ(t[i].length, 1152u + 128u * static_cast<uint32_t>(i)) << i;
        EXPECT_EQ(t[i].bits, 9 + i) << i;
    }
    EXPECT_EQ(t[15].length, 3456u);
    EXPECT_EQ(t[258].length, 41943040u);
    EXPECT_EQ(t[259].length, 46137344u);
    EXPECT_EQ(t[260].length, 50331648u);
    for (int i = 0; i < km_FFTv3::exact_rows; ++i) {
        const auto& r = t[i];
        EXPECT_EQ(r.length, (static_cast<uint32_t>(r.family) << r.shift) * static_cast<uint32_t>(r.bits)) << i;
        if (i > 0) {
            EXPECT_LT(t[i - 1].length, r.length) << i;
        }
    }
}

TEST(Fftv3Shapes, GeneralTableRowsAreConsistent) {
    for (int i = 0; i < km_FFTv3::general_rows; ++i) {
        const auto& r = km_FFTv3::general_table[i];
        EXPECT_EQ(r.length, (static_cast<uint32_t>(r.family) << r.shift) * static_cast<uint32_t>(r.bits)) << i;
        if (i > 0) {
            // Equal neighbours are allowed here, unlike in the exact table: more than one row has
            // 786432 bits, and selection takes the earlier.
            EXPECT_LE(km_FFTv3::general_table[i - 1].length, r.length) << i;
        }
    }
}

TEST(Fftv3Shapes, ScratchAndSizeCode) {
    // The total matches two transforms of 8 bytes a point and one staging area of 4: 20 * 256 =
    // 5120 for 3000 bits, 20 * 128 = 2560 for one bit.
    EXPECT_EQ(km_FFTv3::memory_for_bits(3000), 5120u);
    EXPECT_EQ(km_FFTv3::memory_for_bits(1), 2560u);
    EXPECT_EQ(km_FFTv3::size_code(3, 7), 34);
    EXPECT_EQ(km_FFTv3::size_code(1, 7), 28);
    EXPECT_EQ(km_FFTv3::size_code(5, 7), 37);
    EXPECT_EQ(km_FFTv3::size_code(2, 7), 0);
}

TEST(Fftv3Shapes, SameParametersComparesPointsAndBits) {
    // Requests may differ in bits and still match, as the chosen shape counts; 2048 and 2560 both
    // take 128 points but fields of 16 and 20 bits.
    EXPECT_TRUE(km_FFTv3::btp_t(3000, nullptr).same_parameters(km_FFTv3::btp_t(4096, nullptr)));
    EXPECT_FALSE(km_FFTv3::btp_t(2048, nullptr).same_parameters(km_FFTv3::btp_t(2560, nullptr)));
    const km_FFTv3::btp_t p(3000, nullptr);
    EXPECT_EQ(p.bits, 3000u);
    EXPECT_EQ(p.transform_bytes, 8u * 256);
    EXPECT_EQ(p.scratch_bytes, 4u * 256);
}

}  // namespace
