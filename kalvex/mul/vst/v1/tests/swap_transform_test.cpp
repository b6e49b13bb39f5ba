// The shape, memory estimate and checks of the version-1 forward-transform
// object of swap mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "kalvex/mul/vst/v1/swap_transform.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/testing/child_process.h"

namespace {

using km_VST::ftp_t;

// One I/O size serves both the constructor and the memory estimate, so their working-memory
// figures can be compared for equality.
constexpr std::uint64_t budget = 1 << 20;

// Returns 0 when the body finishes without throwing, so expecting a nonzero code also proves that
// the exception was raised. Other exception types pass through and fail the test.
std::int32_t code_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const km_exception& e) {
        return e.code;
    }
    return 0;
}

TEST(VstSwapShape, MemoryLevelsGrowWithTheLimitBetweenFourAndK2LessTwo) {
    // Row 0 has k2 = 8: a stops at 6 however much memory there is.
    const ftp_t roomy(nullptr, 1'000'000, ~std::uint64_t{0}, budget, 2);
    EXPECT_EQ(roomy.outer_log2, 8);
    EXPECT_EQ(roomy.memory_levels, 6);
    // A limit below every plan still gets four levels.
    const std::uint64_t bits = 20'000'000'000;
    const ftp_t tight(nullptr, bits, 1, budget, 2);
    EXPECT_EQ(tight.memory_levels, 4);
    const ftp_t wide(nullptr, bits, std::uint64_t{1} << 32, budget, 2);
    EXPECT_GT(wide.memory_levels, tight.memory_levels);
    EXPECT_LE(wide.buffer_bytes, std::uint64_t{1} << 32);
    for (const ftp_t* p : {&roomy, &tight, &wide}) {
        EXPECT_EQ(p->transform_bytes, p->packed_block_bytes << p->outer_log2);
        // A chunk holds 2^(a+2) packed blocks. With k2 = 8 and a = 6 that is 256 blocks, the whole
        // transform, which is why a stops at k2 - 2.
        EXPECT_EQ(p->chunk_bytes, p->packed_block_bytes << (p->memory_levels + 2));
        EXPECT_GE(p->pass_depth, 2);
        // Rounding the depth up may add at most one level per pass. With k2 - a = 2 and depth 2,
        // two passes still fit (4 <= 4) but three would not (6 > 5).
        EXPECT_LE(p->pass_depth * p->pass_count, p->outer_log2 - p->memory_levels + p->pass_count);
        EXPECT_EQ(p->buffer_bytes,
                  p->work_area() + p->carry_area() + p->inner_area() + p->chunk_area() + km_VST::buffer_page_bytes);
    }
}

TEST(VstSwapShape, MemoryEstimateCoversTheRowsUpToTheLength) {
    std::uint64_t transform = 0, working = 0;
    // The return value is the capacity in bits of the row reached, not the length asked for: 1000
    // bits already land on the smallest row.
    EXPECT_EQ(km_VST::get_memory_f(transform, working, 1000, budget, 2), 1'179'648u);
    km_VST::ctp_t row0;
    row0.load_row(0);
    const ftp_t first(nullptr, row0, budget, 2);
    // The transform figure counts two transform files, while the working figure is one object's
    // buffer for the same I/O size and thread count.
    EXPECT_EQ(transform, 2 * first.transform_bytes);
    EXPECT_EQ(working, first.buffer_bytes);
    const std::uint64_t reached = km_VST::get_memory_f(transform, working, 50'000'000'000, budget, 2);
    EXPECT_GE(reached, 50'000'000'000u);
    EXPECT_GT(transform, 2 * first.transform_bytes);
    // The estimate and the constructor must refuse the same length with the same code, or a caller
    // could plan for a product that cannot be built.
    EXPECT_EQ(code_of([&] { km_VST::get_memory_f(transform, working, 633'318'697'598'977, budget, 2); }), -4);
    EXPECT_EQ(code_of([&] { const ftp_t none(nullptr, 633'318'697'598'977, 1 << 30, budget, 2); }), -4);
}

// A short buffer is refused before any file is touched (the regions here
// have no file at all).
TEST(VstSwapShape, ShortBuffersAreRefusedFirst) {
    const ftp_t p(nullptr, 20'000'000'000, std::uint64_t{1} << 30, budget, 2);
    // This sum leaves out the carry area. Rounding it down to a 4096-byte multiple and taking one
    // byte more off keeps the size short of it whatever its remainder.
    const std::uint64_t pointwise = p.work_area() + p.inner_area() + p.chunk_area();
    const km_MULv3::FileRegion none{nullptr, 0};
    EXPECT_EQ(code_of([&] { p.pointwise_sqr(none, none, nullptr, pointwise / 4096 * 4096 - 1, nullptr); }),
              km_VST::buffer_too_small);
    EXPECT_EQ(code_of([&] { p.pointwise_mul(none, none, nullptr, pointwise / 4096 * 4096 - 1, nullptr); }),
              km_VST::buffer_too_small);
    // The inverse and the forward transform are measured against the full buffer size, here two
    // 4096-byte pages short. The null buffer must not be touched before the refusal.
    EXPECT_EQ(code_of([&] { p.inverse_c64(none, none, 0, 10, nullptr, p.buffer_bytes - 8192, nullptr); }),
              km_VST::buffer_too_small);
    EXPECT_EQ(code_of([&] { p.forward_c32(none, none, 10, nullptr, p.buffer_bytes - 8192, nullptr); }),
              km_VST::buffer_too_small);
}

TEST(VstSwapShape, LengthsBeyondTheCapacityStop) {
    const ftp_t p(nullptr, 1'000'000, 1 << 30, budget, 1);
    const km_MULv3::FileRegion none{nullptr, 0};
    // The stop ends the process, so it runs in a child, and the newline is the child's input.
    const auto run = kalvex_test::run_in_child("\n", [&] {
        // One word past the capacity: 1,179,648 / 64 = 18,432 words fit, and 18,433 words are the
        // 1,179,712 bits expected in the message.
        p.forward_c64(none, none, 1'179'648 / 64 + 1, nullptr, p.buffer_bytes, nullptr);
        return std::string("returned");
    });
    EXPECT_EQ(run.exit_status, 1);
    const std::string shown = kalvex_test::strip_colours(run.output);
    EXPECT_NE(shown.find("VST: Out of Range"), std::string::npos) << shown;
    EXPECT_NE(shown.find("1179712"), std::string::npos) << shown;
}

TEST(VstSwapShape, TransformsOfOneRowCombine) {
    const ftp_t a(nullptr, 1'000'000, 1 << 30, budget, 1);
    const ftp_t b(nullptr, 1'100'000, 1 << 20, budget, 2);
    const ftp_t c(nullptr, 2'000'000, 1 << 30, budget, 1);
    // Both lengths fit the 1,179,648-bit row, so differing memory limits and thread counts must
    // not matter. The third object's 2,000,000 bits need a larger row.
    EXPECT_TRUE(a.same_parameters(b));
    EXPECT_FALSE(a.same_parameters(c));
}

}  // namespace
