// The AVX2 build beside two other arbitrary-precision libraries, in one run;
// prints tables with ratios. Not a test.
//
// Pi: our whole computation (series, division, square root, conversion to
// decimal, digit file) beside Arb's arb_const_pi + arb_get_str and MPFR's
// mpfr_const_pi + mpfr_get_str; our digit file is compared with MPFR's
// digits in full. Products: two n-word operands (64-bit words) through the
// build's own tables (the HNT past its rows, where the Vector Transform
// takes over) beside GMP's mpn_mul.
//
//   kalvex_pi_peers_bench [digits...] [--threads N] [--words n...] [--no-products] [--no-pi]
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

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/constants/catalogue.h"
#include "kalvex/constants/computation.h"
#include "kalvex/digits/output_registration.h"
#include "kalvex/runtime/base/threads.h"

namespace {

constexpr double bits_per_decimal_digit = 3.3219280948873623;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
    computation_seconds = settings.compute(last_digits);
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

double mpfr_pi(std::uint64_t digits, std::string& text) {
    const auto start = std::chrono::steady_clock::now();
    mpfr_t pi;
    mpfr_init2(pi, static_cast<mpfr_prec_t>(static_cast<double>(digits) * bits_per_decimal_digit) + 64);
    mpfr_const_pi(pi, MPFR_RNDN);
    mpfr_exp_t exponent = 0;
    char* digits_text = mpfr_get_str(nullptr, &exponent, 10, digits + 1, pi, MPFR_RNDZ);
    const double elapsed = seconds_since(start);
    text = digits_text;
    mpfr_free_str(digits_text);
    mpfr_clear(pi);
    mpfr_free_cache();
    return elapsed;
}

double arb_pi(std::uint64_t digits, std::string& text) {
    const auto start = std::chrono::steady_clock::now();
    arb_t pi;
    arb_init(pi);
    arb_const_pi(pi, static_cast<slong>(static_cast<double>(digits) * bits_per_decimal_digit) + 64);
    char* digits_text = arb_get_str(pi, static_cast<slong>(digits) + 1, ARB_STR_NO_RADIUS);
    const double elapsed = seconds_since(start);
    text = digits_only(digits_text);
    flint_free(digits_text);
    arb_clear(pi);
    flint_cleanup();
    return elapsed;
}

// The first `count` digits of two texts agree (a rounded last digit of a
// correctly rounded text may differ: the comparison stops one short).
bool same_prefix(const std::string& a, const std::string& b, std::size_t count) {
    return a.size() >= count && b.size() >= count && a.compare(0, count, b, 0, count) == 0;
}

void pi_table(const std::vector<std::uint64_t>& sizes, std::uint64_t threads) {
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
        row.mpfr = mpfr_pi(digits, mpfr_text);
        // "3" and the digits asked for: MPFR's text is exactly that, truncated.
        row.ours_right = ours_text.size() == digits + 1 && ours_text == mpfr_text;
        row.arb_right = same_prefix(arb_text, mpfr_text, digits);
        rows.push_back(row);
        std::wprintf(L"  %llu digits done\n", static_cast<unsigned long long>(digits));
        std::fflush(stdout);
    }
    std::filesystem::remove_all(folder);

    std::wprintf(L"\nPi: ours (x64 AVX2, %llu threads; compute and compute + decimal file), Arb (FLINT, %llu threads), "
                 L"MPFR (one thread); each includes the conversion to decimal\n",
                 static_cast<unsigned long long>(threads), static_cast<unsigned long long>(threads));
    std::wprintf(L"%13ls %11ls %11ls %11ls %11ls %9ls %10ls %8ls %8ls\n", L"digits", L"ours comp", L"ours total",
                 L"Arb", L"MPFR", L"Arb/ours", L"MPFR/ours", L"ours=MPFR", L"Arb=MPFR");
    for (const Row& r : rows) {
        std::wprintf(L"%13llu %10.2fs %10.2fs %10.2fs %10.2fs %9.2f %10.2f %8ls %8ls\n",
                     static_cast<unsigned long long>(r.digits), r.compute, r.total, r.arb, r.mpfr, r.arb / r.total,
                     r.mpfr / r.total, r.ours_right ? L"yes" : L"NO", r.arb_right ? L"yes" : L"NO");
    }
    std::fflush(stdout);
}

