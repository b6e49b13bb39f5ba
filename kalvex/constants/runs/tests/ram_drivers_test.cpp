#include "kalvex/constants/runs/ram_drivers.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/constants/catalogue.h"
#include "kalvex/constants/computation.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/testing/child_process.h"

namespace {

using kalvex_test::run_in_child;
using kalvex_test::strip_colours;

// The tests run with the baseline build's tables, whose transform rows
// multiply with Karatsuba and need no twiddle tables.
const km_MULv3::TwiddleTables no_tables{};
// What the compute driver adds to the working memory it reserves.
constexpr km_u64 heap_margin = 1'048'592;
// The estimates count the numbers, not the allocator's own words around each
// block (owner word, header, trailing guard, alignment: at most 64 bytes),
// which the driver's margin covers.
constexpr km_u64 block_overhead_bound = 64;

// The binary result as the digit output receives it.
struct Result {
    std::vector<km_u64> words;
    std::int64_t exp = 0;
    std::int32_t sign = 1;
};

Result captured;
int hex_calls = 0;

void capture_hex(kxr_Computation&, const kob_cdi_GFP&) {
    ++hex_calls;
}

void capture_decimal(kxr_Computation&, const kob_cdi_GFP& result) {
    captured.words.assign(result.T, result.T + result.L);
    captured.exp = result.exp;
    captured.sign = result.sign;
}

// The size in words the settings derive from a decimal digit count.
km_u64 words_for_digits(km_u64 digits) {
    const auto hex = static_cast<km_u64>(static_cast<double>(digits) * 0.8304820237218407) + 1;
    return hex / 16 + 2;
}

struct Computed {
    Result result;
    km_u64 words = 0;
    km_u64 estimate = 0;    // the constant's own RAM estimate
    km_u64 peak_bytes = 0;  // the working heap's high-water mark
    km_u64 peak_blocks = 0;
    km_u64 live_blocks = 0;
};

// One computation as the compute driver makes it: the working heap of the
// estimate plus the margin, the stopwatch running, the constant's run.
Computed compute(kxr_Constant& constant, std::int32_t algorithm, km_u64 digits, km_u64 threads, km_u64 parameter) {
    Computed run;
    run.words = words_for_digits(digits);
    constant.check_parameter(run.words);
    EXPECT_TRUE(constant.get_memory_B(algorithm, run.words, digits, threads, run.estimate));

    kmb_Heap heap;
    heap.init(nullptr, run.estimate + heap_margin);
    kxr_Computation computation;
    computation.p = run.words;
    computation.dec = digits;
    computation.param = parameter;
    computation.threads = threads;
    computation.heap = &heap;
    computation.memory_bytes = run.estimate;
    computation.tables = &no_tables;
    computation.name_short = constant.get_name_short();
    computation.event_log.open(nullptr);
    kxr_Computation::digit_output = {capture_hex, capture_decimal};
    captured = Result{};

    computation.stopwatch.start();
    constant.run_B(algorithm, computation);

    kxr_Computation::digit_output = {nullptr, nullptr};
    computation.event_log.close();
    run.result = captured;
    run.peak_bytes = heap.high_water - heap.base;
    run.peak_blocks = heap.peak_count;
    run.live_blocks = heap.live_count;
    heap.destroy();
    return run;
}

// The exact value of a result.
void to_mpfr(mpfr_t out, const Result& r) {
    mpz_t z;
    mpz_init(z);
    mpz_import(z, r.words.size(), -1, sizeof(km_u64), 0, 0, r.words.data());
    mpfr_set_prec(out, static_cast<mpfr_prec_t>(64 * r.words.size() + 64));
    mpfr_set_z_2exp(out, z, 64 * r.exp, MPFR_RNDN);
    if (r.sign == 0) {
        mpfr_neg(out, out, MPFR_RNDN);
    }
    mpz_clear(z);
}

using Reference = std::function<void(mpfr_t value)>;

// A reference value from MPFR, a few words beyond the results it checks;
// made once and shared by the runs of one size.
class Exact {
public:
    Exact(const Reference& reference, km_u64 words) {
        mpfr_init2(value, static_cast<mpfr_prec_t>(64 * (words + 8)));
        reference(value);
    }
    explicit Exact(const Result& result) {
        mpfr_init(value);
        to_mpfr(value, result);
    }
    ~Exact() { mpfr_clear(value); }
    Exact(const Exact&) = delete;
    Exact& operator=(const Exact&) = delete;

    // log2 of |result - this|; far below any precision when they are equal.
    long error_bits(const Result& result) const {
        mpfr_t ours, difference;
        mpfr_init(ours);
        to_mpfr(ours, result);
        mpfr_init2(difference, mpfr_get_prec(value) + mpfr_get_prec(ours) + 64);
        mpfr_sub(difference, ours, value, MPFR_RNDN);
        const long e = mpfr_zero_p(difference) ? std::numeric_limits<long>::min() : mpfr_get_exp(difference);
        mpfr_clears(ours, difference, nullptr);
        return e;
    }

