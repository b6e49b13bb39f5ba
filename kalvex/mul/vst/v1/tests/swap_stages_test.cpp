// The version-1 swap-mode stages on files held in memory: forward transforms,
// pointwise squares and products and inverses into windows, against GMP, with
// the outer levels in one or several groups and one to three threads, with
// chunks read and written on the calling thread or beside the worker.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/vst/v1/tests/test_support.h"
#include "kalvex/mul/vst/v1/swap_transform.h"
#include "kalvex/swap/swap_file.h"

namespace {

using Words = std::vector<km_u64>;
using v1_test::gmp_product;
using v1_test::tables;

// A swap file in memory, bounds-checked.
class MemoryFile : public km_SFP_sf {
public:
    explicit MemoryFile(km_u64 bytes) : data(bytes, 0xA5) {}
    void rename(const wchar_t*, bool) override {}
    void read(std::uint64_t offset, std::uint64_t stride, std::uint64_t length, std::uint64_t count,
              void* memory) override {
        for (std::uint64_t k = 0; k < count; ++k) {
            const std::uint64_t at = offset + k * stride;
            EXPECT_LE(at + length, data.size());
            if (at + length > data.size()) return;
            std::memcpy(static_cast<unsigned char*>(memory) + k * length, data.data() + at, length);
        }
    }
    void write(std::uint64_t offset, std::uint64_t stride, std::uint64_t length, std::uint64_t count,
               const void* memory) override {
        for (std::uint64_t k = 0; k < count; ++k) {
            const std::uint64_t at = offset + k * stride;
            EXPECT_LE(at + length, data.size());
            if (at + length > data.size()) return;
            std::memcpy(data.data() + at, static_cast<const unsigned char*>(memory) + k * length, length);
        }
    }
    void set_delete_on_close(bool) override {}

    std::vector<unsigned char> data;
};

// A file holding words from the byte offset on.
struct WordsFile : MemoryFile {
    WordsFile(const Words& words, km_u64 offset) : MemoryFile(offset + 8 * words.size() + 64) {
        std::memcpy(data.data() + offset, words.data(), 8 * words.size());
    }
};

struct Buffer {
    explicit Buffer(km_u64 bytes) : bytes(bytes), block(std::aligned_alloc(64, (bytes + 63) / 64 * 64), std::free) {}
    km_u64 bytes;
    std::unique_ptr<void, void (*)(void*)> block;
};

// A product (or square) through the stages, the window [start, end) read back.
Words swap_product(const km_VST::ftp_t& tp, const Words& a, const Words* b, km_pL start, km_pL end,
                   km_u64 extra_bytes) {
    Buffer buffer(tp.buffer_bytes + extra_bytes);
    const km_u64 offset = 24;
    WordsFile fa(a, offset);
    MemoryFile ft(offset + tp.transform_bytes);
    tp.forward_c64({&ft, offset}, {&fa, offset}, a.size(), buffer.block.get(), buffer.bytes, nullptr);
    if (b == nullptr) {
        tp.pointwise_sqr({&ft, offset}, {&ft, offset}, buffer.block.get(), buffer.bytes, nullptr);
    } else {
        WordsFile fb(*b, offset);
        MemoryFile fu(offset + tp.transform_bytes);
        // The second operand in 32-bit words: the same transform.
        tp.forward_c32({&fu, offset}, {&fb, offset}, 2 * b->size(), buffer.block.get(), buffer.bytes, nullptr);
        tp.pointwise_mul({&ft, offset}, {&fu, offset}, buffer.block.get(), buffer.bytes, nullptr);
    }
    MemoryFile fc(offset + 8 * (end - start) + 64);
    tp.inverse_c64({&ft, offset}, {&fc, offset}, start, end, buffer.block.get(), buffer.bytes, nullptr);
    Words c(end - start);
    std::memcpy(c.data(), fc.data.data() + offset, 8 * c.size());
    return c;
}

TEST(VstSwapStages, ProductsAndSquaresEqualGmpInOneOrSeveralGroups) {
    std::mt19937_64 random(5);
    struct Row {
        const char* name;
        km_u64 bits;
        km_u64 memory_limit;
        km_u64 threads;
        km_u64 io_bytes;  // chunks of at least this size overlap the worker
    };
    const Row rows[] = {
        {"4/1/8, roomy", 1'100'000, km_u64{1} << 30, 1, 1 << 16},
        {"4/7/8, roomy, two threads", 2'000'000, km_u64{1} << 30, 2, 1 << 16},
        {"tight, two threads", 20'000'000, 1, 2, 1 << 16},
        {"tight, three threads", 60'000'000, 1, 3, 1 << 16},
        {"roomy, one thread", 60'000'000, km_u64{1} << 26, 1, 1 << 16},
        {"tight, overlapped, two threads", 2'000'000, 2, 2, 1},
        {"roomy, overlapped, three threads", 20'000'000, km_u64{1} << 24, 3, 1},
    };
    for (const Row& row : rows) {
        const km_VST::ftp_t tp(&tables(), row.bits, row.memory_limit, row.io_bytes, row.threads);
        const km_u64 half = row.bits / 128;
        Words a(half), b(half - 7);
        for (auto& w : a) w = random();
        for (auto& w : b) w = random();
        const std::string name = std::string(row.name) + ", a " + std::to_string(tp.memory_levels) + ", k2 " +
                                 std::to_string(tp.outer_log2);
        if (row.memory_limit == 1) {
            // The least memory: four levels in a chunk, the outer levels in
            // more than one group.
            EXPECT_EQ(tp.memory_levels, 4) << name;
            EXPECT_GT(tp.outer_log2 - tp.memory_levels, tp.pass_depth) << name;
        }
        EXPECT_EQ(swap_product(tp, a, &b, 0, a.size() + b.size(), 0), gmp_product(a, b)) << name;
        const Words all_ones(half, ~km_u64{0});
        EXPECT_EQ(swap_product(tp, all_ones, nullptr, 0, 2 * half, 4095), gmp_product(all_ones, all_ones)) << name;
        // A window from the middle: exact above its first carry window.
        const Words full = gmp_product(a, a);
        const km_pL start = half / 3 + 5;
        const Words window = swap_product(tp, a, nullptr, start, 2 * half - 11, 0);
        for (km_pL i = 8; i < window.size(); ++i) ASSERT_EQ(window[i], full[start + i]) << name << " word " << i;
    }
}

}  // namespace
