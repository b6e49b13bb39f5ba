#include "kalvex/constants/memory_model.h"

#include <algorithm>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/constants/constant.h"
#include "kalvex/constants/series/constant_series.h"
#include "kalvex/runtime/base/exceptions.h"

kxr_CBR_Sizing kxr_CBR_sizing = {nullptr, nullptr, nullptr, nullptr};

namespace {

constexpr km_u64 all_ones = ~km_u64{0};
// Decimal words of radix 10^19 (19 digits per 64-bit word).
constexpr km_u64 decimal_radix = 10'000'000'000'000'000'000ull;
constexpr km_u64 digits_per_decimal_word = 19;
// Words a result carries beyond the target precision through every phase.
constexpr km_u64 guard_words = 100;

km_u64 MUL(km_u64 L, km_u64 threads) {
    return km_MULv3::memory_c64(L, threads);
}

km_u64 even_down(km_u64 x) {
    return x & ~km_u64{1};
}

// The decimal words of D digits.
km_u64 decimal_words(km_u64 digits) {
    return digits / digits_per_decimal_word + 3;
}

// The RAM summation bound shared by the series estimates: two accumulators of
// a words and two chunk buffers of 2c words beside the scratch.
km_u64 summation_bytes(const kx_BSS_Memory& m) {
    return m.scratch_bytes + 16 * m.accumulator_words + 32 * m.chunk_words;
}

// The bound of a division after a summation: the product at the division's
// length, two numbers of pair_words words each that the summation leaves
// beside it, the division's working numbers and extra_words words more.
km_u64 division_bytes(km_u64 w, km_u64 threads, km_u64 pair_words, km_u64 extra_words) {
    return MUL(w + 109, threads) + 16 * pair_words + 8 * (kxr_division_words(w + guard_words) + extra_words);
}

kx_BSS_Memory first_row_memory(const kx_BSS& series, km_u64 words, km_u64 threads, kx_BSS_Table& table) {
    table.build(series, words, 1.0);
    return series.get_memory(table, 0, threads);
}

// The first (smallest) argument of a Log formula: its series sets the size of
// the summation buffers, which the later terms reuse.
km_u64 first_argument(const kxr_Constant_Log& log, std::int32_t algorithm) {
    const kxr_LogTermList& formula = log.formula(algorithm);
    return formula.count > 0 ? formula.pairs[0].key : 2;
}

// The swap estimate of a series whose first row is multiplied through files:
// (d2, m2) of the forward transforms of the row's products.
void first_row_transforms(const kx_BSS_Table& table, km_u64 io_bytes, km_u64 threads, km_u64& memory,
                          km_u64& disk_of_transforms) {
    const kx_BSS_Chunk& r0 = table.rows.front();
    km_u64 m2 = 0;
    km_u64 d2 = 0;
    km_MULv3::sizes_f_c64(d2, m2, even_down(r0.size + r0.end_precision), io_bytes, threads);
    memory = std::max(memory, m2);
    disk_of_transforms = d2;
}

}  // namespace

km_u64 kxr_division_words(km_u64 L) {
    // The same count the swap division sizing uses: L, L rounded up to even,
    // and ten words of slack.
    return L + ((L + 1) & ~km_u64{1}) + 10;
}

const char* kxr_memory_conversion_B(km_u64 base_words, km_u64 digits, km_u64 threads, km_u64& memory) {
    if (kxr_CBR_sizing.memory_B == nullptr || kxr_CBR_sizing.memory_tables == nullptr) {
        return kxr_maximum_size_exceeded;
    }
    const km_u64 dw = decimal_words(digits);
    const km_u64 x = kxr_CBR_sizing.memory_B(decimal_radix, dw, threads);
    const km_u64 y = kxr_CBR_sizing.memory_tables(decimal_radix, dw, threads);
    if (x == all_ones || y == all_ones) {
        return kxr_maximum_size_exceeded;
    }
    memory = std::max({memory, x + 8 * base_words + 8 * dw, y + 8 * base_words});
    return nullptr;
}