    mpfr_t value;
};

// The digits asked for sit in the hexadecimal digits the size is derived
// from: words - 2 words after the point. The result must be good to at least
// one word more.
void expect_guaranteed_precision(const Computed& run, const Exact& exact) {
    ASSERT_FALSE(run.result.words.empty());
    EXPECT_LE(exact.error_bits(run.result), -64 * static_cast<long>(run.words - 1)) << "words " << run.words;
}

void expect_guaranteed_precision(const Computed& run, const Reference& reference) {
    expect_guaranteed_precision(run, Exact(reference, run.words));
}

void expect_same_value(const Computed& a, const Computed& b) {
    EXPECT_LE(Exact(b.result).error_bits(a.result), -64 * static_cast<long>(a.words - 2));
}

// ---------------------------------------------------------------------------
// References

void ref_sqrt(mpfr_t v, km_u64 n) {
    mpfr_set_ui(v, n, MPFR_RNDN);
    mpfr_sqrt(v, v, MPFR_RNDN);
}
void ref_golden_ratio(mpfr_t v) {
    mpfr_sqrt_ui(v, 5, MPFR_RNDN);
    mpfr_add_ui(v, v, 1, MPFR_RNDN);
    mpfr_div_2ui(v, v, 1, MPFR_RNDN);
}
void ref_e(mpfr_t v) {
    mpfr_set_ui(v, 1, MPFR_RNDN);
    mpfr_exp(v, v, MPFR_RNDN);
}
void ref_pi(mpfr_t v) {
    mpfr_const_pi(v, MPFR_RNDN);
}
void ref_arccoth(mpfr_t v, km_u64 n) {
    mpfr_set_ui(v, n, MPFR_RNDN);
    mpfr_ui_div(v, 1, v, MPFR_RNDN);
    mpfr_atanh(v, v, MPFR_RNDN);
}
void ref_log(mpfr_t v, km_u64 n) {
    mpfr_set_ui(v, n, MPFR_RNDN);
    mpfr_log(v, v, MPFR_RNDN);
}
void ref_zeta3(mpfr_t v) {
    mpfr_zeta_ui(v, 3, MPFR_RNDN);
}
// 2 pi / AGM(1, sqrt 2) = 5.244115..., twice the lemniscate's half-perimeter.
void ref_lemniscate(mpfr_t v) {
    mpfr_t root;
    mpfr_init2(root, mpfr_get_prec(v) + 64);
    mpfr_sqrt_ui(root, 2, MPFR_RNDN);
    mpfr_set_ui(v, 1, MPFR_RNDN);
    mpfr_agm(v, v, root, MPFR_RNDN);
    mpfr_const_pi(root, MPFR_RNDN);
    mpfr_mul_2ui(root, root, 1, MPFR_RNDN);
    mpfr_div(v, root, v, MPFR_RNDN);
    mpfr_clear(root);
}
void ref_catalan(mpfr_t v) {
    mpfr_const_catalan(v, MPFR_RNDN);
}
void ref_euler(mpfr_t v) {
    mpfr_const_euler(v, MPFR_RNDN);
}

struct ConstantCase {
    const char* name;
    std::int32_t id;
    km_u64 parameter;
    Reference reference;
};

std::vector<ConstantCase> catalogue_cases() {
    return {
        {"sqrt2", kxr_constant_id_sqrt, 2, [](mpfr_t v) { ref_sqrt(v, 2); }},
        {"golden_ratio", kxr_constant_id_golden_ratio, 0, ref_golden_ratio},
        {"e", kxr_constant_id_e, 0, ref_e},
        {"pi", kxr_constant_id_pi, 0, ref_pi},
        {"arccoth10", kxr_constant_id_arccoth, 10, [](mpfr_t v) { ref_arccoth(v, 10); }},
        {"log10", kxr_constant_id_log, 10, [](mpfr_t v) { ref_log(v, 10); }},
        {"zeta3", kxr_constant_id_zeta3, 0, ref_zeta3},
        {"lemniscate", kxr_constant_id_lemniscate, 0, ref_lemniscate},
        {"catalan", kxr_constant_id_catalan, 0, ref_catalan},
        {"euler", kxr_constant_id_euler_gamma, 0, ref_euler},
    };
}

void check_every_algorithm(const ConstantCase& c, km_u64 digits, km_u64 threads) {
    const km_u64 words = words_for_digits(digits);
    const std::unique_ptr<kxr_Constant> constant(kxr_make_constant(c.id, c.parameter, words));
    const Exact exact(c.reference, words);
    std::vector<Computed> runs;
    for (std::int32_t algorithm = 0; algorithm < constant->algorithm_count; ++algorithm) {
        SCOPED_TRACE(std::string(c.name) + " algorithm " + std::to_string(algorithm) + " digits " +
                     std::to_string(digits) + " threads " + std::to_string(threads));
        runs.push_back(compute(*constant, algorithm, digits, threads, c.parameter));
        expect_guaranteed_precision(runs.back(), exact);
        EXPECT_EQ(runs.back().live_blocks, 0u);
        EXPECT_LE(runs.back().peak_bytes, runs.back().estimate + block_overhead_bound * runs.back().peak_blocks);
    }
    if (runs.size() == 2) {
        SCOPED_TRACE(std::string(c.name) + " algorithms agree");
        expect_same_value(runs[0], runs[1]);
    }
}

TEST(RamDrivers, EveryConstantAtOneThousandDigits) {
    for (const ConstantCase& c : catalogue_cases()) {
        for (km_u64 threads : {1u, 4u}) {
            check_every_algorithm(c, 1000, threads);
        }
    }
}

TEST(RamDrivers, EveryConstantAtTenThousandDigits) {
    for (const ConstantCase& c : catalogue_cases()) {
        for (km_u64 threads : {1u, 4u}) {
            check_every_algorithm(c, 10'000, threads);
        }
    }
}

// The constants whose runs (and MPFR's references) stay well under a second
// at 100,000 digits with the Karatsuba products of the test build are
// checked there in full. The others take several seconds each at that size:
// here they are checked at 30,000 digits, and at 100,000 digits and more
// against MPFR in the benchmark.
bool light_at_100k(const ConstantCase& c) {
    return c.id <= kxr_constant_id_log;
}

TEST(RamDrivers, HundredThousandDigitsWithinTheirMemoryEstimate) {
    for (const ConstantCase& c : catalogue_cases()) {
        if (light_at_100k(c)) {
            check_every_algorithm(c, 100'000, 4);
        }
    }
}

TEST(RamDrivers, HeavyConstantsWithinTheirMemoryEstimate) {
    for (const ConstantCase& c : catalogue_cases()) {
        if (!light_at_100k(c)) {
            check_every_algorithm(c, 30'000, 4);
        }
    }
}

TEST(RamDrivers, ParametersOfLogArcCothAndSqrt) {
    const km_u64 digits = 2000;
    const std::vector<km_u64> log_arguments = {2, 3, 10, 12345, 2147483647};
    for (km_u64 n : log_arguments) {
        check_every_algorithm({"log", kxr_constant_id_log, n, [n](mpfr_t v) { ref_log(v, n); }}, digits, 2);
    }
    const std::vector<km_u64> arccoth_arguments = {2, 3, 10, 12345, 2147483647, 4294967291, 4294967295};
    for (km_u64 n : arccoth_arguments) {
        check_every_algorithm({"arccoth", kxr_constant_id_arccoth, n, [n](mpfr_t v) { ref_arccoth(v, n); }},
                              digits, 2);
    }
    // Perfect squares are refused by the catalogue but computed all the same.
    const std::vector<km_u64> sqrt_arguments = {2,   3,   10,  12345, 18446744073709551557ull,
                                                4,   144, 4294967295ull * 4294967295ull};
    for (km_u64 n : sqrt_arguments) {
        SCOPED_TRACE(n);
        kxr_Constant_Sqrt sqrt_n(n);
        const Computed run = compute(sqrt_n, 0, digits, 2, n);
        expect_guaranteed_precision(run, [n](mpfr_t v) { ref_sqrt(v, n); });
    }
}

TEST(RamDrivers, BrentMcMillanOverride) {
    // k = 12 reaches 4 * 2^12 nats, about 7,100 digits.
    kxr_Constant_BrentMcMillan euler(12);
    const Computed refined = compute(euler, 0, 2000, 2, 12);
    const Computed plain = compute(euler, 1, 2000, 2, 12);
    expect_guaranteed_precision(refined, ref_euler);
    expect_guaranteed_precision(plain, ref_euler);
}

TEST(RamDrivers, HexadecimalOutputComesFirstAndOnce) {
    hex_calls = 0;
    kxr_Constant_Pi pi;
    compute(pi, 0, 1000, 1, 0);
    EXPECT_EQ(hex_calls, 1);
}

TEST(RamDrivers, UnknownAlgorithmIsAFatalStop) {
    const struct {
        std::int32_t id;
        km_u64 parameter;
        std::int32_t algorithm;
    } cases[] = {{kxr_constant_id_sqrt, 2, 1}, {kxr_constant_id_golden_ratio, 0, 1}, {kxr_constant_id_e, 0, 2},
                 {kxr_constant_id_pi, 0, 2},   {kxr_constant_id_arccoth, 10, 1},    {kxr_constant_id_log, 10, 2},
                 {kxr_constant_id_zeta3, 0, 2}, {kxr_constant_id_lemniscate, 0, -1}, {kxr_constant_id_catalan, 0, 2},
                 {kxr_constant_id_euler_gamma, 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto run = run_in_child("\n", [&] {
            const std::unique_ptr<kxr_Constant> constant(kxr_make_constant(c.id, c.parameter, 100));
            compute(*constant, c.algorithm, 1000, 1, c.parameter);
            return std::string("finished");
        });
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.result, "");
        EXPECT_NE(strip_colours(run.output).find("\n\nUnknown Algorithm\n\n"), std::string::npos);
    }
}

}  // namespace
