/*
 * Plans a binary-splitting summation before any big number is computed. A series supplies its term
 * count and its sizes and precisions in nats. Bisection on those estimates finds split points and
 * chunk ends, the table builder turns the chunk ends into rows, and the memory functions turn rows
 * into word and byte bounds. A table must therefore be built before its memory is asked for. The
 * series methods are const and work on locals, so a bound depends only on the series, the table
 * and the arguments.
 */
#include "kalvex/constants/series/series_engine.h"

#include <algorithm>
#include <cmath>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/number_format.h"

namespace {

// 0.5 + ln(2 pi) / 2: the constant of Stirling's formula for ln(x!).
constexpr double stirling_constant = 1.4189385332046727;
constexpr double two_to_63 = 9223372036854775808.0;
constexpr km_u64 top_bit = km_u64{1} << 63;

// A table keeps adding rows while more than this many terms remain.
constexpr km_u64 last_row_terms = 1000;
// Levels summed by the closing loop of parallel_memory: every halving adds
// the overhead again, and 64 halvings exhaust any 64-bit word count.
constexpr int halving_levels = 64;
// Bytes of alignment slack each forked level adds to the product scratch.
constexpr km_u64 scratch_slack_bytes = 16;

km_u64 memory_c64(km_u64 length, km_u64 threads) { return km_MULv3::memory_c64(length, threads); }

}  // namespace

double kx_log_factorial(double x) {
    // The logarithm would be minus infinity at x = 0, so 0! and 1! get their exact value 0 here.
    // For x = 10 the formula gives 10.5 * 1.302585 + 1.418939 = 15.096, against ln(10!) = 15.104.
    if (x <= 1) return 0;
    return (x + 0.5) * (std::log(x) - 1) + stirling_constant;
}

double kx_u64_to_double(km_u64 x) {
    // Halving brings the value into the signed range, and doubling afterwards only raises the
    // exponent. The bit lost by the shift is worth 1, far below the spacing of 2048 between
    // doubles of this size.
    if (x & top_bit) return static_cast<double>(x >> 1) * 2.0;
    return static_cast<double>(static_cast<std::int64_t>(x));
}

double kx_log_factorial_u64(km_u64 x) { return kx_log_factorial(kx_u64_to_double(x)); }

km_u64 kx_double_to_u64(double x) {
    // Sizes and precisions are never negative in exact arithmetic; a rounding
    // just below zero must not wrap into an enormous count.
    if (!(x > 0)) return 0;
    // The difference must fit a signed 64-bit integer, so x has to be below 2^64. For 2^63 + 2048
    // the subtraction leaves 2048, and the top bit restores the rest.
    if (x >= two_to_63) return static_cast<km_u64>(static_cast<std::int64_t>(x - two_to_63)) | top_bit;
    return static_cast<km_u64>(static_cast<std::int64_t>(x));
}

// Zero or negative nats still give 2 words. For 100 nats, 100 * 0.02254 = 2.25 truncates to 2 and
// the result is 4.
km_u64 kx_nats_to_words(double nats) { return kx_double_to_u64(nats * kx_words_per_nat) + 2; }

// ---- kx_BSS ------------------------------------------------------------------

km_u64 kx_BSS::PrecisionAtIndex(km_u64, km_u64) const {
    throw km_exception(0, "kx_BSS::PrecisionAtIndex() is required to use ASR.");
}

// Equal indices give 2 words, a minimum that kx_BSS_Table::build relies on to end its loop.
km_u64 kx_BSS::words_between(km_u64 a, km_u64 b) const {
    const double grown = log_size(kx_u64_to_double(b)) - log_size(kx_u64_to_double(a));
    return kx_double_to_u64(grown * kx_words_per_nat) + 2;
}

km_u64 kx_BSS::digits_between(km_u64 a, km_u64 b) const {
    const double grown = log_size(kx_u64_to_double(b)) - log_size(kx_u64_to_double(a));
    return kx_double_to_u64(grown * kx_digits_per_nat) + 1;
}

