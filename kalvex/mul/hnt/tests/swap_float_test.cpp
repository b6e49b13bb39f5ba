// Swap numbers on real striped files: squares and products through the
// hybrid NTT's swap-mode transforms against GMP on each layout, reads and
// bounds moves, transforms kept for a second product, and ownership.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/swap_float.h"
#include "kalvex/mul/hnt/forward_shape.h"
#include "kalvex/mul/hnt/swap_transform.h"
#include "kalvex/testing/fault_io.h"
#include "kalvex/testing/swap_support.h"

namespace {

using swap_test::Medium;
using swap_test::Swap;

// Operands of 132,000 words: with a 1 MiB buffer and 1 MiB of I/O the
// transform of the product splits its outer levels into several groups.
constexpr km_u64 product_words = 132'000;
// One operand of 132,000 words takes 1,056,000 bytes, so not even a single operand fits in this
// buffer at once.
constexpr km_u64 product_buffer = 1'000'000;
constexpr km_u64 product_io = 1 << 20;

// One run of the layout test. The flag ones replaces random operands by all-ones words, which make
// long carries; square picks set_sqr over set_mul and with it the expected sign and exponent
// below.
struct Layout {
    const char* name;
    std::vector<kalvex_test::GroupShape> shape;
    Medium medium;
    bool ones;
    bool square;
};

// Each layout gets fresh striped files and one product, which is compared with GMP as an exact
// signed integer, with the exponent checked on its own.
TEST(SwapProducts, SquaresAndProductsEqualGmpOnEachLayout) {
    const Layout layouts[] = {
        {"RAID 0 over three, random product, disk", {{km_R03_raid0, 3}}, Medium::disk, false, false},
        {"RAID 0 over three, all-ones square, tmpfs", {{km_R03_raid0, 3}}, Medium::tmpfs, true, true},
        {"RAID 3 over three, all-ones product, tmpfs", {{km_R03_raid3, 3}}, Medium::tmpfs, true, false},
        {"hybrid, random square, tmpfs", {{km_R03_raid0, 2}, {km_R03_raid3, 3}}, Medium::tmpfs, false, true},
    };
    std::mt19937_64 rng(105);
    // The tables are sized in bits of the product: two operands of 132,000 words of 64 bits give
    // 128 * 132,000 = 16,896,000 bits.
    const swap_test::Tables tables(128 * product_words);
    for (const Layout& layout : layouts) {
        Swap swap(layout.shape, layout.medium, product_buffer, &tables.tables);
        // This must equal the I/O size handed to make_ftp_c64 below; otherwise the group check
        // would describe a different transform from the one the product runs.
        swap.descriptor->io_size = product_io;
        // The transform object these products get has at least two groups of
        // outer levels over the files.
        km_MULv3::TransformHolder holder;
        km_MULv3::make_ftp_c64(holder, 2 * product_words, product_buffer, product_io, 2, &tables.tables);
        const auto& tp = static_cast<const kmf_HNT_tp&>(*holder.params);
        const unsigned k = static_cast<unsigned>(tp.inner_levels);
        // The first group starts at the full depth, tp.shift, and takes this many levels off it.
        const unsigned first = km_HNT::group_levels(static_cast<unsigned>(tp.shift), k,
                                                    static_cast<unsigned>(tp.pass_levels));
        // Levels above k that remain after the first group need a second one. If a change to the
        // level split made this fail, the products below could still be right but would no longer
        // cover the hand-over between groups.
        EXPECT_GT(static_cast<unsigned>(tp.shift) - first, k)
            << layout.name << ": k " << k << " s " << tp.shift << " buffer " << tp.buffer_bytes;

        // The second operand is three words shorter, so the product path sees unequal lengths. In
        // an all-ones layout these initial values stay as they are.
        std::vector<km_u64> a(product_words, ~km_u64{0}), b(product_words - 3, ~km_u64{0});
        if (!layout.ones) {
            a = swap_test::random_words(rng, a.size());
            b = swap_test::random_words(rng, b.size());
        }
        // Sign 1 is positive and sign 0 negative. The exponent counts whole words, so x stands for
        // its integer times 2^(64 * -5).
        const kof_cdi_GFP x = swap_test::from_words(swap, a, -5, 1);
        const kof_cdi_GFP y = swap_test::from_words(swap, b, 7, 0);
        const kof_cdi_GFP z = layout.square ? kof_cdi_GFP::set_sqr(x, swap.context, L"kxr_z.sf", 0)
                                            : kof_cdi_GFP::set_mul(x, y, swap.context, L"kxr_z.sf", 0);
        mpz_t xa, yb, want;
        mpz_inits(xa, yb, want, nullptr);
        swap_test::to_mpz(xa, a);
        swap_test::to_mpz(yb, b);
        if (layout.square) {
            mpz_mul(want, xa, xa);
        } else {
            mpz_mul(want, xa, yb);
        }
        // GMP multiplied bare magnitudes, so the sign is added by hand: x is positive and y
        // negative, which makes the product negative, while the square stays positive.
        swap_test::Exact got;
        swap_test::from_swap(got, z);
        if (!layout.square) mpz_neg(want, want);
        EXPECT_EQ(mpz_cmp(got.m, want), 0) << layout.name;
        // Exponents add: -5 + -5 = -10 for the square and -5 + 7 = 2 for the product.
        EXPECT_EQ(z.exp, layout.square ? -10 : 2) << layout.name;
        EXPECT_EQ(z.AL, z.L + kof_cdi_GFP::malloc_extra) << layout.name;
        mpz_clears(xa, yb, want, nullptr);
    }
}

// A read fault on a RAID-3 data path is repaired from parity inside the
// transfer: the square still equals GMP's.
TEST(SwapProducts, ReadFaultOnRaid3LeavesTheProductExact) {
    // The fault must hit a read made by the squaring itself, so the operand is written and renamed
    // first and the rule is added just before set_sqr.
    kalvex_test::FaultIO io;
    Swap swap({{km_R03_raid3, 3}}, Medium::tmpfs, 1 << 20);
    std::mt19937_64 rng(106);
    const std::vector<km_u64> a = swap_test::random_words(rng, 5000);
    kof_cdi_GFP x = swap_test::from_words(swap, a, 0, 1);
    // A known file name lets the rule below pick out this operand's part on one drive by its path.
    x.rename(L"kxr_x.sf", false);
    io.add({kalvex_test::Call::pread, "drive1/kxr_x.sf"});
    // The recovery notice goes to stdout. The capture is closed before the checks, so their own
    // failure messages are not swallowed.
    testing::internal::CaptureStdout();
    const kof_cdi_GFP z = kof_cdi_GFP::set_sqr(x, swap.context, nullptr, 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Without this count the test could pass with no fault injected, and an exact square would
    // then say nothing about the repair.
    EXPECT_EQ(io.fired(0), 1);
    EXPECT_NE(printed.find("An I/O Read Fault has been detected. Recovering from parity."), std::string::npos);
    mpz_t xa, want;
    mpz_inits(xa, want, nullptr);
    swap_test::to_mpz(xa, a);
    mpz_mul(want, xa, xa);
    swap_test::Exact got;
    swap_test::from_swap(got, z);
    EXPECT_EQ(mpz_cmp(got.m, want), 0);
    mpz_clears(xa, want, nullptr);
}

// A kept window: the top p + 2 words of the product, the highest of them
// exact; a zero operand gives zero.
TEST(SwapProducts, TruncatedProductKeepsItsTopWords) {
    // The product has 3,000 + 2,000 = 5,000 words, of which the p = 100 window keeps 102.
    Swap swap(1 << 20);
    std::mt19937_64 rng(7);
    const std::vector<km_u64> a = swap_test::random_words(rng, 3000), b = swap_test::random_words(rng, 2000);
    const kof_cdi_GFP x = swap_test::from_words(swap, a, 0, 1), y = swap_test::from_words(swap, b, 0, 1);
    const km_pL p = 100;
    const kof_cdi_GFP z = kof_cdi_GFP::set_mul(x, y, swap.context, nullptr, p);
    EXPECT_EQ(z.L, p + 2);
    // The kept words start at position 5,000 - 100 - 2 = 4,898, the number of low words cut off.
    EXPECT_EQ(z.exp, 5000 - static_cast<std::int64_t>(p) - 2);
    mpz_t xa, yb, want;
    mpz_inits(xa, yb, want, nullptr);
    swap_test::to_mpz(xa, a);
    swap_test::to_mpz(yb, b);
    mpz_mul(want, xa, yb);
    // Dropping the same 4,898 low words from GMP's product aligns both integers word for word.
    // Both are positive, so the truncating division is a plain shift.
    mpz_tdiv_q_2exp(want, want, 64 * static_cast<mp_bitcnt_t>(z.exp));
    swap_test::Exact got;
    swap_test::from_swap(got, z);
    mpz_sub(want, want, got.m);
    // mpz_sizeinbase ignores the sign, so this bounds the size of the difference below 2^64, that
    // is, to one word.
    EXPECT_LE(mpz_sizeinbase(want, 2), 64u) << "only the lowest word may lack its carry";
    mpz_clears(xa, yb, want, nullptr);
    const kof_cdi_GFP zero = kof_cdi_GFP::make_zero(*swap.context.files, nullptr);
    EXPECT_TRUE(kof_cdi_GFP::set_sqr(zero, swap.context, nullptr, 0).is_zero());
}

// A transform kept for two products gives the same words as plain products;
// without the keep flag the square consumes it.
TEST(SwapProducts, KeptTransformServesTwoProducts) {
    // The steps on tx come in a fixed order: the square that keeps it, the product that borrows
    // it, and last the square that consumes it.
    Swap swap(1 << 20);
    std::mt19937_64 rng(8);
    const std::vector<km_u64> a = swap_test::random_words(rng, 900), b = swap_test::random_words(rng, 700);
    const kof_cdi_GFP x = swap_test::from_words(swap, a, 3, 1), y = swap_test::from_words(swap, b, -2, 0);
    kof_cdi_GFP::Transform::Params params;
    // Both transforms must share one parameter object to be multiplied together. Its 1,800 words
    // fit the longer result, x squared (2 * 900); the product needs 1,600.
    params.setup(swap.context, 1800);
    kof_cdi_GFP::Transform tx = kof_cdi_GFP::Transform::make(x, params, L"kxr_TX.sf", 0);
    kof_cdi_GFP::Transform ty = kof_cdi_GFP::Transform::make(y, params, L"kxr_TY.sf", 0);
    const kof_cdi_GFP square = kof_cdi_GFP::inverse_fsqr_full(tx, nullptr, true);
    // A null file marks a consumed transform. This is an ASSERT because the next product reads tx.
    ASSERT_NE(tx.file, nullptr);
    // The first argument is consumed and the second is left intact, so the order of ty and tx
    // matters here.
    const kof_cdi_GFP product = kof_cdi_GFP::inverse_fmul_full(ty, tx, nullptr);
    EXPECT_EQ(ty.file, nullptr);
    ASSERT_NE(tx.file, nullptr);
    const kof_cdi_GFP square_again = kof_cdi_GFP::inverse_fsqr_full(tx, nullptr, false);
    EXPECT_EQ(tx.file, nullptr);

    const kof_cdi_GFP want_square = kof_cdi_GFP::set_sqr(x, swap.context, nullptr, 0);
    const kof_cdi_GFP want_product = kof_cdi_GFP::set_mul(x, y, swap.context, nullptr, 0);
    for (const auto& [got, want, name] :
         {std::tuple{&square, &want_square, "kept square"}, {&square_again, &want_square, "consuming square"},
          {&product, &want_product, "product"}}) {
        // The exponents are 3 + 3 = 6 for the squares and 3 - 2 = 1 for the product, whose sign is
        // negative.
        EXPECT_EQ(got->exp, want->exp) << name;
        EXPECT_EQ(got->sign, want->sign) << name;
        EXPECT_EQ(swap_test::stored_words(*got), swap_test::stored_words(*want)) << name;
    }
    // A window of the top p + 2 words below the top position.
    kof_cdi_GFP::Transform t2 = kof_cdi_GFP::Transform::make(x, params, nullptr, 0);
    const kof_cdi_GFP top = kof_cdi_GFP::inverse_fsqr_p(t2, nullptr, false, 10);
    // Equal magnitudes show that the shorter result sits at the same top position, so its words
    // can be compared from the top down.
    EXPECT_EQ(top.mag(), want_square.mag());
    const std::vector<km_u64> all = swap_test::stored_words(want_square);
    const std::vector<km_u64> high = swap_test::stored_words(top);
    ASSERT_EQ(high.size(), 12u);
    // The lowest of the 12 words may lack a carry from below the window, so it is skipped and the
    // other 11 are matched with the top 11 of the full square.
    EXPECT_TRUE(std::equal(high.begin() + 1, high.end(), all.end() - 11));
}

// With exponent 4 the three words sit at positions 4, 5 and 6; positions on both sides read as
// zero.
TEST(SwapNumbers, ReadsOutsideTheStoredWordsAreZero) {
    Swap swap(1 << 16);
    const std::vector<km_u64> w = {11, 22, 33};
    const kof_cdi_GFP x = swap_test::from_words(swap, w, 4, 1);
    EXPECT_EQ(x.word_at(3), 0u);
    EXPECT_EQ(x.word_at(4), 11u);
    EXPECT_EQ(x.word_at(6), 33u);
    EXPECT_EQ(x.word_at(7), 0u);
    // The filler 99 shows that the zeros are really written rather than left over.
    std::vector<km_u64> got(7, 99);
    // This covers positions 2 to 8: two below the number, its three words, and two above it.
    x.read_words(got.data(), 2, 7);
    EXPECT_EQ(got, (std::vector<km_u64>{0, 0, 11, 22, 33, 0, 0}));
    // Positions 10 to 12 hold nothing. got[2] still has 11 from the read before, so the OR is zero
    // just when that value was overwritten too.
    x.read_words(got.data(), 10, 3);
    EXPECT_EQ(got[0] | got[1] | got[2], 0u);
}

// Digits of the fraction: position -1 holds the first word's digits, most
// significant first; a range may start and end inside words.
TEST(SwapNumbers, DigitReadsCoverPartialWords) {
    Swap swap(1 << 16);
    // The words lie at positions -2 and -1, lowest first, so the second word supplies digits 0 to
    // 15 and the first word digits 16 to 31.
    const kof_cdi_GFP hex = swap_test::from_words(swap, {0x0123456789ABCDEFu, 0xFEDCBA9876543210u}, -2, 1);
    std::vector<km_u64> words(4);
    std::vector<unsigned char> digits(20, 99);
    // Digits 14 and 15 are the last two of FEDCBA9876543210, namely 1 and 0; digits 16 to 19 are
    // the first four of 0123456789ABCDEF.
    hex.read_hex_digits(14, 6, digits.data(), words.data());
    EXPECT_EQ(std::vector<unsigned char>(digits.begin(), digits.begin() + 6),
              (std::vector<unsigned char>{1, 0, 0, 1, 2, 3}));
    // The byte after the six requested digits must keep its filler, so the partial last word may
    // not spill over.
    EXPECT_EQ(digits[6], 99);
    const kof_cdi_GFP decimal =
        swap_test::from_words(swap, {4'444'444'444'444'444'444u, 1'234'567'890'123'456'789u}, -2, 1);
    // A decimal word holds 19 digits, so this reads exactly the word at position -1.
    decimal.read_digits(0, 19, digits.data(), words.data());
    EXPECT_EQ(std::vector<unsigned char>(digits.begin(), digits.begin() + 19),
              (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Digit 18 is the final 9 of the upper word; digits 19 and 20 come from the lower one.
    decimal.read_digits(18, 3, digits.data(), words.data());
    EXPECT_EQ(std::vector<unsigned char>(digits.begin(), digits.begin() + 3), (std::vector<unsigned char>{9, 4, 4}));
    // Beyond the stored words the digits are zero.
    decimal.read_digits(38, 2, digits.data(), words.data());
    // The two words end at digit 37. The slots held 9 and 4 before, so a read that wrote nothing
    // would fail here.
    EXPECT_EQ(digits[0] + digits[1], 0);
}

TEST(SwapNumbers, TopScansStripZerosAndOnes) {
    Swap swap(1 << 16);
    // 600 zero words above one nonzero word: two blocks are read.
    std::vector<km_u64> words(601, 0);
    words[0] = 5;
    kob_cdi_GFP ram(words.data(), words.size());
    ram.T = ram.B;
    ram.L = words.size();
    kof_cdi_GFP x = kof_cdi_GFP::make_from_ram(*swap.context.files, nullptr, ram);
    x.normalize(swap.context.buffer, swap.context.bytes);
    EXPECT_EQ(x.L, 1u);
    kof_cdi_GFP zero = kof_cdi_GFP::make_from_ram(*swap.context.files, nullptr, ram);
    // A nonzero exponent is set so that the reset to 0, which normalize does for a number without
    // nonzero words, can be seen.
    zero.exp = 9;
    zero.write_words(words.data() + 1, 0, 1);  // the low word becomes 0
    // The limit of 16 bytes has room for two words, so a scan over 601 words has to go on through
    // many small reads.
    zero.normalize(swap.context.buffer, 16);
    EXPECT_EQ(zero.L, 0u);
    EXPECT_EQ(zero.exp, 0);
    kof_cdi_GFP ones = swap_test::from_words(swap, std::vector<km_u64>(700, ~km_u64{0}), 0, 1);
    ones.strip_top_ones(swap.context.buffer, swap.context.bytes);
    // One word stays even though the whole number is ones; the strip does not go down to nothing.
    EXPECT_EQ(ones.L, 1u);
    kof_cdi_GFP cut = swap_test::from_words(swap, {1, 0, 0, 7, 8}, 10, 1);
    // The words 1, 0, 0, 7, 8 sit at positions 10 to 14. The named position goes too: cutting at
    // 14 drops the 8 and leaves four words.
    cut.truncate_above(14, swap.context.buffer, swap.context.bytes);
    EXPECT_EQ(cut.L, 4u);
    // Position 10 is the lowest word, so nothing is left and the number becomes zero.
    cut.truncate_above(10, swap.context.buffer, swap.context.bytes);
    EXPECT_TRUE(cut.is_zero());
}

// Assigning over a view leaves the viewed file to its owner; assigning over
// an owner discards its file.
TEST(SwapNumbers, AssignmentDiscardsOnlyOwnedFiles) {
    Swap swap(1 << 16, Medium::disk);
    kof_cdi_GFP owner = swap_test::from_words(swap, {1, 2, 3}, 0, 1);
    // The name lets the last loop find this number's files among those in the folders.
    owner.rename(L"kxr_owner.sf", false);
    kof_cdi_GFP view = owner.share();
    // From here on view no longer refers to the owner's file but holds a file of its own.
    view = swap_test::from_words(swap, {4}, 0, 1);
    EXPECT_EQ(swap_test::stored_words(owner), (std::vector<km_u64>{1, 2, 3}));
    // The count is taken while view owns the file of {4}. The next assignment adds a file for {5}
    // and must remove the old one, so the count stays equal; a leak would raise it.
    const auto files_before = swap.folders.files().size();
    view = swap_test::from_words(swap, {5}, 0, 1);
    EXPECT_EQ(swap.folders.files().size(), files_before);
    owner.clear();
    for (const auto& path : swap.folders.files()) {
        EXPECT_EQ(path.filename().string().find("kxr_owner"), std::string::npos) << path;
    }
}

}  // namespace
