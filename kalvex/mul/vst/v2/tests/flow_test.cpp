// The stops and checks of the VSTv2 multiplication flow: lengths beyond the
// capacity, a window that ends before it starts, a product without a built
// table, a corrupted residue; and the work division of the threaded drivers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kalvex/mul/vst/algorithm.h"
#include "kalvex/mul/vst/v2/tests/test_transforms.h"
#include "kalvex/mul/vst/v2/multiplication.h"
#include "kalvex/mul/vst/v2/table.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/testing/child_process.h"

namespace v2_flow_test {

namespace {

using km_VSTv2::mtp_t;

using vstv2_test::allocate;
using vstv2_test::Block;

// The first row, {4, 1, 11}: 147,456 bits, 4,608 words of 32 bits.
constexpr km_u64 row_bits = 147'456;

std::string stop_text(const std::function<void()>& body) {
    const auto run = kalvex_test::run_in_child("\n", [&] {
        body();
        return std::string("returned");
    });
    EXPECT_EQ(run.exit_status, 1);
    return kalvex_test::strip_colours(run.output);
}

TEST(Vstv2Flow, LengthsBeyondTheCapacityStop) {
    const mtp_t p(&vstv2_test::built_tables(), row_bits, 1);
    ASSERT_EQ(p.L, static_cast<std::int64_t>(row_bits));
    const km_pL capacity = row_bits / 32;
    std::vector<km_u32> words(capacity + 1, 0xffff'ffffu);
    Block work = allocate(2 * p.transform_bytes + p.scratch_bytes);
    auto* T = static_cast<unsigned char*>(work.get());
    void* S = T + 2 * p.transform_bytes;
    // Exactly the capacity is accepted, and nothing at all.
    p.forward_c32(T, words.data(), capacity, S);
    p.forward_c32(T + p.transform_bytes, words.data(), 0, S);
    struct Case {
        const char* name;
        std::function<void()> body;
    };
    const Case cases[] = {
        {"operand one word too long", [&] { p.forward_c32(T, words.data(), capacity + 1, S); }},
        {"window past the capacity", [&] { p.inverse_sqr_c32(T, words.data(), 0, capacity + 1, S); }},
        {"product window past the capacity",
         [&] { p.inverse_mul_c32(T, T + p.transform_bytes, words.data(), 1, capacity + 1, S); }},
    };
    for (const Case& c : cases) {
        const std::string shown = stop_text(c.body);
        EXPECT_NE(shown.find("VST: Out of Range"), std::string::npos) << c.name << "\n" << shown;
        EXPECT_NE(shown.find(std::to_string(32 * (capacity + 1))), std::string::npos) << c.name;
    }
}

TEST(Vstv2Flow, ImpossibleCallsStop) {
    std::vector<km_u32> words(64, 1);
    const struct Case {
        const char* name;
        std::function<void()> body;
    } cases[] = {
        {"window ending before it starts",
         [&] {
             const mtp_t p(&vstv2_test::built_tables(), row_bits, 1);
             Block work = allocate(2 * p.transform_bytes + p.scratch_bytes);
             auto* T = static_cast<unsigned char*>(work.get());
             p.forward_c32(T, words.data(), words.size(), T + 2 * p.transform_bytes);
             p.inverse_sqr_c32(T, words.data(), 9, 8, T + 2 * p.transform_bytes);
         }},
        {"product without a built table",
         [&] {
             const mtp_t p(nullptr, row_bits, 1);
             Block work = allocate(2 * p.transform_bytes + p.scratch_bytes);
             auto* T = static_cast<unsigned char*>(work.get());
             p.forward_c32(T, words.data(), words.size(), T + 2 * p.transform_bytes);
         }},
    };
    for (const Case& c : cases) {
        const std::string shown = stop_text(c.body);
        EXPECT_NE(shown.find("Invalid Function Parameters:   "), std::string::npos) << c.name << "\n" << shown;
    }
}

TEST(Vstv2Flow, CorruptedResidueFailsTheRedundancyCheck) {
    const auto run = kalvex_test::run_in_child("", [] {
        const mtp_t p(&vstv2_test::built_tables(), row_bits, 1);
        std::vector<km_u32> a(row_bits / 64, 0x1234'5678u), product(row_bits / 32);
        Block work = allocate(p.transform_bytes + p.scratch_bytes);
        auto* T = static_cast<unsigned char*>(work.get());
        p.forward_c32(T, a.data(), a.size(), T + p.transform_bytes);
        // One 48-bit field of the first prime's block in column 5: a residue
        // that no operand gives.
        const std::uint64_t field = 0x0000'4321'8765'4321ULL;
        std::memcpy(T + 5 * 16 * p.transform->packed_pitch + 6 * 3, &field, 6);
        try {
            p.inverse_sqr_c32(T, product.data(), 0, product.size(), T + p.transform_bytes);
        } catch (const km_exception& e) {
            return "code " + std::to_string(e.code);
        }
        return std::string("passed");
    });
    EXPECT_EQ(run.result, "code 1");
    EXPECT_NE(kalvex_test::strip_colours(run.output).find("VST Redundancy Check Failed:  "), std::string::npos);
}

// The threaded drivers divide work with split_work until one thread or no
// item is left: for every count up to 1,024 and every thread count up to
// 256 the division ends, covers every item once and never hands a part its
// own input.
TEST(Vstv2Flow, WorkDivisionEnds) {
    std::function<std::uint64_t(std::uint64_t, std::uint64_t, int)> divide = [&](std::uint64_t items,
                                                                                   std::uint64_t threads, int depth) {
        if (items == 0 || threads <= 1) return items;
        if (depth > 64) {
            ADD_FAILURE() << "no end for " << items << " items on " << threads << " threads";
            return items;
        }
        std::uint64_t items1, threads1, items2, threads2;
        km_VSTv2::split_work(items, threads, items1, threads1, items2, threads2);
        EXPECT_EQ(items1 + items2, items) << items << " on " << threads;
        EXPECT_LE(threads1 + threads2, threads) << items << " on " << threads;
        EXPECT_FALSE(items1 == items && threads1 == threads) << items << " on " << threads;
        EXPECT_FALSE(items2 == items && threads2 == threads) << items << " on " << threads;
        return divide(items1, threads1, depth + 1) + divide(items2, threads2, depth + 1);
    };
    for (std::uint64_t items = 1; items <= 1'024; ++items) {
        for (std::uint64_t threads = 2; threads <= 256; ++threads) {
            ASSERT_EQ(divide(items, threads, 0), items) << items << " on " << threads;
        }
    }
}

}  // namespace

}  // namespace v2_flow_test
