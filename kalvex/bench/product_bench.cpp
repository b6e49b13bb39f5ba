// Products of n x n words by our Karatsuba kernel, by our floating-point FFT
// (the SSE3 build's kernels) and by GMP's mpn_mul on the same operands, side
// by side. Run by hand; never part of the test run.
//
//     kalvex_bignum_bench [--benchmark_filter=...]
//
// After the per-benchmark lines it prints one table: words, our Karatsuba and
// FFT times, GMP's time and the ratios (ours / GMP's). The FFT also runs at
// lengths beyond the others, up to its largest products.

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kalvex/bignum/karatsuba.h"
#include "kalvex/mul/fft/algorithm.h"

namespace {

constexpr long lengths[] = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
// FFT lengths: from where the FFT rows begin to well past the Karatsuba range.
constexpr long fft_lengths[] = {100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000, 500000};
constexpr long longest_fft = 500000;

struct Operands {
    explicit Operands(long n)
        : x(n), y(n), out(2 * n), scratch(n <= lengths[std::size(lengths) - 1] ? kmb_MULB_c64i_mul_scratch(n, n) : 0) {
        std::mt19937_64 random(static_cast<unsigned long>(n));
        for (auto& w : x) w = random();
        for (auto& w : y) w = random();
    }
    std::vector<km_u64> x;
    std::vector<km_u64> y;
    std::vector<km_u64> out;
    std::vector<km_u64> scratch;
};

// Seconds per product, by benchmark family and length, for the closing table.
std::map<long, double> ours;
std::map<long, double> ffts;
std::map<long, double> gmps;

// One twiddle table for every FFT length of the run.
struct FftTables {
    FftTables() {
        const km_u64 bits = 2 * 64 * static_cast<km_u64>(longest_fft);
        memory.resize(fft.get_table_size(bits) / 8 + 2);
        fft.build_table(&tables, bits, memory.data());
    }
    km_FFTv2::algorithm<unsigned long> fft{km_u64{1} << 34, "FFT"};
    std::vector<km_u64> memory;  // the C heap aligns blocks this large to 16 bytes
    km_MULv3::TwiddleTables tables{};
};

void BM_Fft(benchmark::State& state) {
    static const FftTables fft;
    const long n = state.range(0);
    Operands operands(n);
    std::vector<km_u64> work(fft.fft.get_memory(static_cast<km_u64>(2 * n), 1) / 8 + 2);
    for (auto _ : state) {
        fft.fft.mul(&fft.tables, reinterpret_cast<unsigned long*>(operands.out.data()),
                    reinterpret_cast<const unsigned long*>(operands.x.data()), n,
                    reinterpret_cast<const unsigned long*>(operands.y.data()), n, work.data(), 1);
        benchmark::DoNotOptimize(operands.out.data());
        benchmark::ClobberMemory();
    }
}

void BM_Karatsuba(benchmark::State& state) {
    const long n = state.range(0);
    Operands operands(n);
    for (auto _ : state) {
        kmb_MULB_c64i_mul(operands.out.data(), operands.x.data(), n, operands.y.data(), n, operands.scratch.data());
        benchmark::DoNotOptimize(operands.out.data());
        benchmark::ClobberMemory();
    }
}

void BM_GmpMpnMul(benchmark::State& state) {
    const long n = state.range(0);
    Operands operands(n);
    auto* out = reinterpret_cast<mp_limb_t*>(operands.out.data());
    const auto* x = reinterpret_cast<const mp_limb_t*>(operands.x.data());
    const auto* y = reinterpret_cast<const mp_limb_t*>(operands.y.data());
    for (auto _ : state) {
        mpn_mul(out, x, n, y, n);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

void lengths_of(benchmark::internal::Benchmark* b) {
    for (long n : lengths) b->Arg(n);
}

void fft_lengths_of(benchmark::internal::Benchmark* b) {
    for (long n : fft_lengths) b->Arg(n);
}

// GMP runs at every length either of ours does.
void all_lengths_of(benchmark::internal::Benchmark* b) {
    std::map<long, bool> all;
    for (long n : lengths) all[n] = true;
    for (long n : fft_lengths) all[n] = true;
    for (const auto& entry : all) b->Arg(entry.first);
}

BENCHMARK(BM_Karatsuba)->Apply(lengths_of)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fft)->Apply(fft_lengths_of)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GmpMpnMul)->Apply(all_lengths_of)->Unit(benchmark::kMicrosecond);

// Keeps the usual console output and collects the per-product times.
class SideBySide : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            const std::string name = run.benchmark_name();
            const long n = std::stol(name.substr(name.find('/') + 1));
            auto& times = name.rfind("BM_Karatsuba", 0) == 0 ? ours : name.rfind("BM_Fft", 0) == 0 ? ffts : gmps;
            times[n] = seconds;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SideBySide reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%8s  %16s  %14s  %16s  %10s  %10s\n", "words", "Karatsuba (us)", "FFT (us)",
                "GMP mpn_mul (us)", "Kara/GMP", "FFT/GMP");
    for (const auto& [n, gmp] : gmps) {
        const auto karatsuba = ours.find(n);
        const auto fft = ffts.find(n);
        std::printf("%8ld  ", n);
        if (karatsuba != ours.end()) std::printf("%16.2f  ", karatsuba->second * 1e6);
        else std::printf("%16s  ", "-");
        if (fft != ffts.end()) std::printf("%14.2f  ", fft->second * 1e6);
        else std::printf("%14s  ", "-");
        std::printf("%16.2f  ", gmp * 1e6);
        if (karatsuba != ours.end()) std::printf("%10.2f  ", karatsuba->second / gmp);
        else std::printf("%10s  ", "-");
        if (fft != ffts.end()) std::printf("%10.2f\n", fft->second / gmp);
        else std::printf("%10s\n", "-");
    }
    return 0;
}
