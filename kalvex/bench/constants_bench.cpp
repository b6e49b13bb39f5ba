// Times every constant of the catalogue, each algorithm, to its binary result
// in RAM beside MPFR computing the same constant to the same precision, and
// prints the ratio. Each of our results is also checked against MPFR's.
//
//     kalvex_constants_bench [decimal digits] [threads] [name]
//
// Defaults: 1,000,000 digits, every online processor, every constant. A
// smaller digit count makes a quick run; a name (or a part of one) runs only
// the constants it matches.
#include <gmp.h>
#include <mpfr.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/constants/catalogue.h"
#include "kalvex/constants/computation.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/threads.h"
#include "kalvex/testing/quiet_stdout.h"

namespace {

using kalvex_test::Quiet;

// The build's transform rows multiply without twiddle tables.
const km_MULv3::TwiddleTables no_tables{};
// What the compute driver adds to the working memory it reserves.
constexpr km_u64 heap_margin = 1'048'592;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The value is the words, least significant first, as one integer times 2 to the power 64 * exp; a
// sign of 0 means negative.
struct Result {
    std::vector<km_u64> words;
    std::int64_t exp = 0;
    std::int32_t sign = 1;
};
// Filled by capture while run_ours is at work and read by agreement_words afterwards, so it holds
// the latest run alone.
Result captured;

// Copies the words, so the result outlives the heap that run_ours destroys before it returns.
void capture(kxr_Computation&, const kob_cdi_GFP& result) {
    captured.words.assign(result.T, result.T + result.L);
    captured.exp = result.exp;
    captured.sign = result.sign;
}

// The size in words the settings derive from a decimal digit count.
km_u64 words_for_digits(km_u64 digits) {
    // The factor is the number of hexadecimal digits per decimal digit, log 10 / log 16. For
    // 1,000,000 digits this gives 830,483 hexadecimal digits, then 51,905 full words, and 51,907
    // with the two extra.
    const auto hex = static_cast<km_u64>(static_cast<double>(digits) * 0.8304820237218407) + 1;
    return hex / 16 + 2;
}

// Our run of one algorithm: seconds to the binary result.
double run_ours(kxr_Constant& constant, std::int32_t algorithm, km_u64 digits, km_u64 threads, km_u64 parameter) {
    const km_u64 words = words_for_digits(digits);
    {
        const Quiet quiet;
        constant.check_parameter(words);
    }
    km_u64 estimate = 0;
    // Writes the working memory this algorithm needs into estimate, which then sizes the heap, so
    // it has to come before init.
    constant.get_memory_B(algorithm, words, digits, threads, estimate);
    kmb_Heap heap;
    heap.init(nullptr, estimate + heap_margin);
    kxr_Computation computation;
    computation.p = words;
    computation.dec = digits;
    computation.param = parameter;
    computation.threads = threads;
    // The computation keeps a pointer to this local heap, so the heap must stay alive until run_B
    // has returned.
    computation.heap = &heap;
    computation.memory_bytes = estimate;
    computation.tables = &no_tables;
    computation.event_log.open(nullptr);
    // The hook is static, not part of this computation, so it is set just for this run and cleared
    // after it.
    kxr_Computation::digit_output = {nullptr, capture};
    // Emptied first, so a run that delivers no result is compared as zero and not as the previous
    // run's value.
    captured = Result{};
    double elapsed = 0;
    {
        const Quiet quiet;
        computation.stopwatch.start();
        const Clock::time_point start = Clock::now();
        constant.run_B(algorithm, computation);
        // Read before the block ends, so restoring the output isn't timed; the heap and the
        // settings were ready before the clock started.
        elapsed = seconds_since(start);
    }
    kxr_Computation::digit_output = {nullptr, nullptr};
    computation.event_log.close();
    heap.destroy();
    return elapsed;
}

// Words of absolute agreement between our result and MPFR's value.
double agreement_words(const Result& r, const mpfr_t exact) {
    mpz_t z;
    mpz_init(z);
    mpz_import(z, r.words.size(), -1, sizeof(km_u64), 0, 0, r.words.data());
    mpfr_t ours, difference;
    // Wide enough for every bit of the integer, so the conversion below is exact and can't hide a
    // difference.
    mpfr_init2(ours, static_cast<mpfr_prec_t>(64 * r.words.size() + 64));
    mpfr_set_z_2exp(ours, z, 64 * r.exp, MPFR_RNDN);
    if (r.sign == 0) {
        mpfr_neg(ours, ours, MPFR_RNDN);
    }
    // Wider than both operands together, to keep rounding in the subtraction from blurring how far
    // they agree.
    mpfr_init2(difference, mpfr_get_prec(ours) + mpfr_get_prec(exact) + 64);
    mpfr_sub(difference, ours, exact, MPFR_RNDN);
    // An MPFR exponent of e means a difference below 2 to the power e, so -6400 counts as 100
    // words. An exact zero has no exponent, and 1e9 stands for full agreement.
    const double words = mpfr_zero_p(difference) ? 1e9 : -static_cast<double>(mpfr_get_exp(difference)) / 64;
    mpfr_clears(ours, difference, nullptr);
    mpz_clear(z);
    return words;
}

using Reference = std::function<void(mpfr_t value)>;

struct BenchCase {
    const char* name;
    std::int32_t id;
    // Goes both to kxr_make_constant and to the computation, so it must match the number written
    // into the reference; 0 where the reference takes none.
    km_u64 parameter;
    // Must work at the precision value already has, since main sets that before the call.
    Reference reference;
};

std::vector<BenchCase> cases() {
    return {
        {"Sqrt(2)", kxr_constant_id_sqrt, 2, [](mpfr_t v) { mpfr_sqrt_ui(v, 2, MPFR_RNDN); }},
        {"Golden Ratio", kxr_constant_id_golden_ratio, 0,
         [](mpfr_t v) {
             mpfr_sqrt_ui(v, 5, MPFR_RNDN);
             mpfr_add_ui(v, v, 1, MPFR_RNDN);
             mpfr_div_2ui(v, v, 1, MPFR_RNDN);
         }},
        {"e", kxr_constant_id_e, 0,
         [](mpfr_t v) {
             mpfr_set_ui(v, 1, MPFR_RNDN);
             mpfr_exp(v, v, MPFR_RNDN);
         }},
        {"Pi", kxr_constant_id_pi, 0, [](mpfr_t v) { mpfr_const_pi(v, MPFR_RNDN); }},
        {"ArcCoth(10)", kxr_constant_id_arccoth, 10,
         [](mpfr_t v) {
             // Uses arccoth(x) = artanh(1/x), so 10 is inverted first.
             mpfr_set_ui(v, 10, MPFR_RNDN);
             mpfr_ui_div(v, 1, v, MPFR_RNDN);
             mpfr_atanh(v, v, MPFR_RNDN);
         }},
        {"Log(10)", kxr_constant_id_log, 10,
         [](mpfr_t v) {
             mpfr_set_ui(v, 10, MPFR_RNDN);
             mpfr_log(v, v, MPFR_RNDN);
         }},
        {"Zeta(3)", kxr_constant_id_zeta3, 0, [](mpfr_t v) { mpfr_zeta_ui(v, 3, MPFR_RNDN); }},
        {"Lemniscate", kxr_constant_id_lemniscate, 0,
         [](mpfr_t v) {
             // 2 pi / AGM(1, sqrt 2).
             mpfr_t t;
             // Takes the precision of v; MPFR's default would limit the whole result to far fewer
             // bits.
             mpfr_init2(t, mpfr_get_prec(v));
             mpfr_sqrt_ui(t, 2, MPFR_RNDN);
             mpfr_set_ui(v, 1, MPFR_RNDN);
             mpfr_agm(v, v, t, MPFR_RNDN);
             // The mean is already in v, so t is free to hold 2 pi. The mean is about 1.19814 and
             // the quotient about 5.24412.
             mpfr_const_pi(t, MPFR_RNDN);
             mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
             mpfr_div(v, t, v, MPFR_RNDN);
             mpfr_clear(t);
         }},
        {"Catalan", kxr_constant_id_catalan, 0, [](mpfr_t v) { mpfr_const_catalan(v, MPFR_RNDN); }},
        {"Euler-Mascheroni", kxr_constant_id_euler_gamma, 0, [](mpfr_t v) { mpfr_const_euler(v, MPFR_RNDN); }},
    };
}

}  // namespace

