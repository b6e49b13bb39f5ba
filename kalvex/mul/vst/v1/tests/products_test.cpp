// Products of the version-1 Vector Transform through its algorithm object,
// against GMP: the largest product of every parameter row up to 2^27 bits
// (all eight kernel contexts), all-ones and random operands, whole products
// and windows, one to three threads and threads that cannot be created; and
// the flow's stops and redundancy check.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/vst/algorithm.h"
#include "kalvex/mul/vst/v1/tests/test_support.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/testing/child_process.h"

namespace {

using Words = std::vector<km_u64>;
using v1_test::gmp_product;
using v1_test::tables;

// Multiplies and squares through the algorithm objects and compares the words with GMP, then calls
// the plan's forward and inverse steps directly to test how they stop. The product tests size one
// work area with get_memory for the length and thread count and pass it along with the shared
// tables. The flow tests lay out that memory themselves, transforms first and scratch behind them.
// Cases that end the process run in a child, so that the test can read the exit status and text.
constexpr km_u64 largest_tested_bits = km_u64{1} << 27;

// Built on first use and shared by the tests. The first argument is the limit of the last
// parameter row, in bits.
const km_VST::algorithm<unsigned long>& vst64() {
    static const km_VST::algorithm<unsigned long> object(633'318'697'598'976u, "VST", "Vector Transform");
    return object;
}

const km_VST::algorithm<unsigned int>& vst32() {
    static const km_VST::algorithm<unsigned int> object(633'318'697'598'976u, "VST", "Vector Transform");
    return object;
}

struct Work {
    // aligned_alloc wants a size that is a multiple of the alignment, so the bytes are rounded up
    // to 64 and one more unit is added: 100 bytes become 192, and a request for none still gives
    // 64.
    explicit Work(km_u64 bytes) : block(std::aligned_alloc(64, (bytes + 63) / 64 * 64 + 64), std::free) {}
    void* get() const { return block.get(); }
    std::unique_ptr<void, void (*)(void*)> block;
};

Words random_words(km_u64 n, std::mt19937_64& random) {
    Words w(n);
    for (auto& x : w) x = random();
    return w;
}

// Returns the full product. When squaring, b gives just its length to the result, so callers pass
// an operand as long as a.
Words vst_product(const Words& a, const Words& b, km_u64 threads, bool square) {
    Words c(a.size() + b.size());
    const km_pL L = c.size();
    // The length here is counted in words of the algorithm object, not in bits.
    Work work(vst64().get_memory(L, threads));
    if (square) {
        vst64().sqr(&tables(), c.data(), a.data(), a.size(), work.get(), threads);
    } else {
        vst64().mul(&tables(), c.data(), a.data(), a.size(), b.data(), b.size(), work.get(), threads);
    }
    return c;
}

std::string row_name(int row) {
    km_VST::ctp_t ctp;
    ctp.load_row(row);
    return "row " + std::to_string(row) + " (" + std::to_string(ctp.prime_count) + "/" +
           std::to_string(ctp.odd_factor) + "/" + std::to_string(ctp.outer_log2) + ")";
}

// Every row's largest product: operands of half its bits each; even rows
// square all-ones operands, odd rows multiply random ones.
TEST(VstProducts, LargestProductOfEveryRowUpTo2To27Bits) {
    std::mt19937_64 random(1);
    bool contexts_seen[8] = {};
    for (int row = 0; row < km_VST::parameter_row_count; ++row) {
        km_VST::ctp_t ctp;
        ctp.load_row(row);
        // The rows ascend in length, so the first one that is too long ends the loop.
        if (static_cast<km_u64>(ctp.max_bits) > largest_tested_bits) break;
        // Half the bits in 64-bit words, so that the two operands together fill the row: row 0
        // gives 9,216 words each and a product of 18,432.
        const km_u64 half = static_cast<km_u64>(ctp.max_bits) / 128;
        const bool square = row % 2 == 0;
        const Words a = square ? Words(half, ~km_u64{0}) : random_words(half, random);
        const Words b = square ? a : random_words(half, random);
        ASSERT_EQ(vst_product(a, b, 2, square), gmp_product(a, b)) << row_name(row);
        // Four primes take slots 0 to 3 and eight primes 4 to 7, ordered by odd factor: 8 primes
        // with factor 5 mark slot 6.
        contexts_seen[(ctp.prime_count == 8 ? 4 : 0) + (ctp.odd_factor - 1) / 2] = true;
    }
    // Guards the coverage itself: if the table or the length limit changes so that a kernel
    // context is no longer reached, this fails although the products are right.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(contexts_seen[i]) << "context " << i;
}

// Rows whose outer levels the power tables cover (one call) and rows that
// split into rows and columns on threads; the words never depend on the
// thread count, nor on threads that cannot be created.
TEST(VstProducts, ThreadCountsAndRefusedThreadsGiveTheSameProduct) {
    std::mt19937_64 random(2);
    for (const km_u64 bits : {km_u64{1'179'648}, km_u64{40'000'000}, km_u64{100'000'000}}) {
        km_VST::ctp_t ctp;
        ctp.select(bits);
        const km_u64 half = bits / 128;
        const Words a = random_words(half, random);
        // Three words shorter than a, so that operands of unequal length are covered.
        const Words b = random_words(half - 3, random);
        const Words expected = gmp_product(a, b);
        const Words square = gmp_product(a, a);
        for (const km_u64 threads : {1, 2, 3}) {
            EXPECT_EQ(vst_product(a, b, threads, false), expected) << bits << " bits, " << threads << " threads";
            EXPECT_EQ(vst_product(a, a, threads, true), square) << bits << " bits, " << threads << " threads";
        }
        const auto create = kmb_THR_create_thread;
        kmb_THR_create_thread = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; };
        testing::internal::CaptureStdout();
        const Words refused = vst_product(a, b, 3, false);
        const std::string shown = testing::internal::GetCapturedStdout();
        kmb_THR_create_thread = create;
        EXPECT_EQ(refused, expected) << bits << " bits, threads refused";
        const km_VST::mtp_t plan(&tables(), bits, 3);
        const int depth_limit = km_VST::kernel_context(v1_test::table(), ctp.prime_count, ctp.odd_factor)->depth_limit;
        // The message is expected just where threads would be started: the plan has more than one,
        // and its outer levels exceed what the power tables cover in one call.
        if (plan.threads > 1 && plan.outer_log2 > depth_limit) {
            EXPECT_NE(shown.find("Unable to create thread."), std::string::npos) << bits;
        }
    }
}

