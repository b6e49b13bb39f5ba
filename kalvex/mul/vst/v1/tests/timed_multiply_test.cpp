// The multiplication the I/O analysis times, as a real product: two operands
// go in through the column passes of a product in memory, the timed task
// transforms and multiplies their blocks in the parameters' own areas, and
// the last column passes write the product, which must be GMP's. Rows cover
// both prime counts, every odd factor, sub-transforms above and below the
// work depth, and one to three threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/vst/v1/tests/test_support.h"
#include "kalvex/mul/vst/v1/converters.h"
#include "kalvex/mul/vst/v1/timed_multiply.h"
#include "kalvex/runtime/base/threads.h"

namespace timed_multiply_test {
namespace {

using Words = std::vector<std::uint64_t>;

struct Aligned {
    explicit Aligned(std::uint64_t bytes)
        : block(std::aligned_alloc(64, (bytes + 63) / 64 * 64 + 64), std::free) {
        std::fill_n(static_cast<unsigned char*>(block.get()), (bytes + 63) / 64 * 64 + 64, 0xA5);
    }
    template <typename T>
    T* as() const {
        return static_cast<T*>(block.get());
    }
    std::unique_ptr<void, void (*)(void*)> block;
};

int ceil_log2(std::uint64_t x) {
    int m = 0;
    while ((std::uint64_t{1} << m) < x) ++m;
    return m;
}

struct Row {
    int row;             // of the parameter table
    int memory_levels;   // asked of the plan: the sub-transforms' depth
    std::uint64_t threads;
};

std::string name_of(const Row& r, const km_VST::ftp_t& tp) {
    return "row " + std::to_string(r.row) + " (" + std::to_string(tp.prime_count) + "/" +
           std::to_string(tp.odd_factor) + "/" + std::to_string(tp.outer_log2) + "), k " +
           std::to_string(tp.memory_levels) + ", " + std::to_string(r.threads) + " threads";
}

template <int Primes>
Words product_through_task(const km_VST::ftp_t& tp, const Words& a, const Words& b, std::uint64_t threads,
                           double& seconds, std::uint32_t& done) {
    const km_VST::Context& ctx = *km_VST::kernel_context(v1_test::table(), tp.prime_count, tp.odd_factor);
    const std::uint64_t step = tp.packed_block_bytes / 16;
    const int k2 = tp.outer_log2;
    const int k = tp.memory_levels;
    const int c = k2 - k;
    const int L = tp.inner_depth;
    const std::uint64_t columns = std::uint64_t{1} << k;
    // The column passes' own buffers, one thread slot per thread.
    const std::uint64_t slot_blocks = std::max(std::uint64_t{1} << L, std::uint64_t{8}) + 1;
    Aligned work(16 * threads * (slot_blocks * ctx.element_stride + (slot_blocks >> 2)));
    Aligned weights(16 * threads * ctx.weight_table_size(std::max(c, L)));
    Aligned scratch(16 * 2 * threads * ctx.element_size);
    Aligned first(tp.packed_block_bytes << k2);
    Aligned second(tp.packed_block_bytes << k2);
    for (auto [words, packed] : {std::pair{&a, first.as<km_VST::packed128>()},
                                 std::pair{&b, second.as<km_VST::packed128>()}}) {
        km_VST::RawOperandInClass<std::uint64_t, Primes> in(&ctx, words->data(), words->size());
        km_VST::input_columns(ctx, in, 0, 1, scratch.as<km_VST::f64x2>(), step, columns, c, packed,
                              work.as<km_VST::f64x2>(), L, k2, 0, columns,
                              weights.as<km_VST::f64x2>(), threads);
    }

    // The task works in the parameters' areas alone, as in the analysis.
    Aligned areas(tp.work_area() + tp.inner_area());
    km_VST::TimedMultiplyTask task{&tp,
                                   &ctx,
                                   first.as<km_VST::packed128>(),
                                   second.as<km_VST::packed128>(),
                                   areas.as<km_VST::f64x2>(),
                                   std::uint64_t{1} << k2,
                                   threads,
                                   -1};
    kmb_Thread thread{};
    kmb_THR_fork(thread, km_VST::timed_multiply_task, &task);
    kmb_THR_wait(thread);
    seconds = task.seconds;
    done = thread.done;

    Words product(static_cast<std::uint64_t>(tp.max_bits) / 64);
    const int group_exponent = threads < 2 ? 0 : ceil_log2(threads);
    std::vector<std::int64_t> carries((Primes / 2 + 1) << (c + group_exponent), 0);
    km_VST::RawOperandOutClass<std::uint64_t, Primes> out;
    out.context = &ctx;
    out.output = product.data();
    out.start = 0;
    out.end = product.size();
    out.k2 = k2;
    out.k = tp.leaf_log2 + k2;
    out.e = tp.odd_factor;
    out.group_exponent = static_cast<std::uint32_t>(group_exponent);
    out.rest_exponent = static_cast<std::uint32_t>(c);
    out.segment_exponent = static_cast<std::uint32_t>(c + group_exponent);
    out.carries = carries.data();
    const std::uint64_t check = km_VST::output_columns(
        ctx, out, 0, 1, scratch.as<km_VST::f64x2>(), step, columns, c, first.as<km_VST::packed128>(),
        work.as<km_VST::f64x2>(), L, k2, 0, columns, weights.as<km_VST::f64x2>(), std::min(columns, threads));
    out.flush_carry();
    EXPECT_LT(check, km_VST::redundancy_bound(tp.odd_factor, tp.leaf_log2 + k2));
    return product;
}

TEST(VstTimedMultiply, TheTimedBlocksGiveGmpsProduct) {
    // Rows 0 to 10 hold every kernel set but the four-prime factor-7 one
    // (row 3 is that one).
    const Row rows[] = {
        {0, 6, 1}, {0, 4, 2}, {1, 5, 3}, {2, 6, 2}, {3, 4, 1}, {5, 6, 3},
        {6, 7, 2}, {7, 5, 1}, {8, 7, 3}, {9, 4, 2}, {10, 6, 2}, {11, 7, 3},
    };
    std::mt19937_64 random(51);
    for (const Row& r : rows) {
        km_VST::ctp_t ctp;
        ctp.load_row(r.row);
        km_VST::ftp_t tp(&v1_test::tables(), ctp, 0, r.threads);
        tp.plan_levels(r.memory_levels, 0, r.threads);
        tp.plan_memory();
        const std::string name = name_of(r, tp);
        ASSERT_EQ(tp.memory_levels, r.memory_levels) << name;
        ASSERT_GE(tp.inner_depth, tp.outer_log2 - tp.memory_levels) << name;
        // Operands of half the capacity each: the product fits.
        const std::uint64_t half = static_cast<std::uint64_t>(tp.max_bits) / 128;
        Words a(half), b(half - 7);
        for (auto& w : a) w = random();
        for (auto& w : b) w = random();
        if (r.row % 3 == 0) std::fill(a.begin(), a.end(), ~std::uint64_t{0});
        Words expected = v1_test::gmp_product(a, b);
        expected.resize(static_cast<std::uint64_t>(tp.max_bits) / 64, 0);
        double seconds = -1;
        std::uint32_t done = 0;
        const Words product = tp.prime_count == 4 ? product_through_task<4>(tp, a, b, tp.threads, seconds, done)
                                                  : product_through_task<8>(tp, a, b, tp.threads, seconds, done);
        EXPECT_TRUE(product == expected) << name;
        EXPECT_EQ(done, 1u) << name;
        EXPECT_GE(seconds, 0.0) << name;
        EXPECT_LT(seconds, 60.0) << name;
    }
}

// More threads than the parameters planned for work in the parameters'
// areas only: the product is the same, and nothing outside the areas moves.
TEST(VstTimedMultiply, ThreadsBeyondThePlanStayInsideTheAreas) {
    km_VST::ctp_t ctp;
    ctp.load_row(5);
    km_VST::ftp_t tp(&v1_test::tables(), ctp, 0, 2);
    tp.plan_levels(6, 0, 2);
    tp.plan_memory();
    ASSERT_EQ(tp.threads, 2u);
    const km_VST::Context& ctx = *km_VST::kernel_context(v1_test::table(), tp.prime_count, tp.odd_factor);
    const std::uint64_t blocks = std::uint64_t{4} << tp.memory_levels;
    const std::uint64_t operand_bytes = tp.packed_block_bytes * blocks;
    const std::uint64_t area_bytes = tp.work_area() + tp.inner_area();
    constexpr std::uint64_t guard = 4096;
    // Zero operands, then the areas, then a guard band that must stay as it is.
    Aligned block(2 * operand_bytes + area_bytes + guard);
    auto* bytes = block.as<unsigned char>();
    std::fill_n(bytes, 2 * operand_bytes, 0);
    std::fill_n(bytes + 2 * operand_bytes + area_bytes, guard, 0x5A);
    km_VST::TimedMultiplyTask task{&tp,
                                   &ctx,
                                   reinterpret_cast<km_VST::packed128*>(bytes),
                                   reinterpret_cast<km_VST::packed128*>(bytes + operand_bytes),
                                   reinterpret_cast<km_VST::f64x2*>(bytes + 2 * operand_bytes),
                                   blocks,
                                   15,
                                   -1};
    kmb_Thread thread{};
    kmb_THR_fork(thread, km_VST::timed_multiply_task, &task);
    kmb_THR_wait(thread);
    EXPECT_GE(task.seconds, 0.0);
    const unsigned char* band = bytes + 2 * operand_bytes + area_bytes;
    EXPECT_TRUE(std::all_of(band, band + guard, [](unsigned char x) { return x == 0x5A; }));
}

}  // namespace
}  // namespace timed_multiply_test
