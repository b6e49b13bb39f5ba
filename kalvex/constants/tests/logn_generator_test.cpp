/*
 * Checks the code that writes Log(n) as a sum of whole multiples of ArcCoth(x). The tests climb
 * from the sorted term list through the cost, the verifier and the built-in tables to the
 * generator, the printed form and the interactive tool. Formulas are judged by a slow reference,
 * exact_identity, which factorises by trial division and compares the exponents prime by prime;
 * kxr_Log_verify is itself held against it. A second, numeric judgement comes from MPFR. The
 * generator weighs formulas by their cost at a given precision, which these tests fix at a million
 * digits.
 */
#include "kalvex/constants/logn_generator.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kalvex/constants/logn_tables.h"
#include "kalvex/testing/child_process.h"

namespace {

using kalvex_test::run_in_child;
using kalvex_test::strip_colours;

// Precision of a million decimal digits, where the costs clearly separate.
constexpr double million_digits = 1e6 * 2.302585092994046;

// Goes through add, so the list comes out sorted whatever the order of the terms, and terms with
// equal keys would be merged.
kxr_LogTermList make_list(const std::vector<kxr_LogTerm>& terms) {
    kxr_LogTermList list;
    for (const kxr_LogTerm& term : terms) {
        EXPECT_TRUE(kxr_LogTermList::add(list, term, kxr_LogTermList::capacity));
    }
    return list;
}

// Prime factorisation by plain trial division: the slow, obvious reference.
void add_factorisation(std::map<std::uint64_t, std::int64_t>& exponents, std::uint64_t m, std::int64_t weight) {
    // m shrinks as factors are taken out, so a composite d never divides it, and whatever is left
    // above 1 is a prime. For 8750: 2 leaves 4375, 5 taken four times leaves 7, and the loop ends
    // because 6 * 6 > 7.
    for (std::uint64_t d = 2; d * d <= m; ++d) {
        while (m % d == 0) {
            exponents[d] += weight;
            m /= d;
        }
    }
    if (m > 1) {
        exponents[m] += weight;
    }
}

// A prime that cancelled stays in the map with exponent 0 and would make it differ from a map that
// never held the prime.
std::map<std::uint64_t, std::int64_t> without_zeros(std::map<std::uint64_t, std::int64_t> exponents) {
    std::erase_if(exponents, [](const auto& entry) { return entry.second == 0; });
    return exponents;
}

// prod ((x + 1) / (x - 1))^c = n^2, i.e. sum c ArcCoth(x) = ln n, compared
// prime by prime.
bool exact_identity(const std::vector<kxr_LogTerm>& terms, std::uint64_t n) {
    std::map<std::uint64_t, std::int64_t> balance;
    for (const kxr_LogTerm& term : terms) {
        // ArcCoth(1) diverges: x - 1 would be 0, which has no factorisation.
        if (term.key < 2) {
            return false;
        }
        add_factorisation(balance, term.key + 1, term.value);
        add_factorisation(balance, term.key - 1, -term.value);
    }
    // ArcCoth(x) is half of ln((x + 1) / (x - 1)), hence n^2. For 2 ArcCoth(3) the balance is (4 /
    // 2)^2, so the prime 2 counts 4 - 2 = 2 times, as in the square of n = 2. For n = 1 the map is
    // empty, and a formula without terms matches it.
    std::map<std::uint64_t, std::int64_t> square;
    add_factorisation(square, n, 2);
    return without_zeros(balance) == square;
}

std::vector<kxr_LogTerm> terms_of(const kxr_LogTermList& list) {
    return std::vector<kxr_LogTerm>(list.pairs, list.pairs + list.count);
}

// sum c atanh(1 / x) - ln n at the given precision, as a double.
double numeric_error(const kxr_LogTermList& formula, std::uint64_t n, mpfr_prec_t bits) {
    mpfr_t sum, term, log_n;
    mpfr_inits2(bits, sum, term, log_n, nullptr);
    mpfr_set_ui(sum, 0, MPFR_RNDN);
    for (std::int64_t i = 0; i < formula.count; ++i) {
        mpfr_set_ui(term, formula.pairs[i].key, MPFR_RNDN);
        mpfr_ui_div(term, 1, term, MPFR_RNDN);
        mpfr_atanh(term, term, MPFR_RNDN);
        mpfr_mul_si(term, term, formula.pairs[i].value, MPFR_RNDN);
        mpfr_add(sum, sum, term, MPFR_RNDN);
    }
    mpfr_set_ui(log_n, n, MPFR_RNDN);
    mpfr_log(log_n, log_n, MPFR_RNDN);
    mpfr_sub(sum, sum, log_n, MPFR_RNDN);
    const double error = mpfr_get_d(sum, MPFR_RNDN);
    mpfr_clears(sum, term, log_n, nullptr);
    return error;
}

// The terms go in unsorted and 26 goes in twice, so 18 + 1 = 19 ends up in one pair. find returns
// the index in sorted order, or -1 for a key that is not held.
TEST(LogTermList, AddKeepsKeysSortedAndMergesValues) {
    kxr_LogTermList list;
    ASSERT_TRUE(kxr_LogTermList::add(list, {8749, 8}, 16));
    ASSERT_TRUE(kxr_LogTermList::add(list, {26, 18}, 16));
    ASSERT_TRUE(kxr_LogTermList::add(list, {4801, -2}, 16));
    ASSERT_TRUE(kxr_LogTermList::add(list, {26, 1}, 16));
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.pairs[0].key, 26u);
    EXPECT_EQ(list.pairs[0].value, 19);
    EXPECT_EQ(list.pairs[1].key, 4801u);
    EXPECT_EQ(list.pairs[2].key, 8749u);
    EXPECT_EQ(list.find(4801), 1);
    EXPECT_EQ(list.find(4802), -1);
}

