// The swap-mode slots of kmf_HNT_tp on files held in memory (the striped
// files themselves are exercised with the swap numbers): products and windows
// against GMP, the outer levels in two or more groups, the window transfers
// against a byte model, and the buffer checks.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/common/carry_ripple.h"
#include "kalvex/mul/common/window_io.h"
#include "kalvex/mul/hnt/forward_shape.h"
#include "kalvex/mul/hnt/swap_transform.h"
#include "kalvex/mul/hnt/tests/test_memory.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/swap/swap_file.h"

namespace {

// A swap file in memory, bounds-checked.
class MemoryFile final : public km_SFP_sf {
public:
    // The filler is not zero, so bytes a transform failed to write cannot pass for zero words of a
    // result.
    explicit MemoryFile(km_u64 bytes) : data(bytes, 0xA5) {}
    void rename(const wchar_t*, bool) override {}
    // Block k lies at offset + k * stride in the file but at k * length in memory: the file side
    // has gaps, the memory side is packed. write is the exact mirror.
    void read(std::uint64_t offset, std::uint64_t stride, std::uint64_t length, std::uint64_t count,
              void* memory) override {
        for (std::uint64_t k = 0; k < count; ++k) {
            const std::uint64_t at = offset + k * stride;
            EXPECT_LE(at + length, data.size());
            std::memcpy(static_cast<unsigned char*>(memory) + k * length, data.data() + at, length);
        }
    }
    void write(std::uint64_t offset, std::uint64_t stride, std::uint64_t length, std::uint64_t count,
               const void* memory) override {
        for (std::uint64_t k = 0; k < count; ++k) {
            const std::uint64_t at = offset + k * stride;
            EXPECT_LE(at + length, data.size());
            std::memcpy(data.data() + at, static_cast<const unsigned char*>(memory) + k * length, length);
        }
    }
    void set_delete_on_close(bool) override {}