const char* kxr_sizes_conversion_S(km_u64 disk_base, km_u64 base_words, km_u64 digits, km_u64 budget,
                                   km_u64 io_bytes, km_u64 threads, km_u64& memory, km_u64& disk) {
    if (kxr_CBR_sizing.sizes_S == nullptr || kxr_CBR_sizing.sizes_S_mul == nullptr) {
        return kxr_maximum_size_exceeded;
    }
    const km_u64 dw = decimal_words(digits);
    km_u64 x1 = 0, x2 = 0, y0 = 0, y1 = 0, y2 = 0, y3 = 0;
    if (kxr_CBR_sizing.sizes_S(decimal_radix, dw, budget, io_bytes, threads, x1, x2) != 0 ||
        kxr_CBR_sizing.sizes_S_mul(decimal_radix, dw, budget, io_bytes, threads, y0, y1, y2, y3) != 0) {
        return kxr_maximum_size_exceeded;
    }
    memory = std::max({memory, x1, y2});
    disk = std::max({disk, disk_base + 8 * base_words + 2 * y3, disk_base + x2 + 8 * (dw + base_words)});
    return nullptr;
}

km_u64 kxr_series_memory_B(const kx_BSS& series, km_u64 words, km_u64 threads) {
    kx_BSS_Table table;
    const kx_BSS_Memory m = first_row_memory(series, words, threads, table);
    return std::max(summation_bytes(m), division_bytes(words, threads, m.accumulator_words + m.chunk_words, 0));
}

void kxr_series_sizes_S(const kx_BSS& series, km_u64 words, km_u64 budget, km_u64 io_bytes, km_u64 threads,
                        km_u64& memory, km_u64& disk) {
    memory = budget;
    disk = 0;
    kx_BSS_Table table;
    table.build(series, words, 1.0);
    km_u64 d2 = 0;
    first_row_transforms(table, io_bytes, threads, memory, d2);
    disk = std::max(disk, d2 + 8 * (3 * (words + guard_words) + 5 * table.rows.front().size));
    // The merge of a block into the tail holds the block's three numbers and
    // the tail's two beside its products, and they keep the room they were
    // summed in: a block summed in the buffer is stored at its recursion's
    // capacity, the tail the start summed at its accumulators' (a merged
    // tail stays within w + 100 words). Measured at a million digits, both
    // are up to half as large again as the row's size.
    km_u64 block_words = 0;
    km_u64 tail_words = words + guard_words;
    for (km_u64 row = 0; row < table.rows.size(); row++) {
        block_words = std::max(block_words, series.recursion_memory(table.rows[row].size, 1, threads).words);
        tail_words = std::max(tail_words, series.get_memory(table, row, threads).accumulator_words);
    }
    disk = std::max(disk, d2 + 8 * (3 * (words + guard_words) + 3 * block_words + 2 * tail_words));
    const kx_BSS_Memory m = series.get_memory(table, table.rows.size() - 1, threads);
    memory = std::max(memory, summation_bytes(m));
    km_MULv3::sizes_f_c64_div(0, words + guard_words, io_bytes, threads, memory, disk);
}

// ---------------------------------------------------------------------------
// The precision-truncated table

void kx_BSS_Table::build_ASR(const kx_BSS& series, km_u64 words_, km_u64 memory_budget, km_u64 threads,
                             double reach) {
    const km_u64 N = series.get_terms(words_);
    words = words_;
    first_term = 0;
    terms = N;
    rows.clear();
    const double limit = static_cast<double>(words_) * reach * kx_nats_per_word;
    auto precision_of = [&](km_u64 i) { return kx_nats_to_words(series.log_precision(i, N)); };

    const km_u64 b = series.find_chunk_end(0, N, limit);
    rows.push_back({precision_of(0), series.words_between(0, b), precision_of(b), 0, b, 0});
    if (b == N) {
        return;
    }
    km_u64 a = b;
    bool asr = false;
    double size_limit = 0;
    km_u64 tail = 0;
    do {
        const km_u64 e = asr ? series.find_size_end(a, N, size_limit) : series.find_chunk_end(a, N, limit);
        const km_u64 pa = precision_of(a);
        const km_u64 s = series.words_between(a, e);
        const km_u64 pe = precision_of(e);
        if (!asr) {
            const kx_BSS_RecursionMemory r = series.recursion_memory(s, 0, threads);
            if (memory_budget == 0 || 40 * r.words + r.scratch_bytes + 16 * pa < memory_budget) {
                // From here on every row is an ASR row of this integer size.
                size_limit = static_cast<double>(s) * kx_nats_per_word;
                asr = true;
                tail = s;
                continue;
            }
        }
        rows.push_back({pa, s, pe, a, e, static_cast<std::uint8_t>(asr ? 1 : 0)});
        tail = series.words_between(e, N);
        a = e;
    } while (N - a > 1000 || rows.front().size < tail);
    // The last row always reaches N: when the loop ends right after switching
    // to ASR rows, a row ending at the switching chunk's end would leave the
    // terms beyond it unsummed.
    if (a != N) {
        rows.push_back({precision_of(a), series.words_between(a, N), 0, a, N, static_cast<std::uint8_t>(asr ? 1 : 0)});
    }
}

