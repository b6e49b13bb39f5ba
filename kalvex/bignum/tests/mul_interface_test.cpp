/*
 * Tests what the multiplication interface classes do by default, using small subclasses that stand
 * in for real algorithms. The subclasses write their calls to a log or keep the last arguments,
 * and the tests then compare call order, memory offsets, word counts and windows with literal
 * text. CopyParameters also yields true products through GMP, so numeric results are checked along
 * the same path. The log belongs to the test and the subclasses just point to it, so it must
 * outlive them and is cleared before positions in it are counted afresh.
 */
#include "kalvex/bignum/mul_interface.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

using km_MULv3::abstract_btp;
using km_MULv3::FileRegion;

// Logging the distance in bytes from a base instead of the address keeps the expected strings the
// same on each run.
std::string offset_text(const void* base, const void* at) {
    return std::to_string(static_cast<const unsigned char*>(at) - static_cast<const unsigned char*>(base));
}

// The product of two 32-bit word arrays by GMP.
std::vector<km_u32> gmp_product(const km_u32* a, km_pL an, const km_u32* b, km_pL bn) {
    auto limbs = [](const km_u32* words, km_pL n) {
        // An odd count is rounded up to a whole limb and one more zero limb is added: 5 words give
        // 4 limbs. The zero fill matters because the copy covers just the n words.
        std::vector<mp_limb_t> out((n + 1) / 2 + 1, 0);
        // Copying bytes works because a 64-bit limb on a little-endian machine holds two 32-bit
        // words, the lower one first.
        std::memcpy(out.data(), words, n * sizeof(km_u32));
        return out;
    };
    std::vector<mp_limb_t> x = limbs(a, an);
    std::vector<mp_limb_t> y = limbs(b, bn);
    std::vector<mp_limb_t> p(x.size() + y.size());
    mpn_mul(p.data(), x.data(), static_cast<mp_size_t>(x.size()), y.data(), static_cast<mp_size_t>(y.size()));
    // The padding limbs make p longer than the true product. Its value fits an + bn words, so what
    // is cut off is zero: 12 by 5 words gives 11 limbs, or 22 words, of which 17 are kept.
    std::vector<km_u32> out(an + bn);
    std::memcpy(out.data(), p.data(), out.size() * sizeof(km_u32));
    return out;
}

// A parameter class whose c32 transform is a copy (a length word, then the
// words) and whose inverse multiplies through GMP. It fills only the pure
// slots and records every slot call with its memory offsets from a base, so
// the defaults of the interface can be checked both for what they compute
// and for how they lay out the working memory.
class CopyParameters final : public abstract_btp {
public:
    // The size given to the base class covers the length word and one 32-bit word per 32 bits of
    // product, rounded up to a multiple of 16. For 768 bits that is 8 + 96 + 8 = 112 bytes.
    CopyParameters(km_u64 bits, const void* base, std::vector<std::string>& log)
        : abstract_btp(nullptr, bits, (8 + 4 * (bits / 32) + 8 + 15) & ~km_u64{15}, 64), base_(base), log_(&log) {}

    void forward_c32(void* T, const km_u32* A, km_pL AL, void* S) const override {
        log_->push_back("forward T+" + offset_text(base_, T) + " AL=" + std::to_string(AL) + " S+" +
                        offset_text(base_, S));
        // The length goes in front of the words because the inverse receives no operand length and
        // has to read it back from here. T must be aligned for a 64-bit word.
        auto* header = static_cast<km_u64*>(T);
        header[0] = AL;
        std::memcpy(header + 1, A, AL * sizeof(km_u32));
    }
    void inverse_sqr_c32(void* T, km_u32* C, km_pL start, km_pL end, void* S) const override {
        log_->push_back("inverse_sqr T+" + offset_text(base_, T) + " window " + std::to_string(start) + "," +
                        std::to_string(end) + " S+" + offset_text(base_, S));
        // A square is the product of one transform with itself, so T is passed twice and only
        // read.
        write_window(T, T, C, start, end);
    }
    void inverse_mul_c32(void* T1, void* T2, km_u32* C, km_pL start, km_pL end, void* S) const override {
        log_->push_back("inverse_mul T1+" + offset_text(base_, T1) + " T2+" + offset_text(base_, T2) + " window " +
                        std::to_string(start) + "," + std::to_string(end) + " S+" + offset_text(base_, S));
        write_window(T1, T2, C, start, end);
    }
    bool same_parameters(const abstract_btp& other) const override { return bits == other.bits; }

private:
    // Forms the full product and copies out the window, so a window is exact here wherever it
    // starts. The first transform must hold the longer operand, as gmp_product requires.
    static void write_window(const void* T1, const void* T2, km_u32* C, km_pL start, km_pL end) {
        const auto* a = static_cast<const km_u64*>(T1);
        const auto* b = static_cast<const km_u64*>(T2);
        const std::vector<km_u32> product =
            gmp_product(reinterpret_cast<const km_u32*>(a + 1), a[0], reinterpret_cast<const km_u32*>(b + 1), b[0]);
        std::memcpy(C, product.data() + start, (end - start) * sizeof(km_u32));
    }

