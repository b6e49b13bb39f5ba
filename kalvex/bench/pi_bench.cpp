// Pi to 1e6 and 1e7 decimal digits (or the sizes given as arguments): the
// whole custom computation of the program (series, division, square root,
// radix conversion, its verification, the digit file) beside MPFR's
// mpfr_const_pi and mpfr_get_str, in one run. Prints a table; not a test.
//
//   kalvex_pi_bench [digits...] [--threads N]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kalvex/bench/peer_digits.h"
#include "kalvex/constants/catalogue.h"
#include "kalvex/constants/computation.h"
#include "kalvex/digits/output_registration.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/runtime/front/compute_driver.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Row {
    std::uint64_t digits;
    double ours_compute;
    double ours_total;
    double mpfr_total;
    bool same_last_digits;
};

// Our computation of Pi through the compute driver, files into the current folder.
double ours(std::uint64_t digits, std::uint64_t threads, double& computation_seconds, char last_digits[101]) {
    kxr_ComputeParameters settings;
    settings.init();
    if (settings.set_constant(kxr_constant_id_pi, 0) != nullptr || settings.set_decimal_digits_checked(digits) != nullptr ||
        settings.set_threads_checked(threads) != nullptr) {
        std::fprintf(stderr, "settings refused\n");
        std::exit(2);
    }
    settings.hex = 0;  // MPFR writes decimal digits only
    settings.update_requirements();
    const auto start = std::chrono::steady_clock::now();
    computation_seconds = kxr_compute(settings, last_digits);
    return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::uint64_t> sizes;
    std::uint64_t threads = kmb_SYS_processor_count();
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = std::strtoull(argv[++i], nullptr, 10);
        } else {
            sizes.push_back(std::strtoull(argv[i], nullptr, 10));
        }
    }
    if (sizes.empty()) sizes = {1'000'000, 10'000'000};

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kalvex_pi_bench";
    std::filesystem::create_directories(folder);
    if (chdir(folder.c_str()) != 0) return 2;
    std::fwide(stdout, 1);
    kxr_register_digit_output();

    std::vector<Row> rows;
    for (const std::uint64_t digits : sizes) {
        Row row{digits, 0, 0, 0, false};
        char last_digits[101] = {};
        row.ours_total = ours(digits, threads, row.ours_compute, last_digits);
        std::string text;
        row.mpfr_total = km_peer_digits::mpfr_pi_text(digits, text);
        const std::size_t ours_length = std::strlen(last_digits);
        // MPFR's text is "31415...": the integer digit, then the fraction.
        row.same_last_digits = ours_length != 0 && text.size() == digits + 1 &&
                               text.compare(text.size() - ours_length, ours_length, last_digits) == 0;
        rows.push_back(row);
    }

    std::wprintf(L"\n\nPi, %llu threads (MPFR runs on one)\n", static_cast<unsigned long long>(threads));
    std::wprintf(L"%15ls %14ls %14ls %14ls %9ls %7ls\n", L"digits", L"ours compute", L"ours total", L"MPFR total",
                 L"MPFR/ours", L"digits");
    for (const Row& row : rows) {
        std::wprintf(L"%15llu %13.3fs %13.3fs %13.3fs %9.2f %7ls\n", static_cast<unsigned long long>(row.digits),
                     row.ours_compute, row.ours_total, row.mpfr_total, row.mpfr_total / row.ours_total,
                     row.same_last_digits ? L"same" : L"DIFFER");
    }
    std::filesystem::remove_all(folder);
    return 0;
}
