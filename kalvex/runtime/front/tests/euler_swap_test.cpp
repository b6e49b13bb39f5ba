// Euler-Mascheroni by the refined formula in swap mode with an n so large for
// the precision that the correction series lies wholly below the last word:
// the run must skip that series and still give MPFR's digits. Only the
// parameter-override constant reaches such an n (the menu's constant picks n
// from the precision), and only below the smallest size the menu takes for
// swap mode is the run short enough for a test, so the settings are made
// directly and the computation runs in a child process.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "kalvex/constants/catalogue.h"
#include "kalvex/constants/computation.h"
#include "kalvex/runtime/front/compute_driver.h"
#include "kalvex/digits/output_registration.h"
#include "kalvex/swap/raid_descriptor.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/private_tmpfs.h"
#include "kalvex/testing/digit_oracle.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t euler_skip_digits = 5'000;
// About 262 words of precision. With n = 2^(k - 1) the correction reaches
// 4 n / (64 ln 2) words down; k = 13 puts that at 369 words, below the last
// word, while k = 12 (185 words) would still sum the series. An n beyond what
// the precision needs raises no precision warning, which would wait for ENTER.
constexpr std::int32_t euler_skip_exponent = 13;

std::uint64_t euler_skip_hex_digits() {
    return static_cast<std::uint64_t>(static_cast<double>(euler_skip_digits) * 0.8304820237218407) + 1;
}

// Refined formula, swap mode over one folder, two threads, digit files in
// the working folder. The cap leaves 16 MiB above the least working memory:
// the skip does not depend on it, and at the smallest cap the series A and B
// alone take seconds of checkpoints.
std::string compute_euler_with_exponent(const fs::path& work, const fs::path& swap) {
    if (chdir(work.c_str()) != 0) return "chdir failed";
    kxr_register_digit_output();
    kxr_ComputeParameters settings;
    settings.init();
    settings.make_constant(kxr_constant_id_brent_mcmillan, euler_skip_exponent);
    // Swap mode is offered from the menu's smallest size on; the digit count
    // comes down after it is chosen.
    if (settings.set_algorithm(0) != nullptr || settings.set_decimal_digits_checked(kxr_smallest_swap_digits) != nullptr ||
        settings.set_threads_checked(2) != nullptr || settings.set_mode(1) != nullptr) {
        return "settings refused";
    }
    settings.swap_descriptor.reset();
    if (settings.swap_descriptor.add_group(km_R03_raid0) != nullptr ||
        settings.swap_descriptor.add_path(0, swap.wstring()) != nullptr) {
        return "swap folder refused";
    }
    settings.swap_descriptor.compute_blocks();
    settings.set_decimal_digits(euler_skip_digits);
    settings.update_requirements();
    constexpr km_u64 euler_skip_headroom = 16u << 20;
    settings.set_memory_cap(settings.Osize + settings.Msize + euler_skip_headroom);
    kxr_compute(settings, nullptr);
    return "finished";
}

// The swap folder on the program's private tmpfs, where the swap layer's transfers are buffered
// and cost next to nothing.
class EulerSwapFolder {
public:
    EulerSwapFolder() {
        std::string pattern = (kalvex_test::private_tmpfs() / "kalvex-euler-swap-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~EulerSwapFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    EulerSwapFolder(const EulerSwapFolder&) = delete;
    EulerSwapFolder& operator=(const EulerSwapFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(EulerSwap, RefinedFormulaSkipsACorrectionBelowThePrecision) {
    kalvex_test::ScratchDirectory work;
    EulerSwapFolder swap;
    const kalvex_test::ChildRun run =
        kalvex_test::run_in_child("\n\n\n", [&] { return compute_euler_with_exponent(work.path(), swap.path()); });
    ASSERT_EQ(run.result, "finished") << run.output;
    const std::string shown = kalvex_test::strip_colours(run.output);
    EXPECT_NE(shown.find("\nSumming Series C...  skipped\n"), std::string::npos) << shown;
    const std::string dec = kalvex_test::read_file(work.path() / "Euler's Constant - Dec - Brent-McMillan (Refined).txt");
    const std::string hex = kalvex_test::read_file(work.path() / "Euler's Constant - Hex - Brent-McMillan (Refined).txt");
    EXPECT_TRUE(dec == kalvex_test::oracle_digits(kalvex_test::Oracle::euler, 0, 10, euler_skip_digits))
        << "decimal file differs";
    EXPECT_TRUE(hex == kalvex_test::oracle_digits(kalvex_test::Oracle::euler, 0, 16, euler_skip_hex_digits()))
        << "hexadecimal file differs";
    // The run leaves neither swap files nor a checkpoint.
    EXPECT_TRUE(fs::is_empty(swap.path()));
    EXPECT_FALSE(fs::exists(work.path() / "kalvex Checkpoint File.txt"));
}

}  // namespace