// ---------------------------------------------------------------------------
// RAM estimates (slot 9). words = 0 only asks whether the algorithm is offered.

namespace {

// The frame of every RAM estimate: the computation's own phases (which decide
// for themselves what an algorithm not offered needs), then the radix
// conversion of the result from conversion_words words.
template <class Phases>
bool ram_estimate(bool offered, km_u64 w, km_u64 conversion_words, km_u64 digits, km_u64 threads, km_u64& memory,
                  Phases&& phases) {
    if (w == 0) {
        return offered;
    }
    memory = phases();
    kxr_memory_conversion_B(conversion_words, digits, threads, memory);
    return true;
}

// Hands size the series of algorithm 0 (first) or 1 (second) and returns its
// answer; any other index has no series and sizes nothing.
template <class First, class Second, class Size>
auto with_algorithm_series(std::int32_t algorithm, First first, Second second, Size&& size)
    -> decltype(size(first())) {
    if (algorithm == 0) {
        return size(first());
    }
    if (algorithm == 1) {
        return size(second());
    }
    return decltype(size(first()))();
}

// Zeta(3) and Catalan: the summation of the series of algorithm 0 or 1 (any
// other index, the conversion alone), converted from w words.
template <class First, class Second>
bool two_series_ram_estimate(bool offered, std::int32_t algorithm, First first, Second second, km_u64 w,
                             km_u64 digits, km_u64 threads, km_u64& memory) {
    return ram_estimate(offered, w, w, digits, threads, memory, [&] {
        return with_algorithm_series(algorithm, first, second,
                                     [&](const kx_BSS& series) { return kxr_series_memory_B(series, w, threads); });
    });
}

}  // namespace

bool kxr_Constant_Sqrt::get_memory_B(std::int32_t algorithm, km_u64 w, km_u64 digits, km_u64 threads,
                                     km_u64& memory) const {
    return ram_estimate(offers(algorithm), w, w + guard_words, digits, threads, memory, [&] {
        const km_u64 product = MUL(w + 108, threads);
        if (product == all_ones) {
            // A length no product covers has no estimate; reported as the
            // program's own exception so the top level can show it.
            throw km_exception(0, kxr_maximum_size_exceeded);
        }
        return product + 8 * (2 * w + 209);
    });
}

bool kxr_Constant_E::get_memory_B(std::int32_t algorithm, km_u64 w, km_u64 digits, km_u64 threads,
                                  km_u64& memory) const {
    return ram_estimate(offers(algorithm), w, w + guard_words, digits, threads, memory, [&]() -> km_u64 {
        if (!offers(algorithm)) {
            return 0;
        }
        // Three recursion numbers and the scratch; then the division of the two
        // results with the quotient beside them.
        const kx_BSS_RecursionMemory r = kxr_series_e(algorithm == 1).recursion_memory(w + guard_words, 1, threads);
        return std::max(24 * r.words + r.scratch_bytes, division_bytes(w, threads, r.words, w + 102));
    });
}

bool kxr_Constant_Pi::get_memory_B(std::int32_t algorithm, km_u64 w, km_u64 digits, km_u64 threads,
                                   km_u64& memory) const {
    return ram_estimate(offers(algorithm), w, w + guard_words, digits, threads, memory, [&]() -> km_u64 {
        return with_algorithm_series(
            algorithm, kxr_series_pi_chudnovsky, kxr_series_pi_ramanujan, [&](const kx_BSS& series) -> km_u64 {
                kx_BSS_Table table;
                const kx_BSS_Memory m = first_row_memory(series, w, threads, table);
                // Summation; division; inverse square root beside the quotient;
                // the final product of the two.
                return std::max({summation_bytes(m),
                                 division_bytes(w, threads, m.accumulator_words + m.chunk_words, 0),
                                 MUL(w + 108, threads) + 16 * w + 1640 + 8 * (w + 106),
                                 MUL(2 * (w + guard_words), threads) + 16 * w + 1640});
            });
    });
}

