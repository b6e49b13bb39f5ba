// Throughput of this build's VSTv2 passes on one table level (4 primes):
// the in-cache stage (forward columns, then square columns) at its largest
// depth, and the out-of-cache stage (forward, then inverse) over the same
// rows, in nanoseconds per point and prime. Built with the tests, never run
// by them.
#include <chrono>
#include <cstdio>
#include <vector>

#include "kalvex/mul/vst/v2/passes/tests/test_level.h"

namespace {

using namespace vstv2_test;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void bench(int len, int depth) {
    const int count = 4;
    TestLevel t(count, len, depth, depth + (len == 1 ? 5 : 4), depth);
    const u64 n = u64{1} << depth, b = t.b();
    std::vector<double> packed(n * t.packed_row_doubles()), work((n + 1) * t.block_doubles());
    std::mt19937_64 random(1);
    std::vector<double> block(2 * t.level.point_pitch);
    for (u64 k = 0; k < n; ++k)
        for (int i = 0; i < count; ++i) {
            fill_random(block.data(), b, t.passes[i]->p, random);
            t.passes[i]->pass.round_to_words48(block.data(), packed.data() + k * t.packed_row_doubles() + 2 * i * t.level.packed_block);
        }
    // Slots whose twiddles and step are all one: the cost does not depend on
    // the values.
    std::vector<km_VSTv2::TwiddleSlot> slots(static_cast<u64>(count) << depth);
    for (u64 s = 0; s < slots.size(); ++s) {
        const km_VSTv2::Pass& pass = t.passes[s >> depth]->pass;
        for (auto& v : slots[s].twiddles) v[0] = v[1] = point_unit;
        for (int lane = 0; lane < 2; ++lane) {
            slots[s].step_q[lane] = point_unit * pass.quotient_factor[0];
            slots[s].step_lo[lane] = point_unit;
            slots[s].step_hi[lane] = 0.0;
        }
    }
    const km_VSTv2::TwiddleState state{slots.data(), depth, count};
    const double points = static_cast<double>(n * b * count);
    const int rounds = 8;
    auto start = Clock::now();
    for (int round = 0; round < rounds; ++round) {
        t.level.forward_columns(depth, work.data(), packed.data());
        t.level.square_columns(depth, work.data(), packed.data());
    }
    const double in_cache = seconds_since(start) / rounds / points * 1e9;
    start = Clock::now();
    for (int round = 0; round < rounds; ++round) {
        t.level.forward(depth, work.data(), packed.data(), 1, state);
        t.level.inverse(depth, work.data(), packed.data(), 1, state);
    }
    const double out_of_cache = seconds_since(start) / rounds / points * 1e9;
    std::printf("%4d %6d %6d %12.2f %12.2f\n", len, static_cast<int>(b), depth, in_cache, out_of_cache);
}

}  // namespace

int main() {
    std::printf("VSTv2 passes, %s build, 4 primes: ns per point and prime\n", KALVEX_VSTV2_TEST_LEVEL);
    std::printf("%4s %6s %6s %12s %12s\n", "len", "block", "depth", "fwd+square", "fwd+inverse");
    bench(1, 11);
    bench(3, 10);
    bench(5, 10);
    bench(7, 9);
    return 0;
}
