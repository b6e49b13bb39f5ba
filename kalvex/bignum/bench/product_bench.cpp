// Products of n x n words by our Karatsuba kernel and by GMP's mpn_mul on the
// same operands, side by side. Run by hand; never part of the test run.
//
//     kalvex_bignum_bench [--benchmark_filter=...]
//
// After the per-benchmark lines it prints one table: words, our time, GMP's
// time and their ratio (ours / GMP's).

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kalvex/bignum/karatsuba.h"

namespace {

constexpr long lengths[] = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};

struct Operands {
    explicit Operands(long n) : x(n), y(n), out(2 * n), scratch(kmb_MULB_c64i_mul_scratch(n, n)) {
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
std::map<long, double> gmps;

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

BENCHMARK(BM_Karatsuba)->Apply(lengths_of)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GmpMpnMul)->Apply(lengths_of)->Unit(benchmark::kMicrosecond);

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
            (name.rfind("BM_Karatsuba", 0) == 0 ? ours : gmps)[n] = seconds;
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

    std::printf("\n%8s  %14s  %16s  %8s\n", "words", "ours (us)", "GMP mpn_mul (us)", "ratio");
    for (const auto& [n, seconds] : ours) {
        const auto gmp = gmps.find(n);
        if (gmp == gmps.end()) continue;
        std::printf("%8ld  %14.2f  %16.2f  %8.2f\n", n, seconds * 1e6, gmp->second * 1e6, seconds / gmp->second);
    }
    return 0;
}