int main(int argc, char** argv) {
    const km_u64 digits = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    const km_u64 threads = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : kmb_SYS_processor_count();
    const std::string only = argc > 3 ? argv[3] : "";
    const km_u64 words = words_for_digits(digits);
    std::printf("Constants to %llu decimal digits (%llu words), %llu threads; times to the binary result\n\n",
                static_cast<unsigned long long>(digits), static_cast<unsigned long long>(words),
                static_cast<unsigned long long>(threads));
    std::printf("%-22s %-26s %10s %10s %8s  %s\n", "Constant", "Algorithm", "ours (s)", "MPFR (s)", "ratio",
                "check");
    bool all_agree = true;
    // MPFR's value is computed once per constant and shared by the rows of its algorithms. The
    // thread count goes to our runs alone, so the ratio sets ours on that many threads beside
    // plain MPFR calls.
    for (const BenchCase& c : cases()) {
        // A plain search that minds case: "Log" picks Log(10), "log" doesn't. The empty default is
        // found at position 0 of each name, so nothing is skipped.
        if (std::string(c.name).find(only) == std::string::npos) {
            continue;
        }
        mpfr_t exact;
        // The same number of bits as our words hold, so both sides work to equal precision.
        mpfr_init2(exact, static_cast<mpfr_prec_t>(64 * words));
        const Clock::time_point start = Clock::now();
        c.reference(exact);
        const double mpfr_seconds = seconds_since(start);

        std::unique_ptr<kxr_Constant> constant;
        {
            const Quiet quiet;
            constant.reset(kxr_make_constant(c.id, c.parameter, words));
        }
        for (std::int32_t algorithm = 0; algorithm < constant->algorithm_count; ++algorithm) {
            // Has to run before agreement_words, because it fills captured.
            const double ours = run_ours(*constant, algorithm, digits, threads, c.parameter);
            // Good to at least one word beyond the hexadecimal digits asked for.
            const bool good = agreement_words(captured, exact) >= static_cast<double>(words - 1);
            // A mismatch doesn't stop the table; it is remembered and turns the exit status into
            // 1.
            all_agree = all_agree && good;
            std::printf("%-22s %-26s %10.3f %10.3f %8.2f  %s\n", c.name,
                        constant->get_algorithm_names_short(algorithm, words).c_str(), ours, mpfr_seconds,
                        ours / mpfr_seconds, good ? "ok" : "MISMATCH");
            // Shows each row as soon as it is done, even when the output goes to a pipe or file
            // and the runs are long.
            std::fflush(stdout);
        }
        mpfr_clear(exact);
    }
    std::printf("\nratio = ours / MPFR (below 1: faster than MPFR)\n");
    return all_agree ? 0 : 1;
}