// Bisects for the first index whose log_size reaches the mean of the two ends, which needs a
// log_size that does not fall over the range. As ln(n!) grows faster than n, a factorial series
// splits past the middle: for [0, 1000) the target is about 2956 nats, and index 500 reaches only
// about 2611.
km_u64 kx_BSS::find_split(km_u64 lo, km_u64 hi) const {
    const double target = (log_size(kx_u64_to_double(lo)) + log_size(kx_u64_to_double(hi))) * 0.5;
    while (hi - lo > 1) {
        const km_u64 mid = lo + ((hi - lo) >> 1);
        if (target > log_size(kx_u64_to_double(mid))) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return hi;
}

// As mid moves right the grown size rises and the remaining worth falls, so the test flips once
// and bisection applies. With lo < end the result is greater than lo, so a chunk holds at least
// one term; end itself comes back when every probe passes.
km_u64 kx_BSS::find_chunk_end(km_u64 lo, km_u64 end, double limit) const {
    const double base = log_size(kx_u64_to_double(lo));
    km_u64 hi = end;
    while (hi - lo > 1) {
        const km_u64 mid = lo + ((hi - lo) >> 1);
        const double grown = log_size(kx_u64_to_double(mid)) - base;
        // Always against the end given: the precision the rest of the series
        // still needs beyond mid.
        const double worth = log_precision(mid, end);
        if (std::min(limit, worth) > grown) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return hi;
}

// The given hi is not probed, so it is also the result when size is not reached before it.
km_u64 kx_BSS::find_size_end(km_u64 lo, km_u64 hi, double size) const {
    const double base = log_size(kx_u64_to_double(lo));
    while (hi - lo > 1) {
        const km_u64 mid = lo + ((hi - lo) >> 1);
        if (size > log_size(kx_u64_to_double(mid)) - base) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return hi;
}

// d is the size of one number at the current level. With words = 1000, an overhead of 10 and 8
// tasks it runs 510, 265, 142, 81 over three forked levels. The closing loop then adds the sizes
// further down, which settle at 20, and the sum is shifted by 3 because each of the 8 branches
// needs its own share.
kx_BSS_RecursionMemory kx_BSS::parallel_memory(km_u64 words, km_u64 tasks, km_u64 threads) const {
    const km_u64 ovh = memory_overhead;
    const km_u64 t = std::min(threads, tasks);
    km_u64 d = words / 2 + ovh;
    km_u64 scratch = memory_c64(2 * d, t);
    km_u64 levels = 0;
    while (tasks > 1) {
        d = d / 2 + ovh;
        ++levels;
        // Each forked level halves the scratch, so the need of a deep product
        // counts double per level above it.
        scratch = std::max(scratch, (memory_c64(2 * d, std::min(tasks, t)) + scratch_slack_bytes) << levels);
        // Rounding up follows the larger half of the budget: 5 tasks become 3, 2, 1, which makes
        // three levels.
        tasks = (tasks + 1) >> 1;
    }
    km_u64 s = d;
    for (int i = 0; i < halving_levels; ++i) {
        d = ovh + d / 2;
        s += d;
    }
    return {s << levels, scratch};
}

kx_BSS_RecursionMemory kx_BSS::recursion_memory(km_u64 words, km_u64 serial_levels, km_u64 threads) const {
    if (threads <= 1) return parallel_memory(words, threads, threads);
    if (serial_levels == 0) return parallel_memory(words, 2 * threads, threads);
    const km_u64 ovh = memory_overhead;
    const km_u64 d = words / 2 + ovh;
    km_u64 scratch = memory_c64(2 * d, threads);
    km_u64 s = d;
    km_u64 g = d;
    // The first serial level is already in s, so serial_levels = 1 skips this loop. These levels
    // are added unshifted because their halves run in turn; only the forked part below is
    // multiplied by its branches.
    for (km_u64 i = 1; i < serial_levels; ++i) {
        g = g / 2 + ovh;
        s += g;
    }
    const kx_BSS_RecursionMemory below = parallel_memory(g, 2 * threads, threads);
    return {s + below.words, std::max(scratch, below.scratch_bytes)};
}

kx_BSS_Memory kx_BSS::get_memory_from(const kx_BSS_Table& table, km_u64 first_row, km_u64 threads,
                                      km_u64 first_scratch) const {
    // at() throws for a row beyond the table, which also rules out an empty table before back() is
    // used below.
    const kx_BSS_Chunk& first = table.rows.at(first_row);
    kx_BSS_Memory memory{first_scratch, memory_overhead + first.precision, 0};
    for (km_u64 j = first_row; j < table.rows.size(); ++j) {
        const kx_BSS_RecursionMemory row = recursion_memory(table.rows[j].size, 1, threads);
        memory.scratch_bytes = std::max(memory.scratch_bytes, row.scratch_bytes);
        memory.chunk_words = std::max(memory.chunk_words, row.words);
    }
    // The last row is computed straight into the accumulators.
    const kx_BSS_RecursionMemory last = recursion_memory(table.rows.back().size, 1, threads);
    memory.accumulator_words = std::max(memory.accumulator_words, 2 * last.words);
    memory.scratch_bytes = std::max(memory.scratch_bytes, last.scratch_bytes);
    return memory;
}

kx_BSS_Memory kx_BSS::get_memory(const kx_BSS_Table& table, km_u64 first_row, km_u64 threads) const {
    const kx_BSS_Chunk& first = table.rows.at(first_row);
    // The first fold multiplies the accumulator (end_precision words) by the
    // row's integers (size words).
    const km_u64 fold = memory_c64(2 * ((first.end_precision + first.size) / 2 + memory_overhead), threads);
    return get_memory_from(table, first_row, threads, fold);
}

// ---- kx_BSS_Table --------------------------------------------------------------

void kx_BSS_Table::build(const kx_BSS& series, km_u64 target_words, double reach) {
    const km_u64 N = series.get_terms(target_words);
    words = target_words;
    first_term = 0;
    terms = N;
    rows.clear();
    // The nats a row's integers may reach: 100 words at reach 0.5 give 50 * 44.36 = 2218.
    const double limit = kx_u64_to_double(target_words) * reach * kx_nats_per_word;
    auto precision_at = [&](km_u64 i) { return kx_nats_to_words(series.log_precision(i, N)); };

    km_u64 a = 0;
    km_u64 b = 0;
    km_u64 tail = 0;
    // Each pass moves b right, so the loop ends at the latest with b = N: no terms remain and tail
    // is 2, which the first row's size cannot be below. Before that it goes on while many terms
    // remain or the tail's integers would outgrow the first row's.
    do {
        b = series.find_chunk_end(a, N, limit);
        rows.push_back({precision_at(a), series.words_between(a, b), precision_at(b), a, b, 0});
        tail = series.words_between(b, N);
        a = b;
    } while (N - b > last_row_terms || rows.front().size < tail);
    // The remainder has no successor, hence its end precision of 0. Without the test, a loop that
    // stopped at N would be followed by an empty row.
    if (b != N) rows.push_back({precision_at(b), tail, 0, b, N, 0});
}

km_u64 kx_BSS_Table::print() const {
    kmb_CON_print_u64_commas(first_term, 0);
    kmb_CON_print(" : ");
    kmb_CON_print_u64_commas(terms, 0);
    kmb_CON_print("\n");
    kmb_CON_print("   #         Precision                 b             Terms  ASR\n");
    constexpr km_u64 index_width = 4;
    constexpr km_u64 column_width = 16;
    for (km_u64 i = 0; i < rows.size(); ++i) {
        const kx_BSS_Chunk& row = rows[i];
        kmb_CON_print_u64_right(i, index_width);
        kmb_CON_print("  ");
        kmb_CON_print_u64_right(row.precision, column_width);
        kmb_CON_print("  ");
        kmb_CON_print_u64_right(row.end, column_width);
        kmb_CON_print("  ");
        kmb_CON_print_u64_right(row.end - row.first, column_width);
        kmb_CON_print("  ");
        kmb_CON_print(row.ASR ? "yes" : " no");
        kmb_CON_print("  ");
        // Percentage of the terms still to come after this row: end 500 of 2000 terms prints 75.
        kmb_CON_print_g(kx_u64_to_double(terms - row.end) * 100 / kx_u64_to_double(terms));
        kmb_CON_print("\n");
    }
    return rows.size();
}