// Windows of products through both word sizes: from word 0 exact; windows
// that start higher are exact from their first window of carries on.
TEST(VstProducts, WindowsOfProductsInBothWordSizes) {
    std::mt19937_64 random(3);
    const km_u64 bits = 30'000'000;
    const Words a = random_words(bits / 128, random);
    const Words b = random_words(bits / 128 - 1000, random);
    const Words full = gmp_product(a, b);
    const km_pL L = full.size();
    Work work(vst64().get_memory(L, 2));
    struct Window {
        const char* name;
        km_pL start, end;
    };
    const Window windows[] = {{"low half", 0, L / 2}, {"high half", L / 2, L}, {"middle", L / 3, 2 * L / 3},
                              {"one word", 12345, 12346}};
    for (const Window& w : windows) {
        Words c(w.end - w.start);
        vst64().mul_range(&tables(), c.data(), w.start, w.end, a.data(), a.size(), b.data(), b.size(), work.get(), 2);
        // A window above word 0 doesn't know the carries from the words below it, so its first 8
        // words are left out of the comparison. In 32-bit words that is 16.
        const km_pL exact_from = w.start == 0 ? 0 : 8;
        for (km_pL i = exact_from; i < c.size(); ++i) ASSERT_EQ(c[i], full[w.start + i]) << w.name << " word " << i;
        // The same window in 32-bit words from the 32-bit object.
        std::vector<km_u32> c32(2 * (w.end - w.start));
        // The 32-bit object counts lengths in its own words, so the same product is 2 * L long and
        // the window limits double as well.
        Work work32(vst32().get_memory(2 * L, 2));
        vst32().mul_range(&tables(), c32.data(), 2 * w.start, 2 * w.end, reinterpret_cast<const km_u32*>(a.data()),
                          2 * a.size(), reinterpret_cast<const km_u32*>(b.data()), 2 * b.size(), work32.get(), 2);
        for (km_pL i = 2 * exact_from; i < c32.size(); ++i)
            ASSERT_EQ(c32[i], reinterpret_cast<const km_u32*>(full.data())[2 * w.start + i]) << w.name << " 32-bit word " << i;
    }
}

// Runs a body that is expected to stop the process, checks that the child ended with status 1, and
// returns its output without colour codes for the caller to search.
std::string stop_text(const std::function<void()>& body) {
    const auto run = kalvex_test::run_in_child("\n", [&] {
        body();
        return std::string("returned");
    });
    EXPECT_EQ(run.exit_status, 1);
    return kalvex_test::strip_colours(run.output);
}