// Read as a signed number the largest key would be -1 and sort before 1.
TEST(LogTermList, KeysCompareUnsigned) {
    kxr_LogTermList list;
    ASSERT_TRUE(kxr_LogTermList::add(list, {~std::uint64_t{0}, 1}, 16));
    ASSERT_TRUE(kxr_LogTermList::add(list, {1, 1}, 16));
    EXPECT_EQ(list.pairs[0].key, 1u);
    EXPECT_EQ(list.pairs[1].key, ~std::uint64_t{0});
}

// A full list still takes a term whose key it holds, since that needs no new pair: the value of
// key 3 goes from 1 to 1 + 7 = 8.
TEST(LogTermList, LimitRefusesOnlyNewKeys) {
    kxr_LogTermList list;
    for (std::uint64_t key = 1; key <= 4; ++key) {
        ASSERT_TRUE(kxr_LogTermList::add(list, {key, 1}, 4));
    }
    EXPECT_FALSE(kxr_LogTermList::add(list, {5, 1}, 4));
    EXPECT_TRUE(kxr_LogTermList::add(list, {3, 7}, 4));
    EXPECT_EQ(list.count, 4);
    EXPECT_EQ(list.pairs[2].value, 8);
}

// A term that cancels, here 4 - 4, still counts as a pair until compact() removes it, so before
// that count may exceed the number of live terms.
TEST(LogTermList, ZeroValuesStayUntilCompaction) {
    kxr_LogTermList list = make_list({{3, 2}, {5, 4}, {7, 6}});
    ASSERT_TRUE(kxr_LogTermList::add(list, {5, -4}, 16));
    EXPECT_EQ(list.count, 3);
    list.compact();
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.pairs[0].key, 3u);
    EXPECT_EQ(list.pairs[1].key, 7u);
}

TEST(LogCost, MatchesHandComputedValues) {
    // t = P / ln x; L = (t + 1/2)(ln t - 1) + 1.41893...; m = t ln 2 + L;
    // cost = 2 (P + m) + m + 0.7813 P, evaluated by hand (double precision).
    EXPECT_NEAR(kxr_Log_term_cost(26, 1000.0), 7783.069137334401, 1e-9);
    // t below 1: no log-factorial part.
    EXPECT_NEAR(kxr_Log_term_cost(2, 1.0), 6.346098976654316, 1e-12);
    const kxr_LogTermList log2 = make_list({{26, 18}, {4801, -2}, {8749, 8}});
    EXPECT_NEAR(kxr_Log_formula_cost(log2, 1000 * kxr_Log_nats_per_word), 996153.668, 1e-3);
    // Pairs whose coefficient cancelled cost nothing.
    kxr_LogTermList cancelled = log2;
    ASSERT_TRUE(kxr_LogTermList::add(cancelled, {26, -18}, 16));
    EXPECT_LT(kxr_Log_formula_cost(cancelled, 1000.0), kxr_Log_formula_cost(log2, 1000.0));
}