bool kxr_Constant_ArcCoth::get_memory_B(std::int32_t algorithm, km_u64 w, km_u64 digits, km_u64 threads,
                                        km_u64& memory) const {
    // One series whatever the index: the question alone tells the offered one.
    return ram_estimate(offers(algorithm), w, w, digits, threads, memory,
                        [&] { return kxr_series_memory_B(kxr_series_arccoth(n), w, threads); });
}

bool kxr_Constant_Log::get_memory_B(std::int32_t algorithm, km_u64 w, km_u64 digits, km_u64 threads,
                                    km_u64& memory) const {
    return ram_estimate(offers(algorithm), w, w + guard_words, digits, threads, memory, [&] {
        km_u64 need = 0;
        if (!offers(algorithm)) {
            return need;
        }
        // Every term's series is summed in turn. The smallest argument has the
        // most terms, but product memory does not grow evenly with length (a
        // transform length steps up where a shorter row's does not), so every
        // term's need is taken, not only the first one's.
        const kxr_LogTermList& terms = formula(algorithm);
        const km_u64 count = std::max<km_u64>(terms.count, 1);
        for (km_u64 i = 0; i < count; ++i) {
            const km_u64 x = terms.count > 0 ? terms.pairs[i].key : first_argument(*this, algorithm);
            kx_BSS_Table table;
            const kx_BSS_Memory m = first_row_memory(kxr_series_arccoth(x), w, threads, table);
            // The accumulated sum of the earlier terms lies beside every phase.
            need = std::max({need, summation_bytes(m) + 8 * (w + guard_words),
                             division_bytes(w, threads, m.accumulator_words + m.chunk_words, w + guard_words)});
        }
        return need;
    });
}

bool kxr_Constant_Zeta3::get_memory_B(std::int32_t algorithm, km_u64 w, km_u64 digits, km_u64 threads,
                                      km_u64& memory) const {
    return two_series_ram_estimate(offers(algorithm), algorithm, kxr_series_zeta3_az2, kxr_series_zeta3_az1, w,
                                   digits, threads, memory);
}

bool kxr_Constant_Lemniscate::get_memory_B(std::int32_t algorithm, km_u64 w, km_u64 digits, km_u64 threads,
                                           km_u64& memory) const {
    return ram_estimate(offers(algorithm), w, w, digits, threads, memory, [&]() -> km_u64 {
        if (!offers(algorithm)) {
            return 0;
        }
        // The first term's result waits beside the second term's summation,
        // in the p + 3 words the division gave it. The second series, of the
        // smaller argument, has fewer but larger terms: its summation can
        // need more than the first's.
        return std::max(kxr_series_memory_B(kxr_series_lemniscate(algorithm, 0), w, threads),
                        kxr_series_memory_B(kxr_series_lemniscate(algorithm, 1), w, threads) + 8 * (w + 3));
    });
}

bool kxr_Constant_Catalan::get_memory_B(std::int32_t algorithm, km_u64 w, km_u64 digits, km_u64 threads,
                                        km_u64& memory) const {
    return two_series_ram_estimate(offers(algorithm), algorithm, kxr_series_catalan_lupas,
                                   kxr_series_catalan_huvent, w, digits, threads, memory);
}

bool kxr_Constant_BrentMcMillan::get_memory_B(std::int32_t algorithm, km_u64 w, km_u64 digits, km_u64 threads,
                                              km_u64& memory) const {
    return ram_estimate(offers(algorithm), w, w + guard_words, digits, threads, memory, [&]() -> km_u64 {
        if (!offers(algorithm)) {
            return 0;
        }
        const Series_EulerGamma_BM_AB series = kxr_series_euler_ab(algorithm == 0 ? k - 1 : k);
        kx_BSS_Table table;
        const kx_BSS_Memory m = first_row_memory(series, w, threads, table);
        // Three accumulators and three chunk buffers; then the division with
        // the chunk bound and the result beside it.
        return std::max(24 * m.accumulator_words + 48 * m.chunk_words + m.scratch_bytes,
                        division_bytes(w, threads, m.chunk_words, w + 102));
    });
}

// ---------------------------------------------------------------------------
// Swap-mode estimates (slot 10): memory starts at the budget, disk at 0.