    const void* base_;
    // A pointer, so the const slots can still append to the log it refers to.
    std::vector<std::string>* log_;
};

// Holds the operands, the working memory and the log shared by the interface tests. gtest builds a
// new fixture for each test, so the log starts empty.
class InterfaceDefaults : public ::testing::Test {
protected:
    static constexpr km_pL n = 6;  // 64-bit words of each operand

    void SetUp() override {
        std::mt19937_64 rng(11);
        for (km_u64& w : a) w = rng();
        for (km_u64& w : b) w = rng();
    }

    // Views the same memory as 2n words of 32 bits. On a little-endian machine the lower half of a
    // 64-bit word comes first, so the value of the number is unchanged.
    const km_u32* a32() const { return reinterpret_cast<const km_u32*>(a); }
    const km_u32* b32() const { return reinterpret_cast<const km_u32*>(b); }

    km_u64 a[n];
    km_u64 b[n];
    // The logged offsets count from the start of this buffer, which is why the tests pass work
    // itself as the memory argument. CopyParameters stores 64-bit lengths in it, hence the
    // alignment.
    alignas(16) unsigned char work[1024];
    std::vector<std::string> log;
    // Declared after log, so log is built before params and destroyed after it. The bit count is
    // that of a full product, 64 * 12 = 768.
    CopyParameters params{64 * 2 * n, work, log};
};

TEST_F(InterfaceDefaults, SixtyFourBitSquareIsTheThirtyTwoBitSquareOfTheSameMemory) {
    km_u64 c64[2 * n];
    km_u32 c32[4 * n];
    params.sqr_c64(c64, a, n, work);
    params.sqr_c32(c32, a32(), 2 * n, work);
    // Both results take 96 bytes, as 12 words of 64 bits or 24 of 32 bits, so a byte comparison
    // covers them completely.
    EXPECT_EQ(std::memcmp(c64, c32, sizeof c64), 0);
    const std::vector<km_u32> expected = gmp_product(a32(), 2 * n, a32(), 2 * n);
    EXPECT_EQ(std::memcmp(c32, expected.data(), sizeof c32), 0);
}

TEST_F(InterfaceDefaults, SquareKeepsItsScratchBehindOneTransform) {
    km_u64 c[2 * n];
    params.sqr_c64(c, a, n, work);
    const std::string tb = std::to_string(params.transform_bytes);
    // Six 64-bit words reach the transform as 12 of 32 bits, and the full square is the window 0
    // to 24. The scratch starts right behind the single transform.
    const std::vector<std::string> expected = {
        "forward T+0 AL=12 S+" + tb,
        "inverse_sqr T+0 window 0,24 S+" + tb,
    };
    EXPECT_EQ(log, expected);
}

TEST_F(InterfaceDefaults, ProductKeepsTwoTransformsThenScratch) {
    km_u64 c[2 * n];
    // Unequal lengths show that the two operand counts are doubled separately: 6 and 5 words
    // become 12 and 10, and the window ends at 22.
    params.mul_c64(c, a, n, b, n - 1, work);
    const std::string tb = std::to_string(params.transform_bytes);
    const std::string s = std::to_string(2 * params.transform_bytes);
    // The second transform starts one transform size after the first, and both forward calls and
    // the inverse share the scratch behind the pair.
    const std::vector<std::string> expected = {
        "forward T+0 AL=12 S+" + s,
        "forward T+" + tb + " AL=10 S+" + s,
        "inverse_mul T1+0 T2+" + tb + " window 0,22 S+" + s,
    };
    EXPECT_EQ(log, expected);
    const std::vector<km_u32> product = gmp_product(a32(), 2 * n, b32(), 2 * (n - 1));
    EXPECT_EQ(std::memcmp(c, product.data(), (2 * n - 1) * sizeof(km_u64)), 0);
}