TEST(LogVerify, AcceptsExactIdentitiesOnly) {
    struct Case {
        const char* name;
        std::vector<kxr_LogTerm> terms;
        std::uint64_t n;
        bool valid;
    };
    // The last case is 31 times the formula for Log(2), 558 being 31 * 18, less 2 ArcCoth(2^32 -
    // 1): ln(2^31) minus ln(2^31 / (2^31 - 1)) leaves ln(2^31 - 1).
    const std::vector<Case> cases = {
        // (27/25)^18 (4800/4802)^2 (8750/8748)^8 = 4
        {"log2_direct", {{26, 18}, {4801, -2}, {8749, 8}}, 2, true},
        {"log2_for_n3", {{26, 18}, {4801, -2}, {8749, 8}}, 3, false},
        {"log2_coefficient_off_by_one", {{26, 18}, {4801, -2}, {8749, 9}}, 2, false},
        {"log2_doubled_is_log4", {{26, 36}, {4801, -4}, {8749, 16}}, 4, true},
        {"log2_as_one_term", {{3, 2}}, 2, true},
        {"log3_as_one_term", {{2, 2}}, 3, true},
        {"half_of_log2", {{3, 1}}, 2, false},
        {"empty_is_log1", {}, 1, true},
        {"empty_is_not_log2", {}, 2, false},
        {"argument_one_diverges", {{1, 2}}, 2, false},
        // 2 ArcCoth(2^32 - 1) = ln(2^31 / (2^31 - 1)): Log(2^31 - 1), a prime
        // beyond every table, through a cofactor above the search primes.
        {"mersenne_prime", {{26, 558}, {4801, -62}, {8749, 248}, {4294967295, -2}}, 2147483647, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference confirms the expected answer first, so a wrong entry in the list stops the
        // test and is not blamed on kxr_Log_verify.
        ASSERT_EQ(exact_identity(c.terms, c.n), c.valid);
        EXPECT_EQ(kxr_Log_verify(make_list(c.terms), c.n), c.valid);
    }
}

// The built-in tables are data typed in by hand: each row is checked by
// factorisation.
TEST(LogTables, BaseFormulasAreExact) {
    // Each set is square: its size arguments are shared by as many rows, and a row gives the
    // logarithm of the prime at the same index in kxr_Log_primes. The sets grow by one in size,
    // starting at kxr_Log_smallest_base.
    for (const auto* sets : {kxr_Log_base_primary, kxr_Log_base_secondary}) {
        for (std::size_t s = 0; s < kxr_Log_base_set_count; ++s) {
            const kxr_LogBaseSet& set = sets[s];
            ASSERT_EQ(set.size, kxr_Log_smallest_base + static_cast<std::int64_t>(s));
            for (std::int64_t row = 0; row < set.size; ++row) {
                std::vector<kxr_LogTerm> terms;
                for (std::int64_t i = 0; i < set.size; ++i) {
                    // The rows hold half of each ArcCoth coefficient, hence the factor 2. The
                    // direct tables below hold the coefficients whole.
                    terms.push_back({static_cast<std::uint64_t>(set.arguments[i]), 2 * set.rows[row][i]});
                }
                EXPECT_TRUE(exact_identity(terms, kxr_Log_primes[row])) << "size " << set.size << " row " << row;
            }
        }
    }
}

// Entry 0 has key 0 and is no formula, so the loop starts at 1 and can compare each key with the
// one before. Keys must rise strictly, which leaves at most one entry for an n. The expected
// counts include entry 0 and show when a row was added or lost.
TEST(LogTables, DirectFormulasAreExact) {
    const struct {
        const kxr_LogDirect* table;
        std::size_t count;
        std::size_t expected_count;
    } tables[] = {{kxr_Log_direct_primary, kxr_Log_direct_primary_count, 12},
                  {kxr_Log_direct_secondary, kxr_Log_direct_secondary_count, 14}};
    for (const auto& table : tables) {
        ASSERT_EQ(table.count, table.expected_count);
        EXPECT_EQ(table.table[0].key, 0u);
        for (std::size_t e = 1; e < table.count; ++e) {
            const kxr_LogDirect& entry = table.table[e];
            EXPECT_LT(table.table[e - 1].key, entry.key);
            std::vector<kxr_LogTerm> terms;
            for (std::int64_t i = 0; i < entry.count; ++i) {
                terms.push_back({entry.arguments[i], entry.coefficients[i]});
            }
            EXPECT_TRUE(exact_identity(terms, entry.key)) << "Log(" << entry.key << ")";
        }
    }
}

// 2 Log(p) = 2 c0 ArcCoth(x) + sum c_i Log(p_i) is the same as
// p^2 = ((x + 1) / (x - 1))^c0 * prod p_i^c_i.
TEST(LogTables, IdentitiesAreExactAndOrdered) {
    const struct {
        const kxr_LogIdentity* table;
        std::size_t count;
    } tables[] = {{kxr_Log_identities_primary, kxr_Log_identities_primary_count},
                  {kxr_Log_identities_secondary, kxr_Log_identities_secondary_count}};
    for (const auto& table : tables) {
        EXPECT_EQ(table.table[0].key, 0u);
        for (std::size_t e = 1; e < table.count; ++e) {
            const kxr_LogIdentity& entry = table.table[e];
            const kxr_LogIdentity& before = table.table[e - 1];
            // Unlike in the direct tables, one p may have several identities, which then go by
            // rising x.
            EXPECT_TRUE(before.key < entry.key || (before.key == entry.key && before.x < entry.x));
            ASSERT_LE(entry.count, static_cast<std::int64_t>(kxr_Log_identity_max_primes));
            std::map<std::uint64_t, std::int64_t> balance;
            add_factorisation(balance, entry.x + 1, entry.c0);
            add_factorisation(balance, entry.x - 1, -entry.c0);
            for (std::int64_t i = 0; i < entry.count; ++i) {
                // An identity trades Log(p) for logarithms of smaller primes, so replacing one
                // after another has to come to an end.
                EXPECT_LT(entry.primes[i], entry.key);
                // The listed primes go in unfactorised. A composite one would stay in the balance
                // under its own key, which the factors of x + 1 and x - 1 cannot cancel, and the
                // comparison below would fail.
                balance[entry.primes[i]] += entry.coefficients[i];
            }
            const std::map<std::uint64_t, std::int64_t> expected = {{entry.key, 2}};
            EXPECT_EQ(without_zeros(balance), expected) << "p " << entry.key << " x " << entry.x;
        }
    }
}

// A null return is success. Both formulas must be non-empty, within the search limit and free of
// cancelled terms, with arguments below 2^32, and they are then proved by the reference and not by
// the generator's own verifier.
TEST(LogGenerator, FindsVerifiedFormulasForTwoToOneHundred) {
    for (std::uint64_t n = 2; n <= 100; ++n) {
        SCOPED_TRACE("Log(" + std::to_string(n) + ")");
        kxr_LogTermList formulas[2];
        ASSERT_EQ(kxr_Log_generate_formulas(formulas, n, million_digits), nullptr);
        for (const kxr_LogTermList& formula : formulas) {
            ASSERT_GT(formula.count, 0);
            ASSERT_LE(formula.count, kxr_Log_search_limit);
            for (std::int64_t i = 0; i < formula.count; ++i) {
                EXPECT_GE(formula.pairs[i].key, 2u);
                EXPECT_LT(formula.pairs[i].key, std::uint64_t{1} << 32);
                EXPECT_NE(formula.pairs[i].value, 0);
            }
            EXPECT_TRUE(exact_identity(terms_of(formula), n));
        }
    }
}

TEST(LogGenerator, FormulasEvaluateToTheLogarithm) {
    for (std::uint64_t n : {2u, 3u, 10u, 97u, 12345u}) {
        SCOPED_TRACE(n);
        kxr_LogTermList formulas[2];
        ASSERT_EQ(kxr_Log_generate_formulas(formulas, n, million_digits), nullptr);
        for (const kxr_LogTermList& formula : formulas) {
            // Exactly zero is meant. At 2000 bits the rounding errors are near 2^-2000, far below
            // 2^-1074, the smallest positive double, so a true identity converts to 0.
            EXPECT_EQ(numeric_error(formula, n, 2000), 0.0);
        }
    }
}

TEST(LogGenerator, LargeArgumentsAndTheLargestN) {
    // A prime above every table is reached through moves only; 2^31 - 1 is
    // the largest n accepted.
    for (std::uint64_t n : {1000003u, 2147483647u}) {
        SCOPED_TRACE(n);
        kxr_LogTermList formulas[2];
        ASSERT_EQ(kxr_Log_generate_formulas(formulas, n, million_digits), nullptr);
        for (const kxr_LogTermList& formula : formulas) {
            EXPECT_TRUE(exact_identity(terms_of(formula), n));
            for (std::int64_t i = 0; i < formula.count; ++i) {
                EXPECT_LE(formula.pairs[i].key, 4294967295u);
            }
        }
    }
}

TEST(LogGenerator, NeverWorseThanTheDirectEntry) {
    // Log(2): the table's 18 ArcCoth(26) - 2 ArcCoth(4801) + 8 ArcCoth(8749)
    // unless the search finds a cheaper one; Log(4) the same doubled.
    const struct {
        std::uint64_t n;
        std::vector<kxr_LogTerm> entry;
    } cases[] = {{2, {{26, 18}, {4801, -2}, {8749, 8}}}, {4, {{26, 36}, {4801, -4}, {8749, 16}}}};
    for (const auto& c : cases) {
        kxr_LogTermList formula;
        const double cost = kxr_Log_generate_formula(formula, c.n, nullptr, million_digits);
        // The stored entry bounds the cost from above. The returned cost must also be the cost of
        // the returned formula, so the two are checked against each other.
        EXPECT_LE(cost, kxr_Log_formula_cost(make_list(c.entry), million_digits));
        EXPECT_DOUBLE_EQ(cost, kxr_Log_formula_cost(formula, million_digits));
        EXPECT_TRUE(kxr_Log_verify(formula, c.n));
    }
}

TEST(LogGenerator, SecondaryAvoidsThePrimaryTerms) {
    // Where the secondary formula is searched (no direct entry for n), it never
    // repeats a term of the primary, argument and coefficient alike.
    for (std::uint64_t n : {6u, 13u, 37u, 53u, 79u, 83u, 89u, 97u, 100u, 12345u}) {
        SCOPED_TRACE(n);
        kxr_LogTermList formulas[2];
        ASSERT_EQ(kxr_Log_generate_formulas(formulas, n, million_digits), nullptr);
        for (std::int64_t i = 0; i < formulas[1].count; ++i) {
            // -1 means that the primary formula does not use this argument. Both formulas may use
            // the same one as long as the coefficients differ.
            const std::int64_t j = formulas[0].find(formulas[1].pairs[i].key);
            if (j >= 0) {
                EXPECT_NE(formulas[0].pairs[j].value, formulas[1].pairs[i].value);
            }
        }
    }
}

TEST(LogGenerator, LogOfOneIsEmptyAndLogOfZeroStops) {
    // The list starts with a term in it, so the empty result shows that the generator clears what
    // the caller passes in.
    kxr_LogTermList formula = make_list({{26, 1}});
    EXPECT_EQ(kxr_Log_generate_formula(formula, 1, nullptr, million_digits), 0.0);
    EXPECT_EQ(formula.count, 0);

    const auto run = run_in_child("\n", [] {
        kxr_LogTermList f;
        kxr_Log_generate_formula(f, 0, nullptr, million_digits);
        return std::string("returned");
    });
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(strip_colours(run.output).find("Error: Log(0)"), std::string::npos);
}

TEST(LogFormat, ListsTermsAndCost) {
    const kxr_LogTermList log2 = make_list({{26, 18}, {4801, -2}, {8749, 8}});
    const std::string pad(20, ' ');
    // The sign is printed apart from the number, so a coefficient of -2 appears as "- 2". The cost
    // is the figure that the LogCost test expects for the same formula at 1000 words.
    EXPECT_EQ(kxr_Log_format_formula(2, log2, 1000),
              "Log[2] = \n" + pad + "+ 18 * ArcCoth[26]\n" + pad + "- 2 * ArcCoth[4801]\n" + pad +
                  "+ 8 * ArcCoth[8749]\n\n        Cost = 996153.668\n\n");
}

TEST(LogTool, GeneratesAndPrintsBothFormulas) {
    // n = 1 is out of range and asked again; 1000 digits give 51 words.
    const auto run = run_in_child("1\n2\n1000\n", [] {
        kxr_Log_formula_generator_tool();
        return std::string("done");
    });
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.result, "done");
    const std::string shown = strip_colours(run.output);
    const std::vector<std::string> in_order = {
        "Log(n) Formula Generator\n\n", "\nLog(n)\n", "\nDecimal Digits\n", "Generating Primary Formula...       ",
        "Generating Secondary Formula...     ", "Primary Formula:\n\n        Log[2] = \n",
        "Secondary Formula:\n\n        Log[2] = \n"};
    // Each piece is looked for after the end of the one before, which fixes the order but lets
    // other text stand between them. The terms are not pinned, as the generator chooses them by
    // cost.
    std::size_t at = 0;
    for (const std::string& piece : in_order) {
        const std::size_t found = shown.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece;
        at = found + piece.size();
    }
    EXPECT_NE(shown.find("Cost = "), std::string::npos);
}

}  // namespace
