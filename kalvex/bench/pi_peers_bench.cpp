// The AVX2 build beside two other arbitrary-precision libraries, in one run;
// prints tables with ratios. Not a test.
//
// Pi: our whole computation (series, division, square root, conversion to
// decimal, digit file) beside Arb's arb_const_pi + arb_get_str and MPFR's
// mpfr_const_pi + mpfr_get_str; our digit file is compared with MPFR's
// digits in full, or with Arb's above --mpfr-limit digits (MPFR is left out
// there). Products and squares of n-word operands (64-bit words): the
// version-2 Vector Transform and the hybrid NTT (each with its own table,
// the NTT also past its rows) beside GMP's mpn_mul and mpn_sqr, each run in
// a process of its own, with its peak resident memory; a run whose need
// passes --memory-limit GiB (20 by default) prints "does not fit".
//
//   kalvex_pi_peers_bench [digits...] [--threads N] [--words n...] [--squares n...]
//                         [--mpfr-limit D] [--memory-limit GiB] [--no-products] [--no-pi]
#include <arb.h>
#include <gmp.h>
#include <mpfr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kalvex/bench/peer_digits.h"
#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/constants/catalogue.h"
#include "kalvex/constants/computation.h"
#include "kalvex/digits/output_registration.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/runtime/front/compute_driver.h"
#include "kalvex/testing/product_runs.h"

namespace {

using km_product_runs::seconds_since;

// The decimal digits of a text ("3.14159..." or "314159..."), nothing else.
std::string digits_only(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c >= '0' && c <= '9') out.push_back(c);
    }
    return out;
}

// Our computation through the compute driver; the digits of the decimal file
// it writes into the current folder.
double ours(std::uint64_t digits, std::uint64_t threads, double& computation_seconds, std::string& text) {
    kxr_ComputeParameters settings;
    settings.init();
    if (settings.set_constant(kxr_constant_id_pi, 0) != nullptr || settings.set_decimal_digits_checked(digits) != nullptr ||
        settings.set_threads_checked(threads) != nullptr) {
        std::fprintf(stderr, "settings refused\n");
        std::exit(2);
    }
    settings.hex = 0;
    settings.update_requirements();
    char last_digits[101] = {};
    const auto start = std::chrono::steady_clock::now();
    computation_seconds = kxr_compute(settings, last_digits);
    const double total = seconds_since(start);
    text.clear();
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name.find("Dec") != std::string::npos && entry.path().extension() == ".txt") {
            std::ifstream file(entry.path(), std::ios::binary);
            text = digits_only(std::string(std::istreambuf_iterator<char>(file), {}));
        }
        std::filesystem::remove_all(entry.path());
    }
    return total;
}

double arb_pi(std::uint64_t digits, std::string& text) {
    const double elapsed =
        km_peer_digits::arb_text([](arb_t x, slong precision) { arb_const_pi(x, precision); }, digits, text);
    text = digits_only(text);
    flint_cleanup();
    return elapsed;
}

// The first `count` digits of two texts agree.
bool same_prefix(const std::string& a, const std::string& b, std::size_t count) {
    return a.size() >= count && b.size() >= count && a.compare(0, count, b, 0, count) == 0;
}

// Where a digit text that was not accepted parts from its reference, on the
// error stream: a short text and a wrong digit call for different searches.
void report_difference(const std::string& ours, const std::string& reference, std::size_t digits) {
    const std::size_t common = std::min(ours.size(), reference.size());
    const std::size_t at = km_peer_digits::first_difference(ours, reference);
    std::fprintf(stderr, "%zu digits: ours has %zu characters, the reference %zu; they first differ at %zu", digits,
                 ours.size(), reference.size(), at);
    if (at < common) std::fprintf(stderr, " (ours %c, reference %c)", ours[at], reference[at]);
    std::fprintf(stderr, "\n");
}