TEST_F(InterfaceDefaults, WindowsPassThroughDoubledForSixtyFourBitWords) {
    km_u64 c[4];
    params.mul_c64_range(c, 5, 9, a, n, b, n, work);
    // Fatal, because log[2] is read next: two forward calls come first and the inverse is the
    // third entry.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[2].find("window 10,18"), std::string::npos) << log[2];
    const std::vector<km_u32> product = gmp_product(a32(), 2 * n, b32(), 2 * n);
    // 64-bit word 5 begins at 32-bit word 10, so the four words of c match product words 10 to 17.
    EXPECT_EQ(std::memcmp(c, product.data() + 10, sizeof c), 0);

    log.clear();
    km_u64 s[3];
    params.sqr_c64_range(s, 2, 5, a, n, work);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[1].find("window 4,10"), std::string::npos) << log[1];
    const std::vector<km_u32> square = gmp_product(a32(), 2 * n, a32(), 2 * n);
    EXPECT_EQ(std::memcmp(s, square.data() + 4, sizeof s), 0);

    log.clear();
    km_u32 w[5];
    // A 32-bit window is passed on undoubled and may start and end inside a 64-bit word, as 7 to
    // 12 shows.
    params.mul_c32_range(w, 7, 12, a32(), 2 * n, b32(), 2 * n, work);
    EXPECT_NE(log[2].find("window 7,12"), std::string::npos) << log[2];
    EXPECT_EQ(std::memcmp(w, product.data() + 7, sizeof w), 0);
}

// An algorithm object that builds CopyParameters and records the product
// length it was asked for: the defaults of slots 4 to 7 must ask for the
// length of the result and pick the slots of their word size.
template <typename T>
class RecordingAlgorithm final : public km_MULv3::algorithm_p<T> {
public:
    RecordingAlgorithm(const void* base, std::vector<std::string>& log)
        : km_MULv3::algorithm_p<T>(1000, "REC"), base_(base), log_(&log) {}

    km_u64 get_table_size(km_u64) const override { return 0; }
    void* build_table(km_MULv3::TwiddleTables*, km_u64, void* memory) const override { return memory; }
    km_u64 get_memory(km_pL, km_u64) const override { return 0; }
    // The request is logged before storage is looked at, so a call with null storage leaves an
    // entry too. Otherwise the object is built in the caller's memory without any allocation, and
    // that memory must be large enough and aligned for a CopyParameters.
    abstract_btp* make_parameters(const km_MULv3::TwiddleTables*, void* storage, km_pL L,
                                  km_u64 threads) const override {
        log_->push_back("parameters L=" + std::to_string(L) + " threads=" + std::to_string(threads));
        if (storage == nullptr) {
            return nullptr;
        }
        // L counts words of type T, so it is scaled by their width: 9 words of 64 bits give 576
        // bits.
        return new (storage) CopyParameters(L * km_MULv3::word_bits<T>, base_, *log_);
    }

private:
    const void* base_;
    std::vector<std::string>* log_;
};