    // Public so that tests can load operands, copy whole transforms and compare bytes without
    // going through read and write.
    std::vector<unsigned char> data;
};

// A file set that hands out memory files and keeps no pointer to them, so whoever asks for a file
// has to delete it. Names are ignored, and opening gives a fresh file just as creating does.
class MemoryFiles final : public km_SFP_sfd {
public:
    void reset() override {}
    bool is_valid() const override { return true; }
    std::uint64_t disk_usage() const override { return 0; }
    std::uint64_t peak_disk_usage() const override { return 0; }
    std::uint64_t disk_usage_physical() const override { return 0; }
    std::uint64_t peak_disk_usage_physical() const override { return 0; }
    void note_disk_usage(std::uint64_t) override {}
    void alloc_buffers(kmb_Heap*) override {}
    const char* configure_default() override { return nullptr; }
    km_SFP_sf* open_file(std::uint64_t bytes, const wchar_t*) override { return create_file(bytes, nullptr); }
    km_SFP_sf* create_file(std::uint64_t bytes, const wchar_t*) override {
        ++created;
        return new MemoryFile(bytes);
    }
    int created = 0;
};

// With ones set the generator is not advanced, so the random operands of later cases do not depend
// on these.
std::vector<km_u64> random_words(std::mt19937_64& rng, km_u64 count, bool ones) {
    std::vector<km_u64> words(count);
    for (km_u64& w : words) w = ones ? ~km_u64{0} : rng();
    return words;
}

// Passing the same vector twice selects GMP's squaring, by address and not by content. mpn_mul
// wants the longer operand first; a shorter first operand is swapped in one further call, which
// then meets that condition.
std::vector<km_u64> gmp_product(const std::vector<km_u64>& a, const std::vector<km_u64>& b) {
    std::vector<km_u64> z(a.size() + b.size());
    if (&a == &b) {
        mpn_sqr(reinterpret_cast<mp_limb_t*>(z.data()), reinterpret_cast<const mp_limb_t*>(a.data()), a.size());
    } else if (a.size() >= b.size()) {
        mpn_mul(reinterpret_cast<mp_limb_t*>(z.data()), reinterpret_cast<const mp_limb_t*>(a.data()), a.size(),
                reinterpret_cast<const mp_limb_t*>(b.data()), b.size());
    } else {
        return gmp_product(b, a);
    }
    return z;
}

// bits is the size of the product, not of an operand; budget and memory_limit go to the
// transform's constructor, which takes them in the opposite order.
struct Shape {
    const char* name;
    km_u64 bits;
    km_u64 budget;
    km_u64 memory_limit;
};

// The I/O budget fixes the levels of a pass; the smaller ones split the
// outer levels into two or three groups.
const Shape shapes[] = {
    {"one group", 400'000, 1 << 20, 1 << 24},
    {"deep, several groups", 17'000'000, 1 << 20, 1 << 16},
};

// Runs both shapes with random and all-ones operands, as square and as product, and each of these
// for the whole result and for an inner window.
TEST(HntSwapTransform, ProductsAndWindowsEqualGmp) {
    std::mt19937_64 rng(30);
    for (const Shape& shape : shapes) {
        // tp is given a pointer to these tables, so own is declared first and outlives it.
        hnt_test::OwnTables own(shape.bits);
        const kmf_HNT_tp tp(shape.bits, shape.memory_limit, shape.budget, 2, &own.tables);
        const unsigned outer = static_cast<unsigned>(tp.shift - tp.inner_levels);
        // The loop walks down from the full depth as the passes would, each group taking its share
        // of levels, until just the inner levels remain.
        unsigned groups = 0;
        for (unsigned D = static_cast<unsigned>(tp.shift); D > static_cast<unsigned>(tp.inner_levels);
             D -= km_HNT::group_levels(D, static_cast<unsigned>(tp.inner_levels),
                                       static_cast<unsigned>(tp.pass_levels))) {
            ++groups;
        }
        // This goes by the name of the shape: an entry not called \"one group\" must split its
        // outer levels, so a changed budget cannot quietly turn the deep case into a single pass.
        if (std::string(shape.name) != "one group") {
            EXPECT_GE(groups, 2u) << shape.name << " outer levels " << outer << " k " << tp.inner_levels;
        }
        // Half the product in 64-bit words: 400,000 / 128 = 3,125, and 17,000,000 / 128 = 132,812
        // rounded down, whose square of 265,624 words is 16,999,936 bits and still fits.
        const km_u64 words = shape.bits / 128;
        for (const bool ones : {false, true}) {
            for (const bool square : {true, false}) {
                const std::string label = std::string(shape.name) + (ones ? " all ones" : " random") +
                                          (square ? " square" : " product");
                const std::vector<km_u64> a = random_words(rng, words, ones);
                // Seven words fewer make the operands unequal. With ones set the contents are
                // equal, so only the lengths tell a product from a square.
                const std::vector<km_u64> b = random_words(rng, words - 7, ones);
                const std::vector<km_u64> want = square ? gmp_product(a, a) : gmp_product(a, b);
                MemoryFiles files;
                // The first operand starts 40 bytes into its file, behind filler; code that
                // ignored the offset would read that filler as operand words.
                const km_u64 offset = 40;
                MemoryFile A(offset + 8 * a.size()), B(8 * b.size());
                std::memcpy(A.data.data() + offset, a.data(), 8 * a.size());
                std::memcpy(B.data.data(), b.data(), 8 * b.size());
                // A buffer for several chunks per pass but not the whole transform.
                const km_u64 bytes = std::max<km_u64>(tp.buffer_bytes, tp.transform_bytes / 8) + 8;
                hnt_test::Aligned buffer(bytes);
                // The whole product, then a window starting inside a block.
                const km_u64 full = want.size();
                // For the small square full is 6,250, so the second window runs from word 2,084 to
                // 6,245. A and B serve both windows, so a call that changed its operands would
                // spoil the second result.
                for (const auto& [start, end] : {std::pair<km_u64, km_u64>{0, full}, {full / 3 + 1, full - 5}}) {
                    // The file has exactly the size of the window, so a write past its end trips
                    // the bounds check.
                    MemoryFile C(8 * (end - start));
                    if (square) {
                        tp.sqr_file_c64(files, {&C, 0}, start, end, {&A, offset}, a.size(), buffer.get(), bytes,
                                        nullptr);
                    } else {
                        tp.mul_file_c64(files, {&C, 0}, start, end, {&A, offset}, a.size(), {&B, 0}, b.size(),
                                        buffer.get(), bytes, nullptr);
                    }
                    std::vector<km_u64> got(end - start);
                    std::memcpy(got.data(), C.data.data(), 8 * got.size());
                    const std::vector<km_u64> expected(want.begin() + static_cast<long>(start),
                                                       want.begin() + static_cast<long>(end));
                    // A window may lack the carry from below it: the difference
                    // fits in its lowest word.
                    if (start == 0) {
                        // Nothing lies below word 0, so no carry can be missing and the words must
                        // match exactly.
                        EXPECT_EQ(got, expected) << label;
                    } else {
                        // The subtraction is expected minus got. If got were too large, the borrow
                        // would run up and fill the higher words with ones, so a shortfall passes
                        // and an excess fails.
                        std::vector<km_u64> missing(got.size());
                        mpn_sub_n(reinterpret_cast<mp_limb_t*>(missing.data()),
                                  reinterpret_cast<const mp_limb_t*>(expected.data()),
                                  reinterpret_cast<const mp_limb_t*>(got.data()), got.size());
                        EXPECT_TRUE(std::all_of(missing.begin() + 1, missing.end(), [](km_u64 w) { return w == 0; }))
                            << label;
                    }
                }
            }
        }
    }
}

// A forward transform kept for two products (the pointwise step on a copy),
// and the pointwise product consuming its second operand.
TEST(HntSwapTransform, KeptTransformServesTwoProducts) {
    // The stages are called one by one here instead of through mul_file_c64: three forward
    // transforms, then two combined pointwise and inverse steps.
    std::mt19937_64 rng(31);
    const km_u64 bits = 2'000'000;
    hnt_test::OwnTables own(bits);
    // The two operands of 15,625 words give 31,250 words, or 2,000,000 bits, which fill the size
    // asked for completely.
    const kmf_HNT_tp tp(bits, 1 << 24, 1 << 10, 2, &own.tables);
    const km_u64 words = bits / 128;
    // The third operand has 7,812 words, so the transform of a is paired with partners of
    // different lengths.
    const std::vector<km_u64> a = random_words(rng, words, false), b = random_words(rng, words, false),
                              d = random_words(rng, words / 2, false);
    MemoryFile A(8 * words), B(8 * words), D(8 * d.size());
    std::memcpy(A.data.data(), a.data(), 8 * words);
    std::memcpy(B.data.data(), b.data(), 8 * words);
    std::memcpy(D.data.data(), d.data(), 8 * d.size());
    // Just what the object asks for, with nothing to spare, unlike the larger buffer of the test
    // above.
    const km_u64 bytes = tp.buffer_bytes;
    hnt_test::Aligned buffer(bytes);
    MemoryFile Ta(tp.transform_bytes), Tb(tp.transform_bytes), Td(tp.transform_bytes);
    tp.forward_c64({&Ta, 0}, {&A, 0}, words, buffer.get(), bytes, nullptr);
    tp.forward_c64({&Tb, 0}, {&B, 0}, words, buffer.get(), bytes, nullptr);
    tp.forward_c64({&Td, 0}, {&D, 0}, d.size(), buffer.get(), bytes, nullptr);
    for (const auto& [other, operand] : {std::pair<MemoryFile*, const std::vector<km_u64>*>{&Tb, &b}, {&Td, &d}}) {
        MemoryFile copy(tp.transform_bytes);
        // mul_inverse_c64 works in place on its first transform, so each round gets a fresh copy
        // and Ta stays as the forward pass left it.
        copy.data = Ta.data;
        MemoryFile C(8 * (words + operand->size()));
        tp.mul_inverse_c64({&copy, 0}, {other, 0}, false, {&C, 0}, 0, words + operand->size(), buffer.get(), bytes,
                           nullptr);
        std::vector<km_u64> got(words + operand->size());
        std::memcpy(got.data(), C.data.data(), 8 * got.size());
        // The window starts at 0, so full equality is required: 31,250 words with b and 23,437
        // with d.
        EXPECT_EQ(got, gmp_product(a, *operand));
    }
}

// Two entry points are tried, the pointwise square and the forward transform, each told that it
// has one byte less than 4,096.
TEST(HntSwapTransform, BufferBelowTheNeedThrowsBeforeAnyTransfer) {
    const km_u64 bits = 400'000;
    hnt_test::OwnTables own(bits);
    const kmf_HNT_tp tp(bits, 1 << 24, 1 << 20, 2, &own.tables);
    MemoryFile T(tp.transform_bytes), A(8);
    // A snapshot of the untouched filler, compared at the end; a write to T before either throw
    // would show up there.
    const std::vector<unsigned char> before = T.data;
    hnt_test::Aligned buffer(4096);
    try {
        tp.pointwise_sqr({&T, 0}, {&T, 0}, buffer.get(), 4096 - 1, nullptr);
        // Reached when the call returns normally; without it a missing check would let the test
        // pass.
        FAIL() << "no exception";
    } catch (const km_exception& e) {
        EXPECT_EQ(e.code, 1 << 28);
    }
    try {
        tp.forward_c64({&T, 0}, {&A, 0}, 1, buffer.get(), 4096 - 1, nullptr);
        FAIL() << "no exception";
    } catch (const km_exception& e) {
        EXPECT_EQ(e.code, 1 << 28);
    }
    EXPECT_EQ(T.data, before);
}

// The carry ripple through a swap file's byte runs: a carry through a long
// run of all-ones words stops at the first word that takes it.
TEST(HntSwapTransform, CarryRipplesThroughASwapFile) {
    // The value starts 16 bytes into the file, so positions counted from the value and from the
    // file differ.
    const km_u64 words = 3000;
    MemoryFile file(8 * words + 16);
    std::vector<km_u64> value(words, ~km_u64{0});
    // Words 0 to 2,499 are all ones, and this one can take a carry without passing it on.
    value[2500] = 41;
    std::memcpy(file.data.data() + 16, value.data(), 8 * words);
    km_SFP_file_runs runs(&file);
    const km_u64 x[2] = {1, 0};
    // The run of 2,500 words is 25 times longer than this scratch, so it cannot be held there at
    // once.
    std::vector<km_u64> scratch(100);
    // Adding 1 turns word 0 into zero with a carry, the same happens up to word 2,499, and word
    // 2,500 goes from 41 to 42. Nothing is carried out of the top, hence the result 0.
    EXPECT_EQ(km_SFP_add_carry_c64(runs, 16, words, x, 2, scratch.data(), scratch.size(), 0), 0u);
    std::vector<km_u64> got(words);
    std::memcpy(got.data(), file.data.data() + 16, 8 * words);
    EXPECT_TRUE(std::all_of(got.begin(), got.begin() + 2500, [](km_u64 w) { return w == 0; }));
    EXPECT_EQ(got[2500], 42u);
    // The word above the stopping point is all ones, so a carry that went one word too far would
    // turn it into zero.
    EXPECT_EQ(got[2501], ~km_u64{0});
}

// The window transfers against a byte model: partial first and last blocks,
// blocks wholly outside, a window inside one block.
TEST(HntSwapTransform, WindowTransfersMatchAByteModel) {
    // Block i covers the bytes from pos + i * stride up to that plus block; lo and hi bound the
    // window in the same coordinates, with hi excluded.
    struct Case {
        const char* name;
        km_u64 pos, stride, block, count, lo, hi;
    };
    const Case cases[] = {
        {"all inside", 8, 40, 24, 5, 0, 1000},
        {"cut first and last", 8, 40, 24, 5, 20, 150},
        {"inside one block", 8, 40, 24, 5, 90, 95},
        {"all outside", 8, 40, 24, 5, 500, 600},
        {"contiguous blocks", 0, 16, 16, 6, 17, 90},
    };
    for (const Case& c : cases) {
        MemoryFile file(2000);
        // Multiplying by 7 gives neighbouring bytes different values, so a block shifted by a few
        // bytes is noticed.
        for (km_u64 i = 0; i < file.data.size(); ++i) file.data[i] = static_cast<unsigned char>(i * 7);
        const std::vector<unsigned char> original = file.data;
        std::vector<unsigned char> got(c.block * c.count);
        const km_u64 base = 100;
        // Reading has an upper limit but no lower one. In \"cut first and last\" block 3 covers
        // 128 to 151 and hi is 150, so its last two bytes come back as zero, and block 4 at 168 is
        // zero throughout.
        km_MULv3::read_window(&file, base, c.pos, c.hi, c.stride, c.block, c.count, got.data());
        for (km_u64 i = 0; i < c.count; ++i) {
            for (km_u64 b = 0; b < c.block; ++b) {
                const km_u64 at = c.pos + i * c.stride + b;
                const unsigned char want = at < c.hi ? original[base + at] : 0;
                // ASSERT ends the test at the first wrong byte instead of reporting a long run of
                // them.
                ASSERT_EQ(got[i * c.block + b], want) << c.name << " read block " << i << " byte " << b;
            }
        }
        std::vector<unsigned char> source(c.block * c.count);
        for (km_u64 i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(200 + i);
        // Writing shifts positions so that lo lands at base. With lo = 20, bytes 12 to 23 of block
        // 0, which starts at 8, go to file offsets 100 to 111.
        km_MULv3::write_window(&file, base, c.pos, c.lo, c.hi, c.stride, c.block, c.count, source.data());
        // The model starts from the bytes before both calls, so comparing the whole file also
        // catches stray writes in the gaps, outside the window, or during the read.
        std::vector<unsigned char> model = original;
        for (km_u64 i = 0; i < c.count; ++i) {
            for (km_u64 b = 0; b < c.block; ++b) {
                const km_u64 at = c.pos + i * c.stride + b;
                // For \"all outside\" the last block ends at 192, below lo = 500, so this never
                // holds and the file must stay unchanged.
                if (at >= c.lo && at < c.hi) model[base + at - c.lo] = source[i * c.block + b];
            }
        }
        EXPECT_EQ(file.data, model) << c.name;
    }
}

}  // namespace
