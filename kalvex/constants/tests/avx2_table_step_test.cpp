// The table step of the AVX2 build: the VSTv2 table (163,817,728 bytes) and
// the version-1 table of the forward-transform rows (54,840,736 bytes) join
// the block only for computations whose products pass the build's own switch
// to the Vector Transform, 10^9 bits; the tables planned there let the rows'
// products run. Tables built on threads are the tables built one by one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/constants/computation.h"
#include "kalvex/mul/tables/build_tables.h"

namespace {

TEST(Vstv2TableStep, TableJoinsPastTheBuildsOwnSwitch) {
    const km_u64 at_switch = km_MULv3::table_values_avx2.ntt_switch_bits;
    EXPECT_EQ(at_switch, 1'000'000'000u);
    EXPECT_EQ(kxr_table_memory(at_switch + 64) - kxr_table_memory(at_switch), 163'817'728u + 54'840'736u);
    EXPECT_EQ(kxr_table_memory(at_switch), kxr_table_memory(at_switch - 64 * 1000));
}

struct Free {
    void operator()(void* p) const { std::free(p); }
};
using Block = std::unique_ptr<void, Free>;

Block table_block(km_u64 bytes) { return Block(std::aligned_alloc(64, (bytes + 63) / 64 * 64)); }

TEST(Vstv2TableStep, BuiltTablesServeTheRow) {
    const km_u64 bits = km_MULv3::table_values_avx2.ntt_switch_bits + 64;
    const km_u64 bytes = kxr_table_memory(bits);
    Block block = table_block(bytes);
    km_MULv3::TwiddleTables tables{};
    kxr_build_tables(tables, block.get(), bits);
    ASSERT_NE(tables.vstv2_table, nullptr);
    ASSERT_NE(tables.vst_table, nullptr);
    // A product of the last row's algorithm with the tables of the step.
    const auto& algorithm = *km_MULv3::convolution_tables().multiply_c64.rows.back().algorithm;
    const auto& vst = static_cast<const km_MULv3::algorithm_p<unsigned long>&>(algorithm);
    std::vector<km_u64> a(5'000, ~km_u64{0}), product(10'000);
    std::vector<unsigned char> work(vst.get_memory(10'000, 2) + 64);
    void* aligned = work.data() + (64 - reinterpret_cast<std::uintptr_t>(work.data()) % 64) % 64;
    vst.sqr(&tables, product.data(), a.data(), a.size(), aligned, 2);
    // (2^n - 1)^2 = 2^2n - 2^(n+1) + 1
    EXPECT_EQ(product[0], 1u);
    for (std::size_t i = 1; i < 5'000; ++i) ASSERT_EQ(product[i], 0u) << i;
    EXPECT_EQ(product[5'000], ~km_u64{0} - 1);
    for (std::size_t i = 5'001; i < 10'000; ++i) ASSERT_EQ(product[i], ~km_u64{0}) << i;
}

// With no memory the step only plans: no table gets an address, and nothing
// is written through one counted up from null.
TEST(Vstv2TableStep, NoMemoryBuildsNothing) {
    km_MULv3::TwiddleTables tables{};
    kxr_build_tables(tables, nullptr, km_MULv3::table_values_avx2.ntt_switch_bits * 2);
    EXPECT_EQ(tables.vstv2_table, nullptr);
    EXPECT_EQ(tables.vst_table, nullptr);
    EXPECT_EQ(tables.fft_table, nullptr);
}

// Below the switch the FFT and the hybrid NTT, for 32- and 64-bit words,
// each build the one table the FFT products share, and the last build's is
// the one kept; past it the Vector Transform tables join. The tables hold
// addresses within the block, so both builds go into the one block, filled
// alike before each.
TEST(TableBuild, OnThreadsGivesTheBytesAndTablesOfTheBuildOneByOne) {
    for (const km_u64 bits : {km_u64{56'000'000}, km_MULv3::table_values_avx2.ntt_switch_bits + 64}) {
        const std::string label = std::to_string(bits) + " bits";
        const km_u64 bytes = kxr_table_memory(bits);
        Block block = table_block(bytes);
        std::memset(block.get(), 0x5a, bytes);
        km_MULv3::TwiddleTables serial{};
        kxr_build_tables(serial, block.get(), bits);
        const std::vector<unsigned char> serial_bytes(static_cast<unsigned char*>(block.get()),
                                                      static_cast<unsigned char*>(block.get()) + bytes);
        std::memset(block.get(), 0x5a, bytes);
        km_MULv3::TwiddleTables threaded{};
        kxr_build_tables(threaded, block.get(), bits, 8);
        EXPECT_EQ(std::memcmp(serial_bytes.data(), block.get(), bytes), 0) << label;
        ASSERT_NE(serial.fft_table, nullptr) << label;
        EXPECT_EQ(threaded.fft_table, serial.fft_table) << label;
        EXPECT_EQ(threaded.vst_table, serial.vst_table) << label;
        EXPECT_EQ(threaded.vstv2_table, serial.vstv2_table) << label;
        EXPECT_EQ(threaded.max_bits, serial.max_bits) << label;
        EXPECT_EQ(threaded.granule, serial.granule) << label;
    }
}

}  // namespace