TEST_F(InterfaceDefaults, AlgorithmSlotsBuildParametersForTheResultLength) {
    RecordingAlgorithm<unsigned long> c64(work, log);
    km_u64 c[2 * n];
    c64.mul(nullptr, c, a, n, b, 3, work, 5);
    // The parameters must exist before a transform can run, so their entry is the first in the
    // log. L is 6 + 3 = 9, and the last argument of mul arrives as the thread count.
    EXPECT_EQ(log.front(), "parameters L=9 threads=5");
    const std::vector<km_u32> product = gmp_product(a32(), 2 * n, b32(), 6);
    EXPECT_EQ(std::memcmp(c, product.data(), 9 * sizeof(km_u64)), 0);

    log.clear();
    c64.sqr_range(nullptr, c, 3, 7, a, n, work, 2);
    // The parameters are asked for the whole square of 12 words although the window has just 4,
    // since the transform works on complete operands.
    EXPECT_EQ(log.front(), "parameters L=12 threads=2");
    EXPECT_NE(log.back().find("window 6,14"), std::string::npos) << log.back();

    log.clear();
    RecordingAlgorithm<unsigned int> c32(work, log);
    km_u32 d[4 * n];
    c32.sqr(nullptr, d, a32(), 2 * n, work, 1);
    // With 32-bit words the length is 12 + 12 = 24 and the window stays undoubled, which shows
    // that the slots follow the word type of the algorithm.
    EXPECT_EQ(log.front(), "parameters L=24 threads=1");
    EXPECT_NE(log.back().find("window 0,24"), std::string::npos) << log.back();
    const std::vector<km_u32> square = gmp_product(a32(), 2 * n, a32(), 2 * n);
    EXPECT_EQ(std::memcmp(d, square.data(), sizeof d), 0);

    log.clear();
    c32.mul_range(nullptr, d, 1, 4, a32(), 2 * n, b32(), 5, work, 1);
    // 12 + 5 = 17: the length is the plain sum of the operand lengths, odd values included, and
    // does not depend on the window 1 to 4.
    EXPECT_EQ(log.front(), "parameters L=17 threads=1");
    EXPECT_NE(log.back().find("window 1,4"), std::string::npos) << log.back();
}

TEST(AlgorithmNames, MissingNamesFallBackInOrder) {
    struct Names final : km_MULv3::algorithm_base {
        using algorithm_base::algorithm_base;
    };
    const Names only_name(10, "BKT");
    EXPECT_STREQ(only_name.long_name, "BKT");
    EXPECT_STREQ(only_name.display_name, "BKT");
    EXPECT_STREQ(only_name.display_long_name, "BKT");
    // A long name without display names tells the fallbacks apart: the display name takes the
    // short name, and the long display name takes the long one.
    const Names with_long(10, "FFT", "Floating-Point FFT");
    EXPECT_STREQ(with_long.display_name, "FFT");
    EXPECT_STREQ(with_long.display_long_name, "Floating-Point FFT");
    const Names all(10, "a", "b", "c", "d");
    EXPECT_EQ(all.limit, 10u);
    EXPECT_STREQ(all.display_name, "c");
    EXPECT_STREQ(all.display_long_name, "d");
}

// The 64-bit fused slots are the 32-bit ones with doubled counts.
class RecordingFused final : public km_MULv3::abstract_ntp {
public:
    RecordingFused() : abstract_ntp(nullptr, 0, 0, 0) {}
    void forward_c32(void*, const km_u32*, km_pL, void*) const override {}
    void inverse_sqr_c32(void*, km_u32*, km_pL, km_pL, void*) const override {}
    void inverse_mul_c32(void*, void*, km_u32*, km_pL, km_pL, void*) const override {}
    bool same_parameters(const abstract_btp&) const override { return true; }
    // The two fused slots return different values, 3 and 4, so the test sees both which slot was
    // reached and that its result is handed back.
    km_u32 sqr_c32_fused(km_u32* X, km_pL N, void*) const override {
        last_x = X;
        last_n = N;
        return 3;
    }
    km_u32 mul_c32_fused(km_u32* X, const km_u32* Y, km_pL N, void*) const override {
        last_x = X;
        last_y = Y;
        last_n = N;
        return 4;
    }
    // Mutable because the slots that record into these fields are const.
    mutable const void* last_x = nullptr;
    mutable const void* last_y = nullptr;
    mutable km_pL last_n = 0;
};

TEST(FusedDefaults, SixtyFourBitFormsDoubleTheCount) {
    RecordingFused fused;
    // The contents stay unset on purpose of the check: the recorder keeps the address and count
    // and does not read the words.
    km_u64 x[4];
    km_u64 y[4];
    EXPECT_EQ(fused.sqr_c64_fused(x, 4, nullptr), 3u);
    EXPECT_EQ(fused.last_x, x);
    EXPECT_EQ(fused.last_n, 8u);
    EXPECT_EQ(fused.mul_c64_fused(x, y, 3, nullptr), 4u);
    EXPECT_EQ(fused.last_y, y);
    EXPECT_EQ(fused.last_n, 6u);
}

