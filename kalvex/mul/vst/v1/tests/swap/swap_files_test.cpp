// The version-1 swap-mode stages over real striped swap files (on tmpfs):
// squares and products through the object's own temporary transform files,
// against GMP, also when a member file fails a read while the worker
// transforms the chunk before it.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/vst/v1/tests/test_support.h"
#include "kalvex/mul/vst/v1/swap_transform.h"
#include "kalvex/runtime/base/status_line.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/fault_io.h"
#include "kalvex/testing/swap_fixture.h"

namespace {

using Words = std::vector<km_u64>;
using v1_test::gmp_product;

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
        const km_u64 half = row.bits / 128;
        Words a(half), b(half - 3);
        for (auto& w : a) w = random();
        for (auto& w : b) w = random();
        std::unique_ptr<void, void (*)(void*)> buffer(std::aligned_alloc(64, (tp.buffer_bytes + 63) / 64 * 64),
                                                      std::free);
        const auto fa = file_of(*files, a);
        const auto fb = file_of(*files, b);
        const km_pL words = a.size() + b.size();
        const std::unique_ptr<km_SFP_sf> fc(files->create_file(16 * a.size(), nullptr));
        Words got(words);
        // The calls push their labels on a status line and take them off again.
        kmb_StatusLine status(79, false, 1e9);
        tp.mul_file_c64(*files, {fc.get(), 0}, 0, words, {fa.get(), 0}, a.size(), {fb.get(), 0}, b.size(),
                        buffer.get(), tp.buffer_bytes, &status);
        EXPECT_TRUE(status.labels().empty()) << row.name;
        fc->read(0, 8 * words, 8 * words, 1, got.data());
        EXPECT_EQ(got, gmp_product(a, b)) << row.name;
        got.assign(2 * a.size(), 0);
        tp.sqr_file_c64(*files, {fc.get(), 0}, 0, 2 * a.size(), {fa.get(), 0}, a.size(), buffer.get(),
                        tp.buffer_bytes, nullptr);
        fc->read(0, 8 * got.size(), 8 * got.size(), 1, got.data());
        EXPECT_EQ(got, gmp_product(a, a)) << row.name;
    }
}

// A member read that fails or comes back short while the chunks overlap is
// repaired, read again or ends the run; the product is GMP's or there is none,
// never a wrong one reported as done.
TEST(VstSwapFiles, ReadFaultsDuringTheOverlapGiveTheRightProductOrNone) {
    using kalvex_test::Call;
    using kalvex_test::FaultRule;
    constexpr const char* recovering = "An I/O Read Fault has been detected. Recovering from parity.";
    constexpr const char* failure_menu = "A Raid-File operation has failed.";
    // Member bytes from this one on belong to the transform files only: the
    // operands and the product take less of each member.
    constexpr km_u64 transform_only = 200'000;
    struct Row {
        const char* name;
        bool raid3;
        km_u64 first;       // the fault hits member bytes from here on
        bool short_count;   // half the bytes, no error number
        bool always;
        const char* input;  // the user's answers to the failure menu
        const char* result;
        int exit_status;
        const char* shown;  // a message the user must have seen
    };
    const Row rows[] = {
        {"raid-3, operand read fails", true, 0, false, false, "", "right product", 0, recovering},
        {"raid-3, transform read comes back short", true, transform_only, true, false, "", "right product", 0,
         recovering},
        {"raid-0, transform read fails, read again", false, transform_only, false, false, "0\n", "right product", 0,
         failure_menu},
        {"raid-0, transform read always short, user quits", false, transform_only, true, true, "3\n\n", "", 1,
         failure_menu},
    };
    // Built before the fork, so that no child builds it again.
    const km_MULv3::TwiddleTables& tables = v1_test::tables();
    for (const Row& row : rows) {
        const kalvex_test::Folders folders(kalvex_test::Medium::tmpfs, row.raid3 ? 3 : 2);
        const auto run = kalvex_test::run_in_child(row.input, [&] {
            kalvex_test::FaultIO io;
            const auto files = row.raid3 ? kalvex_test::make_descriptor({{km_R03_raid3, 3}}, folders, 4)
                                         : kalvex_test::make_descriptor({{km_R03_raid0, 1}, {km_R03_raid0, 1}},
                                                                        folders, 4);
            // An I/O size of one page: every chunk that can overlap the worker does.
            const km_VST::ftp_t tp(&tables, 2'000'000, 1, 4096, 2);
            std::mt19937_64 random(11);
            Words a(15'000), b(14'000);
            for (auto& w : a) w = random();
            for (auto& w : b) w = random();
            std::unique_ptr<void, void (*)(void*)> buffer(
                std::aligned_alloc(64, (tp.buffer_bytes + 63) / 64 * 64), std::free);
            const auto fa = file_of(*files, a);
            const auto fb = file_of(*files, b);
            const km_pL words = a.size() + b.size();
            const std::unique_ptr<km_SFP_sf> fc(files->create_file(8 * words, nullptr));
            FaultRule rule{Call::pread, "drive1/"};
            rule.first = row.first;
            rule.short_count = row.short_count;
            rule.error = row.short_count ? 0 : EIO;
            rule.always = row.always;
            io.add(rule);
            tp.mul_file_c64(*files, {fc.get(), 0}, 0, words, {fa.get(), 0}, a.size(), {fb.get(), 0}, b.size(),
                            buffer.get(), tp.buffer_bytes, nullptr);
            Words got(words);
            fc->read(0, 8 * words, 8 * words, 1, got.data());
            const std::string fired = io.fired(0) > 0 ? "" : ", fault never hit";
            return (got == gmp_product(a, b) ? "right product" : "wrong product") + fired;
        });
        EXPECT_EQ(run.result, row.result) << row.name;
        EXPECT_EQ(run.exit_status, row.exit_status) << row.name;
        EXPECT_NE(kalvex_test::strip_colours(run.output).find(row.shown), std::string::npos) << row.name;
    }
}

}  // namespace
