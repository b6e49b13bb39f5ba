// Squares of swap numbers (the hybrid NTT over striped files, RAID 0 over one
// folder) beside GMP's mpn_sqr of the same words in memory. Run by hand;
// never part of the test run.
//
//     kalvex_swap_numbers_bench [folder] [buffer MiB]
//
// The folder defaults to /dev/shm (tmpfs: the arithmetic and the transfers'
// own cost, without a disk); the buffer to 64 MiB. Prints one line per
// length: words, our seconds, GMP's seconds and the ratio.

#include <gmp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/big_float.h"
#include "kalvex/bignum/swap_float.h"
#include "kalvex/swap/raid_descriptor.h"

namespace {

constexpr km_u64 lengths[] = {1 << 14, 1 << 16, 1 << 18, 1 << 20, 1 << 21};
constexpr km_u64 default_buffer_mib = 64;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path base = argc > 1 ? argv[1] : "/dev/shm";
    const km_u64 buffer_bytes = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : default_buffer_mib) << 20;
    std::string pattern = (base / "kalvex-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;

    const km_u64 longest_bits = 128 * lengths[std::size(lengths) - 1];
    const auto& hnt = static_cast<const km_MULv3::algorithm_f<unsigned long>&>(
        *km_MULv3::convolution_tables().forward_c64.select(longest_bits / 64).algorithm);
    std::vector<km_u64> table_memory(hnt.get_table_size(longest_bits) / 8 + 2);
    km_MULv3::TwiddleTables tables{};
    hnt.build_table(&tables, longest_bits, table_memory.data());
    {
        km_R03_rfd descriptor;
        descriptor.add_group(km_R03_raid0);
        descriptor.add_path(0, folder.wstring());
        descriptor.compute_blocks();
        descriptor.alloc_buffers(nullptr);
        std::vector<km_u64> buffer(buffer_bytes / 8 + 2);
        const kxr_SwapContext context{&descriptor, &tables, buffer.data(), buffer_bytes, 2, nullptr};

        std::printf("Swap-mode squares on %s, buffer %llu MiB, 2 threads\n", folder.c_str(),
                    static_cast<unsigned long long>(buffer_bytes >> 20));
        std::printf("%10s %12s %12s %10s\n", "words", "ours (s)", "GMP (s)", "ours/GMP");
        std::mt19937_64 random(30);
        for (const km_u64 n : lengths) {
            std::vector<km_u64> words(n);
            for (km_u64& w : words) w = random();
            kob_cdi_GFP ram(words.data(), n);
            ram.T = ram.B;
            ram.L = n;
            const kof_cdi_GFP x = kof_cdi_GFP::make_from_ram(descriptor, nullptr, ram);
            auto start = std::chrono::steady_clock::now();
            const kof_cdi_GFP z = kof_cdi_GFP::set_sqr(x, context, nullptr, 0);
            const double ours = seconds_since(start);
            std::vector<mp_limb_t> square(2 * n);
            start = std::chrono::steady_clock::now();
            mpn_sqr(square.data(), reinterpret_cast<const mp_limb_t*>(words.data()), static_cast<mp_size_t>(n));
            const double gmp = seconds_since(start);
            std::printf("%10llu %12.4f %12.4f %10.1f\n", static_cast<unsigned long long>(n), ours, gmp, ours / gmp);
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}
