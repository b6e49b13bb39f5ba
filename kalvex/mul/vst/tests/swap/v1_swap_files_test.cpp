// The version-1 swap-mode stages over real striped swap files (on tmpfs):
// squares and products through the object's own temporary transform files,
// against GMP.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/vst/tests/v1_test_support.h"
#include "kalvex/mul/vst/v1_swap_transform.h"
#include "kalvex/runtime/base/status_line.h"
#include "kalvex/swap/tests/swap_fixture.h"

namespace {

using Words = std::vector<km_u64>;
using v1_test::gmp_product;

// The file is exactly 8 bytes a word and is written whole from byte 0; the caller owns it.
std::unique_ptr<km_SFP_sf> file_of(km_SFP_sfd& files, const Words& words) {
    std::unique_ptr<km_SFP_sf> file(files.create_file(8 * words.size(), nullptr));
    file->write(0, 8 * words.size(), 8 * words.size(), 1, words.data());
    return file;
}

TEST(VstSwapFiles, SquaresAndProductsThroughStripedFiles) {
    const kalvex_test::Folders folders(kalvex_test::Medium::tmpfs, 2);
    const auto files = kalvex_test::make_descriptor({{km_R03_raid0, 1}, {km_R03_raid0, 1}}, folders, 4);
    std::mt19937_64 random(9);
    struct Row {
        const char* name;
        km_u64 bits, memory_limit, threads;
    };
    for (const Row& row : {Row{"one group", 2'000'000, km_u64{1} << 30, 2}, Row{"several groups", 20'000'000, 1, 3}}) {
        const km_VST::ftp_t tp(&v1_test::tables(), row.bits, row.memory_limit, 1 << 16, row.threads);
        // Half of the transform's bits for each operand, in 64-bit words: 2'000'000 / 128 =
        // 15'625, and a square of that many words has 2 x 15'625 x 64 = 2'000'000 bits, the full
        // length.
        const km_u64 half = row.bits / 128;
        // Three words shorter than a, so the product has unequal operands: 15'625 + 15'622 =
        // 31'247 words in the first row.
        Words a(half), b(half - 3);
        for (auto& w : a) w = random();
        for (auto& w : b) w = random();
        // std::aligned_alloc wants a size that is a multiple of the alignment, hence the rounding
        // up: 100 bytes would become 128.
        std::unique_ptr<void, void (*)(void*)> buffer(std::aligned_alloc(64, (tp.buffer_bytes + 63) / 64 * 64),
                                                      std::free);
        // These files belong to the loop body, so they go at the end of each row, before the
        // descriptor and the folders.
        const auto fa = file_of(*files, a);
        const auto fb = file_of(*files, b);
        const km_pL words = a.size() + b.size();
        // Both calls write here, so it is sized for the longer result, the square's 2 * a.size()
        // words.
        const std::unique_ptr<km_SFP_sf> fc(files->create_file(16 * a.size(), nullptr));
        Words got(words);
        // The calls push their labels on a status line and take them off again.
        kmb_StatusLine status(79, false, 1e9);
        tp.mul_file_c64(*files, {fc.get(), 0}, 0, words, {fa.get(), 0}, a.size(), {fb.get(), 0}, b.size(),
                        buffer.get(), tp.buffer_bytes, &status);
        EXPECT_TRUE(status.labels().empty()) << row.name;
        fc->read(0, 8 * words, 8 * words, 1, got.data());
        EXPECT_EQ(got, gmp_product(a, b)) << row.name;
        // Grows to the square's length and clears the product, so only what the next read brings
        // can match.
        got.assign(2 * a.size(), 0);
        tp.sqr_file_c64(*files, {fc.get(), 0}, 0, 2 * a.size(), {fa.get(), 0}, a.size(), buffer.get(),
                        tp.buffer_bytes, nullptr);
        fc->read(0, 8 * got.size(), 8 * got.size(), 1, got.data());
        EXPECT_EQ(got, gmp_product(a, a)) << row.name;
    }
}

}  // namespace
