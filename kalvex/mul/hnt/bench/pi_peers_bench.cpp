// The AVX2 build beside two other arbitrary-precision libraries, in one run;
// prints tables with ratios. Not a test.
//
// Pi: our whole computation (series, division, square root, conversion to
// decimal, digit file) beside Arb's arb_const_pi + arb_get_str and MPFR's
// mpfr_const_pi + mpfr_get_str; our digit file is compared with MPFR's
// digits in full, or with Arb's above --mpfr-limit digits (MPFR is left out
// there). Products and squares of n-word operands (64-bit words): the
// version-2 Vector Transform and the hybrid NTT (each with its own table,
// the NTT also past its rows) beside GMP's mpn_mul and mpn_sqr, with the
// peak resident memory of each run.
//
//   kalvex_pi_peers_bench [digits...] [--threads N] [--words n...] [--squares n...]
//                         [--mpfr-limit D] [--no-products] [--no-pi]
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
            row.mpfr = mpfr_pi(digits, mpfr_text);
            // "3" and the digits asked for: MPFR's text is exactly that, truncated.
            row.ours_right = ours_text.size() == digits + 1 && ours_text == mpfr_text;
            row.arb_right = same_prefix(arb_text, mpfr_text, digits);
        } else {
            // Arb's text is rounded in its last digit: all but that one.
            row.ours_right = ours_text.size() == digits + 1 && same_prefix(ours_text, arb_text, digits);
            row.arb_right = true;
        }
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

// 16-byte aligned bytes.
struct Aligned {
    explicit Aligned(km_u64 bytes) : storage(bytes / 8 + 4) {}
    void* get() {
        const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        return reinterpret_cast<void*>((address + 15) & ~std::uintptr_t{15});
    }
    std::vector<std::uint64_t> storage;
};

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

// The resident high-water mark of the process since the last reset, bytes.
void reset_peak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

double peak_gib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / (1024.0 * 1024.0);
    }
    return 0;
}

struct Run {
    double seconds;
    double peak;  // GiB resident, operands and result included
};

// One product (or square, b empty) through an algorithm with a table of its
// own planned for the length, built before the clock starts (a computation
// builds it once); the memory is released before the next run.
Run run_ours(const km_MULv3::algorithm_p<unsigned long>& algorithm, const std::vector<unsigned long>& a,
             const std::vector<unsigned long>& b, std::vector<unsigned long>& c, std::uint64_t threads) {
    const km_u64 words = a.size() + (b.empty() ? a.size() : b.size());
    reset_peak();
    km_MULv3::TwiddleTables tables{};
    Aligned table(algorithm.get_table_size(64 * words));
    algorithm.build_table(&tables, 64 * words, table.get());
    // Touched (zeroed) before the clock, as a computation's heap is.
    Aligned work(algorithm.get_memory(words, threads));
    const auto start = std::chrono::steady_clock::now();
    if (b.empty()) {
        algorithm.sqr(&tables, c.data(), a.data(), a.size(), work.get(), threads);
    } else {
        algorithm.mul(&tables, c.data(), a.data(), a.size(), b.data(), b.size(), work.get(), threads);
    }
    return {seconds_since(start), peak_gib()};
}

Run run_gmp(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b, std::vector<unsigned long>& c) {
    reset_peak();
    const auto start = std::chrono::steady_clock::now();
    auto* out = reinterpret_cast<mp_limb_t*>(c.data());
    if (b.empty()) {
        mpn_sqr(out, reinterpret_cast<const mp_limb_t*>(a.data()), static_cast<mp_size_t>(a.size()));
    } else {
        mpn_mul(out, reinterpret_cast<const mp_limb_t*>(a.data()), static_cast<mp_size_t>(a.size()),
                reinterpret_cast<const mp_limb_t*>(b.data()), static_cast<mp_size_t>(b.size()));
    }
    return {seconds_since(start), peak_gib()};
}

// Products n x n and squares of n words of 64 bits; every result compared
// with GMP's. The times leave out the tables and the working memory's first
// touch.
void product_table(const std::vector<km_u64>& products, const std::vector<km_u64>& squares, std::uint64_t threads) {
    std::wprintf(L"\nProducts and squares of n words of 64 bits: VSTv2 and the hybrid NTT (%llu threads, tables "
                 L"built beforehand) against GMP mpn_mul / mpn_sqr (one thread); peak resident GiB of each run\n",
                 static_cast<unsigned long long>(threads));
    std::wprintf(L"%12ls %7ls %10ls %7ls %10ls %7ls %10ls %7ls %9ls %9ls %6ls\n", L"words", L"op", L"VSTv2", L"GiB",
                 L"HNT", L"GiB", L"GMP", L"GiB", L"GMP/VST", L"HNT/VST", L"same");
    std::mt19937_64 rng(1);
    const auto& vst = algorithm_c64("VST");
    const auto& hnt = algorithm_c64("HNT");
    std::vector<std::pair<km_u64, bool>> runs;
    for (const km_u64 n : products) runs.emplace_back(n, false);
    for (const km_u64 n : squares) runs.emplace_back(n, true);
    for (const auto& [words, square] : runs) {
        std::vector<unsigned long> a(words), b(square ? 0 : words);
        for (auto& w : a) w = rng();
        for (auto& w : b) w = rng();
        std::vector<unsigned long> reference(2 * words), c(2 * words);
        const Run gmp = run_gmp(a, b, reference);
        const Run ours = run_ours(vst, a, b, c, threads);
        bool same = c == reference;
        std::fill(c.begin(), c.end(), 0);
        const Run ntt = run_ours(hnt, a, b, c, threads);
        same = same && c == reference;
        std::wprintf(L"%12llu %7ls %9.2fs %7.2f %9.2fs %7.2f %9.2fs %7.2f %9.2f %9.2f %6ls\n",
                     static_cast<unsigned long long>(words), square ? L"square" : L"product", ours.seconds, ours.peak,
                     ntt.seconds, ntt.peak, gmp.seconds, gmp.peak, gmp.seconds / ours.seconds,
                     ntt.seconds / ours.seconds, same ? L"yes" : L"NO");
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::uint64_t> digits;
    std::vector<km_u64> words, squares;
    std::uint64_t threads = kmb_SYS_processor_count();
    std::uint64_t mpfr_limit = 300'000'000;
    bool products = true, pi = true;
    std::vector<km_u64>* reading = &digits;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--mpfr-limit") == 0 && i + 1 < argc) {
            mpfr_limit = std::strtoull(argv[++i], nullptr, 10);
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
    // The sizes: products at 10^7, 3 10^7 and 10^8 words, squares at
    // 2 10^8; Pi at 2.5 10^8 digits (against MPFR) and 10^9 (against Arb).
    if (digits.empty()) digits = {250'000'000, 1'000'000'000};
    if (words.empty() && squares.empty()) {
        words = {10'000'000, 30'000'000, 100'000'000};
        squares = {200'000'000};
    }
    if (threads == 0) threads = 1;
    flint_set_num_threads(static_cast<int>(threads));
    std::fwide(stdout, 1);
    kxr_register_digit_output();
    if (products) product_table(words, squares, threads);
    if (pi) pi_table(digits, threads, mpfr_limit);
    return 0;
}
