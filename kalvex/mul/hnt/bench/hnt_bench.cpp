// Products of two n-word operands (64-bit words) through the HNT algorithm
// object of the SSE3 build beside GMP's mpn_mul_n, in one run; prints a
// table with the ratio. Not a test.
//
//   kalvex_hnt_bench [words...] [--threads N] [--karatsuba]
//
// --karatsuba runs every block product through Karatsuba (the block mode of
// the builds without FFTv2 kernels), by handing the products no twiddle table.
#include <gmp.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "kalvex/mul/hnt/algorithm.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<km_u64> sizes;
    km_u64 threads = 1;
    bool karatsuba = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--karatsuba") == 0) {
            karatsuba = true;
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = std::strtoull(argv[++i], nullptr, 10);
        } else {
            sizes.push_back(std::strtoull(argv[i], nullptr, 10));
        }
    }
    if (sizes.empty()) {
        sizes = {100'000, 1'000'000, 10'000'000};
    }
    const km_HNT::algorithm<unsigned long> hnt(8'795'824'586'752, "HNT");
    std::printf("HNT (SSE3 build, %s block products, %llu threads) against GMP mpn_mul_n, 64-bit words\n",
                karatsuba ? "Karatsuba" : "FFT", static_cast<unsigned long long>(threads));
    std::printf("%12s %12s %12s %10s %6s\n", "words", "HNT", "GMP", "HNT/GMP", "same");
    std::mt19937_64 rng(1);
    for (const km_u64 words : sizes) {
        std::vector<unsigned long> a(words), b(words), ours(2 * words), theirs(2 * words);
        for (auto& w : a) w = rng();
        for (auto& w : b) w = rng();
        const km_u64 bits = 128 * words;
        Aligned table(hnt.get_table_size(bits));
        km_MULv3::TwiddleTables tables{};
        hnt.build_table(&tables, bits, table.get());
        Aligned work(hnt.get_memory(2 * words, threads));

        auto start = std::chrono::steady_clock::now();
        hnt.mul(karatsuba ? nullptr : &tables, ours.data(), a.data(), words, b.data(), words, work.get(), threads);
        const double hnt_seconds = seconds_since(start);
        start = std::chrono::steady_clock::now();
        mpn_mul_n(reinterpret_cast<mp_limb_t*>(theirs.data()), reinterpret_cast<const mp_limb_t*>(a.data()),
                  reinterpret_cast<const mp_limb_t*>(b.data()), static_cast<mp_size_t>(words));
        const double gmp_seconds = seconds_since(start);
        std::printf("%12llu %11.3fs %11.3fs %10.2f %6s\n", static_cast<unsigned long long>(words), hnt_seconds,
                    gmp_seconds, hnt_seconds / gmp_seconds, ours == theirs ? "yes" : "NO");
    }
    return 0;
}