// Row 0 (4/1/8): 1,179,648 bits, 18,432 words of 64 bits.
constexpr km_u64 row0_bits = 1'179'648;

TEST(VstFlow, LengthsBeyondTheCapacityAndProductsWithoutTheTableStop) {
    const km_VST::mtp_t p(&tables(), row0_bits, 1);
    const km_pL capacity = row0_bits / 64;
    // One word more than the capacity, so that the over-long operand and window still lie inside
    // the vector.
    Words words(capacity + 1, 1);
    Work work(2 * p.transform_bytes + p.scratch_bytes);
    auto* T = static_cast<unsigned char*>(work.get());
    void* S = T + 2 * p.transform_bytes;
    // A length equal to the capacity must be accepted here, in the test's own process. It also
    // leaves a real transform in T for the window case, so the extra word is what makes that case
    // stop.
    p.forward_c64(T, words.data(), capacity, S);
    const struct Case {
        const char* name;
        std::function<void()> body;
        const char* shown;
    } cases[] = {
        {"operand one word too long", [&] { p.forward_c64(T, words.data(), capacity + 1, S); }, "VST: Out of Range"},
        {"window past the capacity", [&] { p.inverse_sqr_c64(T, words.data(), 0, capacity + 1, S); },
         "VST: Out of Range"},
        {"product without the table",
         [&] {
             // A plan can be built without tables, as parameters_test does for sizes; the stop
             // comes when the transform is asked for.
             const km_VST::mtp_t bare(nullptr, row0_bits, 1);
             bare.forward_c64(T, words.data(), capacity, S);
         },
         "Invalid Function Parameters:   "},
    };
    for (const Case& c : cases) {
        const std::string shown = stop_text(c.body);
        EXPECT_NE(shown.find(c.shown), std::string::npos) << c.name << "\n" << shown;
    }
}

TEST(VstFlow, CorruptedResidueFailsTheRedundancyCheck) {
    const auto run = kalvex_test::run_in_child("", [] {
        const km_VST::mtp_t p(&tables(), row0_bits, 1);
        Words a(row0_bits / 128, 0x1234'5678'9abc'def0u), product(row0_bits / 64);
        Work work(p.transform_bytes + p.scratch_bytes);
        auto* T = static_cast<unsigned char*>(work.get());
        p.forward_c64(T, a.data(), a.size(), T + p.transform_bytes);
        // One 48-bit field of element 5: a residue that no operand gives.
        const std::uint64_t field = 0x0000'4321'8765'4321ULL;
        // Elements are stored packed in 6-byte fields, so this overwrites the field at index 3 of
        // element 5. It has to happen between the forward and the inverse step, as the check is
        // made while the product is written.
        std::memcpy(T + 5 * p.packed_block_bytes + 6 * 3, &field, 6);
        try {
            p.inverse_sqr_c64(T, product.data(), 0, product.size(), T + p.transform_bytes);
        } catch (const km_exception& e) {
            // Caught inside the child, so the code travels back as the run's result while the
            // printed message is found in its output.
            return "code " + std::to_string(e.code);
        }
        return std::string("passed");
    });
    EXPECT_EQ(run.result, "code 1");
    EXPECT_NE(kalvex_test::strip_colours(run.output).find("VST Redundancy Check Failed:  "), std::string::npos);
}

TEST(VstFlow, RedundancyBoundIsThePowerOfTwoAboveTheLength) {
    struct Row {
        std::int32_t odd_factor, levels;
        km_u64 bound;
    };
    // The bound is the next power of two above odd_factor * 2^levels: 3 * 2^13 = 24,576 gives
    // 32,768. A length that is itself a power of two still moves up, as 2^14 gives 2^15.
    for (const Row row : {Row{1, 14, 32768}, Row{3, 13, 32768}, Row{5, 12, 32768}, Row{7, 12, 32768},
                          Row{5, 40, km_u64{1} << 43}})
        EXPECT_EQ(km_VST::redundancy_bound(row.odd_factor, row.levels), row.bound) << row.odd_factor;
    // The bound is exclusive: 32,767 passes, while 32,768 throws and prints the value beside the
    // bound.
    EXPECT_NO_THROW(km_VST::redundancy_check(32767, 32768));
    testing::internal::CaptureStdout();
    EXPECT_THROW(km_VST::redundancy_check(32768, 32768), km_exception);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("32768 / 32768"), std::string::npos);
}

}  // namespace