void pi_table(const std::vector<std::uint64_t>& sizes, std::uint64_t threads, std::uint64_t mpfr_limit) {
    // A folder of this run's own: two runs at once must not delete each
    // other's digit files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kalvex_pi_peers_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    if (chdir(folder.c_str()) != 0) std::exit(2);
    struct Row {
        std::uint64_t digits;
        double compute, total, arb, mpfr;
        bool ours_right, arb_right;
    };
    std::vector<Row> rows;
    for (const std::uint64_t digits : sizes) {
        Row row{digits, 0, 0, 0, 0, false, false};
        std::string ours_text, mpfr_text, arb_text;
        row.total = ours(digits, threads, row.compute, ours_text);
        row.arb = arb_pi(digits, arb_text);
        if (digits <= mpfr_limit) {
            row.mpfr = km_peer_digits::mpfr_pi_text(digits, mpfr_text);
            // "3" and the digits asked for: MPFR's text is exactly that, truncated.
            row.ours_right = ours_text.size() == digits + 1 && ours_text == mpfr_text;
            row.arb_right = same_prefix(arb_text, mpfr_text, digits + 1);
        } else {
            // Ours is "3" and the digits asked for, truncated; Arb's text runs
            // past them.
            row.ours_right = ours_text.size() == digits + 1 && same_prefix(ours_text, arb_text, digits + 1);
            row.arb_right = true;
        }
        if (!row.ours_right) report_difference(ours_text, digits <= mpfr_limit ? mpfr_text : arb_text, digits);
        rows.push_back(row);
        // The row as soon as it is known: a long run stopped before the end
        // still leaves the sizes it finished.
        std::wprintf(L"  %llu digits: ours %.2f s (compute %.2f s), Arb %.2f s, MPFR %.2f s, ours %ls\n",
                     static_cast<unsigned long long>(digits), row.total, row.compute, row.arb, row.mpfr,
                     !row.ours_right ? L"NO" : row.mpfr == 0 ? L"=Arb" : L"=MPFR");
        std::fflush(stdout);
    }
    std::filesystem::remove_all(folder);

    std::wprintf(L"\nPi: ours (x64 AVX2, %llu threads; compute and compute + decimal file), Arb (FLINT, %llu threads), "
                 L"MPFR (one thread); each includes the conversion to decimal\n",
                 static_cast<unsigned long long>(threads), static_cast<unsigned long long>(threads));
    std::wprintf(L"%13ls %11ls %11ls %11ls %11ls %9ls %10ls %8ls %8ls\n", L"digits", L"ours comp", L"ours total",
                 L"Arb", L"MPFR", L"Arb/ours", L"MPFR/ours", L"ours ok", L"Arb=MPFR");
    for (const Row& r : rows) {
        // Without MPFR (above the limit) ours is checked against Arb.
        if (r.mpfr == 0) {
            std::wprintf(L"%13llu %10.2fs %10.2fs %10.2fs %11ls %9.2f %10ls %8ls %8ls\n",
                         static_cast<unsigned long long>(r.digits), r.compute, r.total, r.arb, L"-", r.arb / r.total,
                         L"-", r.ours_right ? L"=Arb" : L"NO", L"-");
            continue;
        }
        std::wprintf(L"%13llu %10.2fs %10.2fs %10.2fs %10.2fs %9.2f %10.2f %8ls %8ls\n",
                     static_cast<unsigned long long>(r.digits), r.compute, r.total, r.arb, r.mpfr, r.arb / r.total,
                     r.mpfr / r.total, r.ours_right ? L"=MPFR" : L"NO", r.arb_right ? L"yes" : L"NO");
    }
    std::fflush(stdout);
}

// The algorithm object of the build's 64-bit tables with that name.
const km_MULv3::algorithm_p<unsigned long>& algorithm_c64(const char* name) {
    for (const km_MULv3::AlgorithmRow& row : km_MULv3::convolution_tables().multiply_c64.rows) {
        if (std::strcmp(row.algorithm->name, name) == 0) {
            return *static_cast<const km_MULv3::algorithm_p<unsigned long>*>(row.algorithm);
        }
    }
    std::fprintf(stderr, "no %s row\n", name);
    std::exit(2);
}