namespace {

// What a swap-mode estimate is asked, and where it answers.
struct SwapCall {
    km_u64 w;
    km_u64 digits;
    km_u64 budget;
    km_u64 io_bytes;
    km_u64 threads;
    km_u64& memory;
    km_u64& disk;
};

// The frame of every swap-mode estimate: the computation's own phases, then
// the radix conversion of the result from conversion_words words, on top of
// disk_base bytes the result's companions keep on disk.
template <class Phases>
bool swap_estimate(bool offered, const SwapCall& c, km_u64 disk_base, km_u64 conversion_words, Phases&& phases) {
    if (c.w == 0) {
        return offered;
    }
    c.memory = c.budget;
    c.disk = 0;
    phases();
    kxr_sizes_conversion_S(disk_base, conversion_words, c.digits, c.budget, c.io_bytes, c.threads, c.memory, c.disk);
    return true;
}

// ArcCoth, Zeta(3), the lemniscate and Catalan: one summation and division,
// converted from w words.
template <class Phases>
bool series_swap_estimate(bool offered, const SwapCall& c, Phases&& phases) {
    return swap_estimate(offered, c, 0, c.w, phases);
}

void series_sizes_S(const kx_BSS& series, const SwapCall& c) {
    kxr_series_sizes_S(series, c.w, c.budget, c.io_bytes, c.threads, c.memory, c.disk);
}

// Zeta(3) and Catalan: the series of algorithm 0 or 1; any other index is
// sized by the conversion alone.
template <class First, class Second>
bool two_series_swap_estimate(bool offered, std::int32_t algorithm, First first, Second second, const SwapCall& c) {
    return series_swap_estimate(offered, c, [&] {
        with_algorithm_series(algorithm, first, second, [&](const kx_BSS& series) { series_sizes_S(series, c); });
    });
}

}  // namespace

bool kxr_Constant_Sqrt::get_memory_S(std::int32_t algorithm, km_u64 w, km_u64 digits, km_u64 budget,
                                     km_u64 io_bytes, km_u64 threads, km_u64& memory, km_u64& disk) const {
    const SwapCall c{w, digits, budget, io_bytes, threads, memory, disk};
    return swap_estimate(offers(algorithm), c, 0, w + guard_words, [&] {
        km_MULv3::sizes_f_c64_mul(0, w + guard_words, io_bytes, threads, memory, disk);
    });
}

bool kxr_Constant_E::get_memory_S(std::int32_t algorithm, km_u64 w, km_u64 digits, km_u64 budget, km_u64 io_bytes,
                                  km_u64 threads, km_u64& memory, km_u64& disk) const {
    const SwapCall c{w, digits, budget, io_bytes, threads, memory, disk};
    return swap_estimate(offers(algorithm), c, 0, w + guard_words, [&] {
        const km_u64 h = (w + guard_words) / 2 + 4;
        km_u64 d2 = 0;
        km_u64 m2 = 0;
        km_MULv3::sizes_f_c64(d2, m2, 2 * h, io_bytes, threads);
        memory = std::max(memory, m2);
        disk = std::max(disk, 64 * h + d2);
        km_MULv3::sizes_f_c64_div(0, w + guard_words, io_bytes, threads, memory, disk);
    });
}

bool kxr_Constant_Pi::get_memory_S(std::int32_t algorithm, km_u64 w, km_u64 digits, km_u64 budget,
                                   km_u64 io_bytes, km_u64 threads, km_u64& memory, km_u64& disk) const {
    const SwapCall c{w, digits, budget, io_bytes, threads, memory, disk};
    return swap_estimate(offers(algorithm), c, 8 * (w + guard_words), w + guard_words, [&] {
        with_algorithm_series(algorithm, kxr_series_pi_chudnovsky, kxr_series_pi_ramanujan,
                              [&](const kx_BSS& series) {
                                  series_sizes_S(series, c);
                                  km_MULv3::sizes_f_c64_mul(8 * (w + guard_words), w + guard_words, io_bytes,
                                                            threads, memory, disk);
                                  km_u64 d3 = 0;
                                  km_u64 m3 = 0;
                                  km_MULv3::sizes_f_c64(d3, m3, 2 * (w + guard_words), io_bytes, threads);
                                  memory = std::max(memory, m3);
                                  disk = std::max(disk, d3 + 32 * (w + guard_words));
                              });
    });
}

