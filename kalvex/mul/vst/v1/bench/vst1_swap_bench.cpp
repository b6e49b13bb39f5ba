// Swap-mode products of two n-word operands (64-bit words) through the
// version-1 Vector Transform over one swap file folder (one RAID-0 path,
// direct I/O where the file system takes it), within a memory limit that
// forces the column passes onto the files; prints the shape the object chose,
// the time of the product, GMP's mpn_mul time in RAM for scale, the bytes the
// transform files take and whether the product equals GMP's. Built with the
// tests, never run by them.
//
//   kalvex_vst_swap_bench <folder> [words = 2^24] [memory MiB = 256] [threads = 4] [I/O KiB = 1024]
#include <gmp.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "kalvex/mul/vst/v1/swap_transform.h"
#include "kalvex/mul/vst/v1/table.h"
#include "kalvex/swap/raid_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using Words = std::vector<km_u64>;

constexpr std::uint64_t mib = 1u << 20;

struct AlignedBlock {
    explicit AlignedBlock(std::uint64_t bytes)
        : memory(std::aligned_alloc(64, (bytes + 63) / 64 * 64), std::free) {
        // Touched once, so that no timing pays for the first page faults.
        std::memset(memory.get(), 0, (bytes + 63) / 64 * 64);
    }
    void* get() const { return memory.get(); }
    std::unique_ptr<void, void (*)(void*)> memory;
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::uint64_t argument(int argc, char** argv, int at, std::uint64_t otherwise) {
    return argc > at ? std::strtoull(argv[at], nullptr, 10) : otherwise;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [words] [memory MiB] [threads] [I/O KiB]\n", argv[0]);
        return 2;
    }
    const std::uint64_t words = argument(argc, argv, 2, std::uint64_t{1} << 24);
    const std::uint64_t memory_limit = argument(argc, argv, 3, 256) * mib;
    const std::uint64_t threads = argument(argc, argv, 4, 4);
    const std::uint64_t io_bytes = argument(argc, argv, 5, 1024) * 1024;

    km_R03_rfd descriptor;
    descriptor.add_group(km_R03_raid0);
    if (const char* refused = descriptor.add_path(0, std::filesystem::path(argv[1]).wstring())) {
        std::fprintf(stderr, "%s: %s\n", argv[1], refused);
        return 2;
    }
    descriptor.compute_blocks();
    descriptor.alloc_buffers(nullptr);

    km_VST::table_d plan;
    AlignedBlock table(plan.table_bytes);
    plan.build(static_cast<unsigned char*>(table.get()));
    km_MULv3::TwiddleTables tables{};
    tables.vst_table = static_cast<unsigned char*>(table.get());

    std::mt19937_64 random(1);
    Words a(words), b(words);
    for (auto& w : a) w = random();
    for (auto& w : b) w = random();
    Words expected(2 * words);
    const auto gmp_start = Clock::now();
    mpn_mul(reinterpret_cast<mp_limb_t*>(expected.data()), reinterpret_cast<const mp_limb_t*>(a.data()),
            static_cast<mp_size_t>(words), reinterpret_cast<const mp_limb_t*>(b.data()),
            static_cast<mp_size_t>(words));
    const double gmp_seconds = seconds_since(gmp_start);

    const km_VST::ftp_t tp(&tables, 128 * words, memory_limit, io_bytes, threads);
    AlignedBlock buffer(tp.buffer_bytes);
    std::unique_ptr<km_SFP_sf> fa(descriptor.create_file(8 * words, nullptr));
    std::unique_ptr<km_SFP_sf> fb(descriptor.create_file(8 * words, nullptr));
    std::unique_ptr<km_SFP_sf> fc(descriptor.create_file(16 * words, nullptr));
    fa->write(0, 8 * words, 8 * words, 1, a.data());
    fb->write(0, 8 * words, 8 * words, 1, b.data());

    const auto start = Clock::now();
    tp.mul_file_c64(descriptor, {fc.get(), 0}, 0, 2 * words, {fa.get(), 0}, words, {fb.get(), 0}, words,
                    buffer.get(), tp.buffer_bytes, nullptr);
    const double seconds = seconds_since(start);
    Words got(2 * words);
    fc->read(0, 16 * words, 16 * words, 1, got.data());

    std::printf("words %llu, memory %.0f MiB (buffer %.1f MiB), threads %llu, I/O %llu KiB\n",
                static_cast<unsigned long long>(words), static_cast<double>(memory_limit) / mib,
                static_cast<double>(tp.buffer_bytes) / mib, static_cast<unsigned long long>(threads),
                static_cast<unsigned long long>(io_bytes / 1024));
    std::printf("shape: k2 %d, memory levels %d, pass depth %d, two transforms %.1f MiB on disk\n", tp.outer_log2,
                tp.memory_levels, tp.pass_depth, 2.0 * static_cast<double>(tp.transform_bytes) / mib);
    std::printf("%-24s %10s %10s %10s\n", "product", "seconds", "GMP (RAM)", "ratio");
    std::printf("%-24s %10.2f %10.2f %10.2f   %s\n", "VST v1 over swap files", seconds, gmp_seconds,
                seconds / gmp_seconds, got == expected ? "equal to GMP" : "DIFFERENT FROM GMP");
    return got == expected ? 0 : 1;
}