// Products n x n and squares of n words of 64 bits, each algorithm in a
// process of its own (product_runs.h): a row's peak is the largest single
// run's, and every product is compared with GMP's through its digest. The
// times leave out the tables and the working memory's first touch.
void product_table(const std::vector<km_u64>& products, const std::vector<km_u64>& squares, std::uint64_t threads,
                   std::uint64_t limit_bytes) {
    namespace runs = km_product_runs;
    std::wprintf(L"\nProducts and squares of n words of 64 bits: VSTv2 and the hybrid NTT (%llu threads, tables "
                 L"built beforehand) against GMP mpn_mul / mpn_sqr (one thread); each run in a process of its own, "
                 L"GiB its peak resident memory (operands and product included)\n",
                 static_cast<unsigned long long>(threads));
    std::wprintf(L"%12ls %7ls %12ls %7ls %12ls %7ls %12ls %7ls %9ls %9ls %7ls %7ls\n", L"words", L"op", L"VSTv2",
                 L"GiB", L"HNT", L"GiB", L"GMP", L"GiB", L"GMP/VST", L"HNT/VST", L"VST=GMP", L"HNT=GMP");
    std::mt19937_64 rng(1);
    const auto& vst = algorithm_c64("VST");
    const auto& hnt = algorithm_c64("HNT");
    std::vector<std::pair<km_u64, bool>> rows;
    for (const km_u64 n : products) rows.emplace_back(n, false);
    for (const km_u64 n : squares) rows.emplace_back(n, true);
    for (const auto& [words, square] : rows) {
        runs::Words a(words), b(square ? 0 : words);
        for (auto& w : a) w = rng();
        for (auto& w : b) w = rng();
        const runs::Outcome gmp = runs::run_gmp(a, b, limit_bytes);
        const runs::Outcome ours = runs::run_ours(vst, a, b, threads, 1, limit_bytes);
        const runs::Outcome ntt = runs::run_ours(hnt, a, b, threads, 1, limit_bytes);
        std::wprintf(L"%12llu %7ls %12s %7s %12s %7s %12s %7s %9s %9s %7s %7s\n",
                     static_cast<unsigned long long>(words), square ? L"square" : L"product",
                     runs::seconds_cell(ours).c_str(), runs::gib_cell(ours).c_str(),
                     runs::seconds_cell(ntt).c_str(), runs::gib_cell(ntt).c_str(),
                     runs::seconds_cell(gmp).c_str(), runs::gib_cell(gmp).c_str(),
                     runs::ratio_cell(gmp, ours).c_str(), runs::ratio_cell(ntt, ours).c_str(),
                     runs::same_cell(ours, gmp), runs::same_cell(ntt, gmp));
        std::fflush(stdout);
    }
    std::wprintf(L"%s", runs::table_notes(limit_bytes).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::uint64_t> digits;
    std::vector<km_u64> words, squares;
    std::uint64_t threads = kmb_SYS_processor_count();
    std::uint64_t mpfr_limit = 300'000'000;
    double memory_limit_gib = km_product_runs::default_limit_gib;
    bool products = true, pi = true;
    std::vector<km_u64>* reading = &digits;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--mpfr-limit") == 0 && i + 1 < argc) {
            mpfr_limit = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--memory-limit") == 0 && i + 1 < argc) {
            memory_limit_gib = std::strtod(argv[++i], nullptr);
        } else if (std::strcmp(argv[i], "--words") == 0) {
            reading = &words;
        } else if (std::strcmp(argv[i], "--squares") == 0) {
            reading = &squares;
        } else if (std::strcmp(argv[i], "--no-products") == 0) {
            products = false;
        } else if (std::strcmp(argv[i], "--no-pi") == 0) {
            pi = false;
        } else {
            reading->push_back(std::strtoull(argv[i], nullptr, 10));
        }
    }
    // The sizes by default: products at 10^7, 3 10^7 and 10^8 words, squares at
    // 2 10^8; Pi at 2.5 10^8 digits (against MPFR) and 10^9 (against Arb).
    if (digits.empty()) digits = {250'000'000, 1'000'000'000};
    if (words.empty() && squares.empty()) {
        words = {10'000'000, 30'000'000, 100'000'000};
        squares = {200'000'000};
    }
    if (threads == 0) threads = 1;
    std::fwide(stdout, 1);
    kxr_register_digit_output();
    if (products) product_table(words, squares, threads, km_product_runs::limit_bytes_of(memory_limit_gib));
    // After the product runs: their children are forked from a process that
    // has started no threads of its own.
    flint_set_num_threads(static_cast<int>(threads));
    if (pi) pi_table(digits, threads, mpfr_limit);
    return 0;
}