bool kxr_Constant_ArcCoth::get_memory_S(std::int32_t algorithm, km_u64 w, km_u64 digits, km_u64 budget,
                                        km_u64 io_bytes, km_u64 threads, km_u64& memory, km_u64& disk) const {
    const SwapCall c{w, digits, budget, io_bytes, threads, memory, disk};
    return series_swap_estimate(offers(algorithm), c, [&] { series_sizes_S(kxr_series_arccoth(n), c); });
}

bool kxr_Constant_Zeta3::get_memory_S(std::int32_t algorithm, km_u64 w, km_u64 digits, km_u64 budget,
                                      km_u64 io_bytes, km_u64 threads, km_u64& memory, km_u64& disk) const {
    const SwapCall c{w, digits, budget, io_bytes, threads, memory, disk};
    return two_series_swap_estimate(offers(algorithm), algorithm, kxr_series_zeta3_az2, kxr_series_zeta3_az1, c);
}

bool kxr_Constant_Lemniscate::get_memory_S(std::int32_t algorithm, km_u64 w, km_u64 digits, km_u64 budget,
                                           km_u64 io_bytes, km_u64 threads, km_u64& memory, km_u64& disk) const {
    const SwapCall c{w, digits, budget, io_bytes, threads, memory, disk};
    return series_swap_estimate(offers(algorithm), c, [&] {
        if (offers(algorithm)) {
            series_sizes_S(kxr_series_lemniscate(algorithm, 0), c);
        }
    });
}

bool kxr_Constant_Catalan::get_memory_S(std::int32_t algorithm, km_u64 w, km_u64 digits, km_u64 budget,
                                        km_u64 io_bytes, km_u64 threads, km_u64& memory, km_u64& disk) const {
    const SwapCall c{w, digits, budget, io_bytes, threads, memory, disk};
    return two_series_swap_estimate(offers(algorithm), algorithm, kxr_series_catalan_lupas,
                                    kxr_series_catalan_huvent, c);
}

bool kxr_Constant_Log::get_memory_S(std::int32_t algorithm, km_u64 w, km_u64 digits, km_u64 budget,
                                    km_u64 io_bytes, km_u64 threads, km_u64& memory, km_u64& disk) const {
    const SwapCall c{w, digits, budget, io_bytes, threads, memory, disk};
    return swap_estimate(offers(algorithm), c, 0, w + guard_words, [&] {
        if (!offers(algorithm)) {
            return;
        }
        kx_BSS_Table table;
        table.build(kxr_series_arccoth(first_argument(*this, algorithm)), w, 1.0);
        km_u64 d2 = 0;
        first_row_transforms(table, io_bytes, threads, memory, d2);
        disk = std::max(disk, d2 + 32 * (w + guard_words) + 40 * table.rows.front().size);
        km_MULv3::sizes_f_c64_div(8 * (w + guard_words), w + guard_words, io_bytes, threads, memory, disk);
    });
}

bool kxr_Constant_BrentMcMillan::get_memory_S(std::int32_t algorithm, km_u64 w, km_u64 digits, km_u64 budget,
                                              km_u64 io_bytes, km_u64 threads, km_u64& memory, km_u64& disk) const {
    const SwapCall c{w, digits, budget, io_bytes, threads, memory, disk};
    return swap_estimate(offers(algorithm), c, 8 * (w + guard_words), w + guard_words, [&] {
        if (!offers(algorithm)) {
            return;
        }
        const Series_EulerGamma_BM_AB series = kxr_series_euler_ab(algorithm == 0 ? k - 1 : k);
        kx_BSS_Table table;
        table.build(series, w, 1.0);
        km_u64 d2 = 0;
        first_row_transforms(table, io_bytes, threads, memory, d2);
        disk = std::max(disk, d2 + 48 * (table.rows.front().size + w + guard_words));
        // The tail merge keeps the transform of Q1 from its first product
        // until the transform of Q0 replaces it, and meanwhile forms two
        // plain products (T0 Q1^3, R0 Q1^2) with two transforms of their own:
        // three transforms at once, where d2 counts two.
        disk = std::max(disk, d2 + d2 / 2 + 48 * (table.rows.front().size + w + guard_words));
        const kx_BSS_Memory m = series.get_memory(table, table.rows.size() - 1, threads);
        memory = std::max(memory, 24 * m.accumulator_words + 48 * m.chunk_words + m.scratch_bytes);
        km_MULv3::sizes_f_c64_div(0, w + guard_words, io_bytes, threads, memory, disk);
    });
}
