// Series merges on swap numbers against the merge formulas computed with GMP:
// exact merges equal them, chunk merges agree in their top p words.
#include <gmp.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kalvex/bignum/swap_merge.h"
#include "kalvex/testing/swap_support.h"

namespace {

using swap_test::Swap;

// Named inputs as swap numbers and as GMP integers.
class Inputs {
public:
    // std::map walks the names in sorted order, so for a given seed and set of lengths each name
    // gets the same words on every run.
    Inputs(Swap& swap, std::mt19937_64& rng, const std::map<std::string, km_u64>& lengths) {
        for (const auto& [name, length] : lengths) {
            std::vector<km_u64> words = swap_test::random_words(rng, length);
            numbers.emplace(name, swap_test::from_words(swap, words, 0, 1));
            // operator[] creates the entry in place and mpz_init then sets it up there; mpz_t is
            // an array type and cannot be assigned.
            mpz_init(values[name]);
            swap_test::to_mpz(values[name], words);
        }
    }
    ~Inputs() {
        for (auto& [name, value] : values) mpz_clear(value);
    }
    // at() throws for a name that was not given to the constructor, so a mistyped input cannot
    // turn into a silent new entry.
    const kof_cdi_GFP& operator[](const std::string& name) const { return numbers.at(name); }
    mpz_srcptr v(const std::string& name) const { return values.at(name); }

private:
    std::map<std::string, kof_cdi_GFP> numbers;
    std::map<std::string, mpz_t> values;
};

// R = R0 Q1^2 + R1 and T = T0 Q1^3 + R1 P0 Q1 + T1 Q0.
void euler_gamma_rt(mpz_t R, mpz_t T, const Inputs& in) {
    mpz_t t;
    mpz_init(t);
    mpz_mul(R, in.v("Q1"), in.v("Q1"));
    // R holds only Q1^2 at this point, so T becomes Q1^3. This must come before R is multiplied by
    // R0, and R and T must be different variables.
    mpz_mul(T, R, in.v("Q1"));
    mpz_mul(R, R, in.v("R0"));
    mpz_add(R, R, in.v("R1"));
    mpz_mul(T, T, in.v("T0"));
    mpz_mul(t, in.v("R1"), in.v("P0"));
    mpz_addmul(T, t, in.v("Q1"));
    mpz_addmul(T, in.v("T1"), in.v("Q0"));
    mpz_clear(t);
}

// Exact: the swap number is the integer.
void expect_exact(const kof_cdi_GFP& got, mpz_srcptr want, const std::string& name) {
    mpz_t g;
    mpz_init(g);
    // A zero number leaves g at the 0 set by mpz_init. Otherwise position 0 as the scale gives the
    // integer itself, and mpz_cmp compares the sign as well.
    if (!got.is_zero()) swap_test::scaled(g, got, 0);
    EXPECT_EQ(mpz_cmp(g, want), 0) << name;
    mpz_clear(g);
}

// Chunk merges: the difference lies below the top p words of the value.
void expect_top_words(const kof_cdi_GFP& got, mpz_srcptr want, km_pL p, const std::string& name) {
    mpz_t g, d;
    mpz_inits(g, d, nullptr);
    swap_test::scaled(g, got, 0);
    mpz_sub(d, g, want);
    // mpz_sizeinbase returns 1 for zero, so a zero difference is handled apart below and counts as
    // 0 bits. For a value of 30,080 bits and p = 60, the error may have at most 30,080 - 3,840 =
    // 26,240 bits.
    const auto top_bits = static_cast<std::int64_t>(mpz_sizeinbase(want, 2));
    const auto error_bits = mpz_sgn(d) == 0 ? 0 : static_cast<std::int64_t>(mpz_sizeinbase(d, 2));
    EXPECT_LE(error_bits, top_bits - 64 * static_cast<std::int64_t>(p)) << name;
    // An untruncated product would pass the error check as well; this bound makes sure that the
    // merge really cut its result, here to at most 63 words for p = 60.
    EXPECT_LE(got.L, p + 3) << name;
    mpz_clears(g, d, nullptr);
}

TEST(SwapMerges, ExactMergesEqualTheFormulas) {
    std::mt19937_64 rng(143);
    Swap swap(1 << 20);
    const Inputs in(swap, rng,
                    {{"P0", 300}, {"Q0", 280}, {"R0", 260}, {"T0", 310}, {"P1", 200}, {"Q1", 190}, {"R1", 170},
                     {"T1", 220}});
    mpz_t P, Q, R, T, t;
    mpz_inits(P, Q, R, T, t, nullptr);
    for (const bool subtract : {false, true}) {
        const std::string sign = subtract ? " (subtract)" : "";
        // The same p and q go to all three merges of a round, so the later merges receive outputs
        // that already hold a number and must replace it.
        kof_cdi_GFP p, q, r, tt;
        // a: P = P0 Q1 +- R0 P1, Q = Q0 Q1, R = R0 R1.
        kxm_series_merge_S_a(nullptr, swap.context, p, q, r, in["P0"], in["Q0"], in["R0"], in["P1"], in["Q1"],
                             in["R1"], subtract);
        mpz_mul(P, in.v("P0"), in.v("Q1"));
        mpz_mul(t, in.v("R0"), in.v("P1"));
        subtract ? mpz_sub(P, P, t) : mpz_add(P, P, t);
        // Q is computed once per round and serves the checks of all three merges, so the steps for
        // c and e must leave it alone. P and t are computed anew for each merge.
        mpz_mul(Q, in.v("Q0"), in.v("Q1"));
        mpz_mul(R, in.v("R0"), in.v("R1"));
        expect_exact(p, P, "a P" + sign);
        expect_exact(q, Q, "a Q" + sign);
        expect_exact(r, R, "a R" + sign);
        // c: P = P0 Q1 +- Q0 P1.
        kxm_series_merge_S_c(nullptr, swap.context, p, q, in["P0"], in["Q0"], in["P1"], in["Q1"], subtract);
        mpz_mul(P, in.v("P0"), in.v("Q1"));
        mpz_mul(t, in.v("Q0"), in.v("P1"));
        subtract ? mpz_sub(P, P, t) : mpz_add(P, P, t);
        expect_exact(p, P, "c P" + sign);
        expect_exact(q, Q, "c Q" + sign);
        // e: P = P0 Q1 +- P1.
        kxm_series_merge_S_e(nullptr, swap.context, p, q, in["P0"], in["Q0"], in["P1"], in["Q1"], subtract);
        mpz_mul(P, in.v("P0"), in.v("Q1"));
        subtract ? mpz_sub(P, P, in.v("P1")) : mpz_add(P, P, in.v("P1"));
        expect_exact(p, P, "e P" + sign);
        expect_exact(q, Q, "e Q" + sign);
    }
    // f: the Euler-Gamma merge.
    kof_cdi_GFP p, q, r, tt;
    // This merge has no subtract flag, so it runs once, after the loop. R and T come from the
    // helper, which the chunk merge g shares.
    kxm_series_merge_S_f(nullptr, swap.context, p, q, r, tt, in["P0"], in["Q0"], in["R0"], in["T0"], in["P1"],
                         in["Q1"], in["R1"], in["T1"]);
    mpz_mul(P, in.v("P0"), in.v("Q1"));
    mpz_addmul(P, in.v("Q0"), in.v("P1"));
    mpz_mul(Q, in.v("Q0"), in.v("Q1"));
    euler_gamma_rt(R, T, in);
    expect_exact(p, P, "f P");
    expect_exact(q, Q, "f Q");
    expect_exact(r, R, "f R");
    expect_exact(tt, T, "f T");
    mpz_clears(P, Q, R, T, t, nullptr);
}

// A pair whose two products need different transform lengths falls back to
// plain products with the same results.
TEST(SwapMerges, PairWithDifferentParametersFallsBack) {
    std::mt19937_64 rng(144);
    Swap swap(1 << 20);
    // R1 has 9,000 words and the other inputs at most 40, so R0 R1 comes to about 9,020 words
    // while R0 P1 has about 30. That gap is what gives the products different transform lengths.
    const Inputs in(swap, rng, {{"P0", 40}, {"Q0", 30}, {"R0", 20}, {"P1", 10}, {"Q1", 25}, {"R1", 9000}});
    kof_cdi_GFP p, q, r;
    kxm_series_merge_S_a(nullptr, swap.context, p, q, r, in["P0"], in["Q0"], in["R0"], in["P1"], in["Q1"], in["R1"],
                         true);
    mpz_t P, R, t;
    mpz_inits(P, R, t, nullptr);
    mpz_mul(P, in.v("P0"), in.v("Q1"));
    mpz_mul(t, in.v("R0"), in.v("P1"));
    mpz_sub(P, P, t);
    mpz_mul(R, in.v("R0"), in.v("R1"));
    expect_exact(p, P, "P");
    expect_exact(r, R, "R");
    mpz_clears(P, R, t, nullptr);
}

TEST(SwapMerges, ChunkMergesAgreeInTheirTopWords) {
    std::mt19937_64 rng(145);
    Swap swap(1 << 20);
    const Inputs in(swap, rng,
                    {{"P0", 300}, {"Q0", 280}, {"R0", 260}, {"T0", 310}, {"P1", 200}, {"Q1", 190}, {"R1", 170},
                     {"T1", 220}});
    // The full products are far longer than this, Q0 Q1 about 470 words, so the merges have much
    // to leave out.
    const km_pL p = 60;
    mpz_t P, Q, R, T, t;
    mpz_inits(P, Q, R, T, t, nullptr);
    // The b, d and g merges all form the same Q, so its exact value is computed once, ahead of
    // them.
    mpz_mul(Q, in.v("Q0"), in.v("Q1"));
    {
        kof_cdi_GFP pp, q;
        // Forms the same P and Q as merge a, but takes no R1 and returns no R.
        kxm_series_merge_S_b(nullptr, swap.context, pp, q, in["P0"], in["Q0"], in["R0"], in["P1"], in["Q1"], false, p);
        mpz_mul(P, in.v("P0"), in.v("Q1"));
        mpz_addmul(P, in.v("R0"), in.v("P1"));
        expect_top_words(pp, P, p, "b P");
        expect_top_words(q, Q, p, "b Q");
        kxm_series_merge_S_d(nullptr, swap.context, pp, q, in["P0"], in["Q0"], in["P1"], in["Q1"], false, p);
        mpz_mul(P, in.v("P0"), in.v("Q1"));
        mpz_addmul(P, in.v("Q0"), in.v("P1"));
        expect_top_words(pp, P, p, "d P");
        expect_top_words(q, Q, p, "d Q");
    }
    kof_cdi_GFP q, r, tt;
    // Neither R, T nor Q depends on P1, so g does not take it, and it returns no P.
    kxm_series_merge_S_g(nullptr, swap.context, q, r, tt, in["P0"], in["Q0"], in["R0"], in["T0"], in["Q1"], in["R1"],
                         in["T1"], p);
    // The expected R and T are computed in full; the cut to p words shows up only as the error
    // that expect_top_words allows. T has about 310 + 3 * 190 = 880 words, so some 820 of them may
    // differ.
    euler_gamma_rt(R, T, in);
    expect_top_words(q, Q, p, "g Q");
    expect_top_words(r, R, p, "g R");
    expect_top_words(tt, T, p, "g T");
    mpz_clears(P, Q, R, T, t, nullptr);
}

}  // namespace