// 16-byte aligned bytes.
struct Aligned {
    explicit Aligned(km_u64 bytes) : storage(bytes / 8 + 4) {}
    void* get() {
        const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        return reinterpret_cast<void*>((address + 15) & ~std::uintptr_t{15});
    }
    std::vector<std::uint64_t> storage;
};

// The HNT object of the build's 64-bit tables.
const km_MULv3::algorithm_p<unsigned long>& hnt_c64() {
    for (const km_MULv3::AlgorithmRow& row : km_MULv3::convolution_tables().multiply_c64.rows) {
        if (std::strcmp(row.algorithm->name, "HNT") == 0) {
            return *static_cast<const km_MULv3::algorithm_p<unsigned long>*>(row.algorithm);
        }
    }
    std::fprintf(stderr, "no HNT row\n");
    std::exit(2);
}

void product_table(const std::vector<km_u64>& sizes, std::uint64_t threads) {
    std::wprintf(L"\nProducts n x n words of 64 bits: the build's tables (%llu threads) against GMP mpn_mul (one thread)\n",
                 static_cast<unsigned long long>(threads));
    std::wprintf(L"%12ls %8ls %11ls %11ls %9ls %6ls\n", L"words", L"ours by", L"ours", L"GMP", L"GMP/ours", L"same");
    std::mt19937_64 rng(1);
    for (const km_u64 words : sizes) {
        std::vector<unsigned long> a(words), b(words), mine(2 * words), theirs(2 * words);
        for (auto& w : a) w = rng();
        for (auto& w : b) w = rng();
        const km_u64 bits = 128 * words;
        const km_MULv3::algorithm_p<unsigned long>* algorithm = &km_MULv3::select_c64(2 * words);
        km_MULv3::TwiddleTables tables{};
        std::unique_ptr<Aligned> table;
        if (std::strcmp(algorithm->name, "VST") == 0) {
            // Past the switch to the Vector Transform: the HNT, with a table of
            // its own planned for this length.
            algorithm = &hnt_c64();
            table = std::make_unique<Aligned>(algorithm->get_table_size(bits));
            algorithm->build_table(&tables, bits, table->get());
        } else {
            table = std::make_unique<Aligned>(kxr_table_memory(bits));
            kxr_build_tables(tables, table->get(), bits);
        }
        // Past its row the HNT runs on memory the table reserves for the
        // Vector Transform's row: take the larger of the two.
        Aligned work(std::max(km_MULv3::memory_c64(2 * words, threads), algorithm->get_memory(2 * words, threads)));

        auto start = std::chrono::steady_clock::now();
        algorithm->mul(&tables, mine.data(), a.data(), words, b.data(), words, work.get(), threads);
        const double ours_seconds = seconds_since(start);
        start = std::chrono::steady_clock::now();
        mpn_mul(reinterpret_cast<mp_limb_t*>(theirs.data()), reinterpret_cast<const mp_limb_t*>(a.data()),
                static_cast<mp_size_t>(words), reinterpret_cast<const mp_limb_t*>(b.data()),
                static_cast<mp_size_t>(words));
        const double gmp_seconds = seconds_since(start);
        std::wprintf(L"%12llu %8s %10.3fs %10.3fs %9.2f %6ls\n", static_cast<unsigned long long>(words),
                     algorithm->name, ours_seconds, gmp_seconds, gmp_seconds / ours_seconds,
                     mine == theirs ? L"yes" : L"NO");
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::uint64_t> digits;
    std::vector<km_u64> words;
    std::uint64_t threads = kmb_SYS_processor_count();
    bool products = true, pi = true, reading_words = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--words") == 0) {
            reading_words = true;
        } else if (std::strcmp(argv[i], "--no-products") == 0) {
            products = false;
        } else if (std::strcmp(argv[i], "--no-pi") == 0) {
            pi = false;
        } else if (reading_words) {
            words.push_back(std::strtoull(argv[i], nullptr, 10));
        } else {
            digits.push_back(std::strtoull(argv[i], nullptr, 10));
        }
    }
    if (digits.empty()) digits = {10'000'000, 100'000'000};
    if (words.empty()) words = {100'000, 1'000'000, 10'000'000};
    if (threads == 0) threads = 1;
    flint_set_num_threads(static_cast<int>(threads));
    std::fwide(stdout, 1);
    kxr_register_digit_output();
    if (products) product_table(words, threads);
    if (pi) pi_table(digits, threads);
    return 0;
}