// The swap-mode defaults that need no swap file: their order and the doubled
// counts of the c64 forms.
class RecordingTransforms final : public km_MULv3::abstract_ftp {
public:
    explicit RecordingTransforms(std::vector<std::string>& log) : abstract_ftp(nullptr, 4096, 1024), log_(&log) {}

    // The slots with empty bodies leave no trace in the log. Just forward_c32, pointwise_sqr and
    // inverse_c32 write entries.
    void sqr_file_c32(km_SFP_sfd&, FileRegion, km_pL, km_pL, FileRegion, km_pL, void*, km_u64,
                      kmb_StatusLine*) const override {}
    void mul_file_c32(km_SFP_sfd&, FileRegion, km_pL, km_pL, FileRegion, km_pL, FileRegion, km_pL, void*, km_u64,
                      kmb_StatusLine*) const override {}
    void sqr_file_c64(km_SFP_sfd&, FileRegion, km_pL, km_pL, FileRegion, km_pL, void*, km_u64,
                      kmb_StatusLine*) const override {}
    void mul_file_c64(km_SFP_sfd&, FileRegion, km_pL, km_pL, FileRegion, km_pL, FileRegion, km_pL, void*, km_u64,
                      kmb_StatusLine*) const override {}
    void forward_c32(FileRegion T, FileRegion, km_pL AL, void*, km_u64, kmb_StatusLine*) const override {
        log_->push_back("forward " + std::to_string(T.offset) + " AL=" + std::to_string(AL));
    }
    void mul_inverse_c32(FileRegion, FileRegion, bool, FileRegion, km_pL, km_pL, void*, km_u64,
                         kmb_StatusLine*) const override {}
    void mul_inverse_c64(FileRegion, FileRegion, bool, FileRegion, km_pL, km_pL, void*, km_u64,
                         kmb_StatusLine*) const override {}
    void pointwise_sqr(FileRegion D, FileRegion S, void*, km_u64 bytes, kmb_StatusLine*) const override {
        log_->push_back("pointwise_sqr " + std::to_string(D.offset) + "<-" + std::to_string(S.offset) + " bytes=" +
                        std::to_string(bytes));
    }
    void pointwise_mul(FileRegion, FileRegion, void*, km_u64, kmb_StatusLine*) const override {}
    void inverse_c32(FileRegion T, FileRegion C, km_pL start, km_pL end, void*, km_u64,
                     kmb_StatusLine*) const override {
        log_->push_back("inverse " + std::to_string(T.offset) + "->" + std::to_string(C.offset) + " window " +
                        std::to_string(start) + "," + std::to_string(end));
    }
    bool same_parameters(const abstract_ftp&) const override { return true; }

private:
    std::vector<std::string>* log_;
};

TEST(SwapModeDefaults, SquareInverseAndSixtyFourBitForms) {
    std::vector<std::string> log;
    RecordingTransforms transforms(log);
    unsigned char buffer[16];
    // The regions carry a null file, which is enough here because the recorder looks at their
    // offsets alone.
    transforms.forward_c64({nullptr, 64}, {nullptr, 0}, 5, buffer, sizeof buffer, nullptr);
    // The square of the region at 128 is written to the one at 64, and the inverse then reads from
    // 64 and delivers to 256. That order matters, as the inverse needs the squared values. The
    // 64-bit window 3 to 9 becomes 6 to 18.
    transforms.sqr_inverse_c64({nullptr, 64}, {nullptr, 128}, {nullptr, 256}, 3, 9, buffer, sizeof buffer, nullptr);
    // Source and destination are the same region here, so the squaring is requested in place, and
    // the 32-bit window passes unchanged.
    transforms.sqr_inverse_c32({nullptr, 64}, {nullptr, 64}, {nullptr, 8}, 1, 2, buffer, sizeof buffer, nullptr);
    const std::vector<std::string> expected = {
        "forward 64 AL=10",
        "pointwise_sqr 64<-128 bytes=16",
        "inverse 64->256 window 6,18",
        "pointwise_sqr 64<-64 bytes=16",
        "inverse 64->8 window 1,2",
    };
    EXPECT_EQ(log, expected);
}

}  // namespace
