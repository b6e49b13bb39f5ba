// The conversion kernels of every packing: the one-group kernels against the
// bit-by-bit oracle, the two-group and eight-group kernels byte for byte
// against consecutive one-group calls, for any contents (staging integers with
// bits above the field included), with guards around every output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "kalvex/mul/fftv3/kernels/kernels.h"
#include "kalvex/mul/fftv3/packing.h"
#include "kalvex/mul/fftv3/tests/conversion_reference.h"

namespace {

// Each row holds one packing's kernels by width. The tests check slot 0, the one-group kernel,
// against a bit-by-bit reference, then hold the wider slots to the bytes that slot 0 gives. The
// slot number also indexes group_counts, so both arrays and that table must keep the same order. A
// null slot means the build has no kernel of that width, and a loop over widths must test for it
// before calling.
struct Kernels {
    int b;
    km_FFTv3::unpack_kernel unpack[3];  // one, two, eight groups
    km_FFTv3::pack_kernel pack[3];
};

// Slot 2 starts null and is filled only when the build has eight-group kernels. The names
// unpack_x8 and pack_x8 depend on N, so the discarded branch is never instantiated and kernels_of
// need not declare them in the other builds.
template <int N>
Kernels kernels_row() {
    using K = km_FFTv3::kernels_of<N>;
    Kernels row{N, {K::unpack_x1, K::unpack_x2, nullptr}, {K::pack_x1, K::pack_x2, nullptr}};
    if constexpr (km_FFTv3::has_eight_group_kernels) {
        row.unpack[2] = K::unpack_x8;
        row.pack[2] = K::pack_x8;
    }
    return row;
}

// The trailing comma lets the list macro paste the rows one after another into the braces below.
// Row order is therefore the macro's order, and the lone-field test relies on it matching
// kernel_packing_index.
#define KM_FFTV3_ROW(N) kernels_row<N>(),
const std::vector<Kernels> all_kernels = {KM_FFTV3_FOR_EACH_KERNEL_PACKING(KM_FFTV3_ROW)};
#undef KM_FFTV3_ROW

// Groups handled by one call of slot 0, 1 and 2; also the step by which the lone-field test walks
// its eight-group block, giving 8, 4 and 1 calls.
constexpr int group_counts[3] = {1, 2, 8};
constexpr unsigned char guard = 0xC7;
constexpr std::size_t guard_bytes = 32;

// Bytes with 32 guard bytes on each side; data() is 32-byte aligned plus `skew`.
class Guarded {
public:
    // The block needs 32 guard bytes, the skew, the payload and 32 more guard bytes. It has bytes
    // + 128, so a skew of up to 64 still leaves the back guard inside it. The payload is filled
    // with the guard value too, so bytes a kernel fails to write hold a known pattern.
    Guarded(std::size_t bytes, std::size_t skew = 0)
        : bytes_(bytes), skew_(skew), memory_(static_cast<unsigned char*>(std::aligned_alloc(32, bytes + 3 * guard_bytes + 32)), &std::free) {
        std::memset(memory_.get(), guard, bytes + 3 * guard_bytes + 32);
    }
    unsigned char* data() { return memory_.get() + guard_bytes + skew_; }
    // Walks outward from both ends of the payload at once: i = 1 looks at the byte just before
    // data() and the first byte after the payload, i = 32 at the farthest ones. The skew moves
    // both guards along with the payload.
    bool guards_intact() const {
        const unsigned char* start = memory_.get() + guard_bytes + skew_;
        for (std::size_t i = 1; i <= guard_bytes; ++i) {
            if (start[-static_cast<std::ptrdiff_t>(i)] != guard || start[bytes_ + i - 1] != guard) {
                return false;
            }
        }
        return true;
    }

private:
    std::size_t bytes_;
    std::size_t skew_;
    // Memory from aligned_alloc must go back through free, so the default delete[] of unique_ptr
    // cannot be used.
    std::unique_ptr<unsigned char[], decltype(&std::free)> memory_;
};

// Packed bytes that one group takes from each of the two inputs. With 16 fields of 20 bits this is
// 16 * 20 / 8 = 40.
std::size_t group_bytes(int b) { return static_cast<std::size_t>(fftv3_test::group_fields(b)) * b / 8; }
// One group's fields from both inputs, each widened to a 4-byte integer: 2 * 4 bytes per field, so
// 16 fields give 128.
std::size_t group_staging_bytes(int b) { return 8 * static_cast<std::size_t>(fftv3_test::group_fields(b)); }

void fill_random(unsigned char* at, std::size_t bytes, std::mt19937_64& rng) {
    for (std::size_t i = 0; i < bytes; ++i) {
        at[i] = static_cast<unsigned char>(rng());
    }
}

TEST(ConversionKernels, OneGroupUnpackMatchesTheBitByBitFields) {
    std::mt19937_64 rng(1);
    for (const auto& k : all_kernels) {
        const std::size_t g = group_bytes(k.b);
        for (int trial = 0; trial < 4; ++trial) {
            // One group of each input is exactly one transform of M = 2F
            // fields: the first input is its low stream, the second its high.
            const auto words = fftv3_test::random_words(g / 2, rng);
            // A skew of 4 leaves the staging aligned for its 32-bit integers but not for a vector,
            // so the one-group kernel may not assume more.
            Guarded staging(group_staging_bytes(k.b), 4);
            // The offset counts 32-bit words: g bytes are g / 4 words, so the second stream starts
            // right where the first ends.
            k.unpack[0](staging.data(), words.data(), words.data() + g / 4);
            const auto expected = fftv3_test::reference_staging(k.b, 2 * fftv3_test::group_fields(k.b), words);
            EXPECT_EQ(std::memcmp(staging.data(), expected.data(), group_staging_bytes(k.b)), 0) << "b=" << k.b;
            EXPECT_TRUE(staging.guards_intact()) << "b=" << k.b;
        }
    }
}

TEST(ConversionKernels, OneGroupPackMatchesTheBitByBitWordsAndDropsHighBits) {
    std::mt19937_64 rng(2);
    for (const auto& k : all_kernels) {
        const std::size_t g = group_bytes(k.b);
        const std::uint64_t count = 2 * fftv3_test::group_fields(k.b);
        const auto fields = fftv3_test::random_words(count, rng);  // bits above b - 1 set too
        // Odd skews put the packed outputs off even a 2-byte boundary; the kernels have to store
        // to any byte address.
        Guarded first(g, 3);
        Guarded second(g, 5);
        k.pack[0](fields.data(), first.data(), second.data());
        const auto expected = fftv3_test::reference_words(k.b, count, fields, count * k.b / 32);
        EXPECT_EQ(std::memcmp(first.data(), expected.data(), g), 0) << "b=" << k.b;
        EXPECT_EQ(std::memcmp(second.data(), expected.data() + g / 4, g), 0) << "b=" << k.b;
        EXPECT_TRUE(first.guards_intact() && second.guards_intact()) << "b=" << k.b;
    }
}

TEST(ConversionKernels, WideUnpackEqualsConsecutiveOneGroupCalls) {
    std::mt19937_64 rng(3);
    for (const auto& k : all_kernels) {
        const std::size_t g = group_bytes(k.b);
        const std::size_t s = group_staging_bytes(k.b);
        for (int width = 1; width < 3; ++width) {
            if (k.unpack[width] == nullptr) {
                continue;
            }
            const int groups = group_counts[width];
            Guarded first(groups * g, 1);
            Guarded second(groups * g, 7);
            fill_random(first.data(), groups * g, rng);
            fill_random(second.data(), groups * g, rng);
            // The wide kernels get 32-byte aligned staging here, while the packed inputs sit at
            // odd addresses. Code that passes less aligned staging to a wide kernel is not covered
            // by this test.
            Guarded wide(groups * s);
            Guarded narrow(groups * s);
            k.unpack[width](wide.data(), first.data(), second.data());
            for (int j = 0; j < groups; ++j) {
                k.unpack[0](narrow.data() + j * s, first.data() + j * g, second.data() + j * g);
            }
            EXPECT_EQ(std::memcmp(wide.data(), narrow.data(), groups * s), 0) << "b=" << k.b << " groups=" << groups;
            EXPECT_TRUE(wide.guards_intact()) << "b=" << k.b << " groups=" << groups;
        }
    }
}

TEST(ConversionKernels, WidePackEqualsConsecutiveOneGroupCalls) {
    std::mt19937_64 rng(4);
    for (const auto& k : all_kernels) {
        const std::size_t g = group_bytes(k.b);
        const std::size_t s = group_staging_bytes(k.b);
        for (int width = 1; width < 3; ++width) {
            if (k.pack[width] == nullptr) {
                continue;
            }
            const int groups = group_counts[width];
            Guarded staging(groups * s);
            // Random bytes fill whole integers, including bits above the field, so the wide
            // kernels must discard those bits just as the one-group kernel does.
            fill_random(staging.data(), groups * s, rng);
            Guarded wide_first(groups * g, 3);
            Guarded wide_second(groups * g, 9);
            std::vector<unsigned char> narrow_first(groups * g);
            std::vector<unsigned char> narrow_second(groups * g);
            k.pack[width](staging.data(), wide_first.data(), wide_second.data());
            for (int j = 0; j < groups; ++j) {
                k.pack[0](staging.data() + j * s, narrow_first.data() + j * g, narrow_second.data() + j * g);
            }
            EXPECT_EQ(std::memcmp(wide_first.data(), narrow_first.data(), groups * g), 0)
                << "b=" << k.b << " groups=" << groups;
            EXPECT_EQ(std::memcmp(wide_second.data(), narrow_second.data(), groups * g), 0)
                << "b=" << k.b << " groups=" << groups;
            EXPECT_TRUE(wide_first.guards_intact() && wide_second.guards_intact()) << "b=" << k.b;
        }
    }
}

// Single fields placed where the schedules are most easily wrong: a field
// whose first bit is the last bit of a 64-bit word, and the first field of the
// upper half of an eight-group block. Offsets are bytes of the eight-group
// block (its first group is also a whole one-group block).
struct LoneField {
    const char* name;
    int b;
    bool second_input;
    // A field of b bits with index f starts at bit f * b of its group. The 9-bit field 7 starts at
    // 63, so its lowest bit is the top of word 0 and the other eight, 255, open word 1. Group 4
    // adds four groups of 72 bytes, hence offset 288.
    std::vector<std::pair<std::size_t, std::uint64_t>> input_words;  // (byte offset, 64-bit word)
    // Staging alternates two integers of the first input with two of the second. Field f of the
    // first lies at 16 * (f / 2) + 4 * (f % 2), and the second input's fields lie 8 bytes later:
    // field 37 gives 16 * 18 + 4 = 292. Later groups add their staging size: field 7 of group 4 at
    // 9 bits is 4 * 512 + 52 = 2100.
    std::size_t output_byte;
};

TEST(ConversionKernels, LoneFieldsLandInTheirIntegers) {
    const std::vector<LoneField> rows = {
        {"9-bit field 7 across words 0 and 1", 9, false, {{0, 1ull << 63}, {8, 255}}, 52},
        {"9-bit field 7 of group 4", 9, false, {{288, 1ull << 63}, {296, 255}}, 2100},
        {"9-bit second input field 0", 9, true, {{0, 511}}, 8},
        {"15-bit field 17 from bit 255", 15, false, {{24, 1ull << 63}, {32, 16383}}, 132},
        {"15-bit field 4", 15, false, {{0, 0xFull << 60}, {8, 2047}}, 32},
        {"15-bit field 4 of group 4", 15, false, {{480, 0xFull << 60}, {488, 2047}}, 2080},
        {"17-bit field 15", 17, false, {{24, 1ull << 63}, {32, 65535}}, 116},
        {"19-bit field 37", 19, false, {{80, 1ull << 63}, {88, 262143}}, 292},
        {"21-bit field 3", 21, false, {{0, 1ull << 63}, {8, (1ull << 20) - 1}}, 20},
        {"21-bit field 3 of group 4", 21, false, {{672, 1ull << 63}, {680, (1ull << 20) - 1}}, 2068},
        {"20-bit first field of the upper half-block", 20, false, {{160, 1048575}}, 512},
        {"18-bit second input, upper half-block", 18, true, {{288, 262143}}, 1032},
    };
    for (const auto& row : rows) {
        const auto& k = all_kernels[km_FFTv3::kernel_packing_index(row.b)];
        const std::size_t g = group_bytes(row.b);
        const std::size_t s = group_staging_bytes(row.b);
        // Both inputs span eight groups whatever the width, so the three widths are compared on
        // the same block. Everything outside the lone field is zero, which makes a bit leaking
        // into a neighbour show up as well as a lost one.
        std::vector<unsigned char> inputs[2] = {std::vector<unsigned char>(8 * g, 0), std::vector<unsigned char>(8 * g, 0)};
        for (const auto& [byte, word] : row.input_words) {
            std::memcpy(inputs[row.second_input ? 1 : 0].data() + byte, &word, 8);
        }
        std::vector<std::uint32_t> expected(8 * s / 4, 0);
        // The input words set all b bits of the field, so its integer must be the full mask, 511
        // for 9 bits, and the other integers must stay zero.
        expected[row.output_byte / 4] = (1u << row.b) - 1;
        for (int width = 0; width < 3; ++width) {
            if (k.unpack[width] == nullptr) {
                continue;
            }
            Guarded staging(8 * s);
            for (int j = 0; j < 8; j += group_counts[width]) {
                k.unpack[width](staging.data() + j * s, inputs[0].data() + j * g, inputs[1].data() + j * g);
            }
            EXPECT_EQ(std::memcmp(staging.data(), expected.data(), 8 * s), 0) << row.name << ", groups " << group_counts[width];
        }
        // And back: the lone integer packs into exactly the bits it came from.
        Guarded aligned_expected(8 * s);
        // The vector does not promise 32-byte alignment, so the expected integers are copied to
        // staging aligned as in the wide pack test before they are packed.
        std::memcpy(aligned_expected.data(), expected.data(), 8 * s);
        for (int width = 0; width < 3; ++width) {
            if (k.pack[width] == nullptr) {
                continue;
            }
            // The expected output is nearly all zero bytes, so a nonzero prefill is needed to
            // expose a byte that the kernel never stores.
            std::vector<unsigned char> outputs[2] = {std::vector<unsigned char>(8 * g, 0xEE),
                                                     std::vector<unsigned char>(8 * g, 0xEE)};
            for (int j = 0; j < 8; j += group_counts[width]) {
                k.pack[width](aligned_expected.data() + j * s, outputs[0].data() + j * g, outputs[1].data() + j * g);
            }
            EXPECT_EQ(outputs[0], inputs[0]) << row.name << ", groups " << group_counts[width];
            EXPECT_EQ(outputs[1], inputs[1]) << row.name << ", groups " << group_counts[width];
        }
    }
}

}  // namespace
