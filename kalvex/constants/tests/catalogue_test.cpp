/*
 * Checks what a user can choose to compute: the names, colours and algorithm texts of the
 * constants, the limits on their parameters, the memory queries and the menu. One table of
 * expected rows drives two of the tests, which make each object through kxr_make_constant; Log is
 * tested apart because its texts follow from formulas found at run time. The defaults of the base
 * class are seen through a bare subclass. Calls that end the process or read the console run in a
 * child, whose result, exit status and output are compared once colour codes are stripped.
 */
#include "kalvex/constants/catalogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kalvex/constants/computation.h"
#include "kalvex/testing/child_process.h"

namespace {

using kalvex_test::run_in_child;
using kalvex_test::strip_colours;

// A size at which the Log object makes its formulas quickly.
constexpr std::uint64_t words = 1000;

// One expected entry. texts covers the indices 0 to 2 although count is at most 2, so an index
// past the offered ones is checked as well: constants with two algorithms answer it with empty
// strings, those with one repeat their only texts.
struct CatalogueRow {
    std::int32_t id;
    std::uint64_t parameter;
    std::int32_t count;
    char colour;
    std::string short_name;
    std::string name;
    // Per algorithm index 0, 1 and 2: short name, name, description.
    std::vector<std::vector<std::string>> texts;
};

// Built once, on the first call. Log, id 5, is absent because LogNamesItsFormulas covers it. The
// two Brent-McMillan rows show a rule for the exponent: the refined formula states one less than
// the plain one, so k = 14 gives 2^13 and 2^14, and the override 20 gives 2^19 and 2^20.
const std::vector<CatalogueRow>& catalogue() {
    static const std::vector<std::string> newton = {"Newton", "Newton's Method", "1st order Newton's Method"};
    static const std::vector<std::string> taylor = {"Taylor", "Taylor Series", "Taylor Series of ArcCoth(x)"};
    static const std::vector<std::string> none = {"", "", ""};
    static const std::vector<CatalogueRow> rows = {
        {0, 2, 1, 'P', "Sqrt(2)", "Sqrt(2)", {newton, newton, newton}},
        {1, 0, 1, 'P', "Golden Ratio", "Golden Ratio", {newton, newton, newton}},
        {2, 0, 2, 'G', "e", "e",
         {{"exp(1)", "Taylor Series of exp(1)", "Taylor Series of exp(1)"},
          {"exp(-1)", "Taylor Series of exp(-1)", "Taylor Series of exp(-1)   (same speed)"},
          none}},
        {3, 0, 2, 'G', "Pi", "Pi",
         {{"Chudnovsky", "Chudnovsky Formula", "Chudnovsky Formula      (fastest)\n"},
          {"Ramanujan", "Ramanujan's Formula", "Ramanujan's Formula     (~40% slower)\n"},
          none}},
        {4, 4294967295, 1, 'G', "ArcCoth(4294967295)", "ArcCoth(4294967295)", {taylor, taylor, taylor}},
        {6, 0, 2, 'G', "Zeta(3)", "Zeta(3) - Apery's Constant",
         {{"Amdeberhan-Zeiberger 2", "Amdeberhan-Zeiberger Formula 2",
           "Amdeberhan-Zeiberger Formula 2      (fastest)"},
          {"Amdeberhan-Zeiberger 1", "Amdeberhan-Zeiberger Formula 1",
           "Amdeberhan-Zeiberger Formula 1      (slightly slower)"},
          none}},
        {7, 0, 2, 'G', "Lemniscate", "Lemniscate",
         {{"Gauss", "Gauss formula",
           "Gauss Formula       (fastest)\n\n            Lemniscate = 8 * ArcSinlemn(1/2) + 4 * ArcSinLemn(7/23)\n"},
          {"Sebah", "Sebah's formula",
           "Sebah's Formula     (20% slower)\n\n            Lemniscate = 8 * ArcSinlemn(2/3) - 4 * "
           "ArcSinLemn(7/137)\n"},
          none}},
        {8, 0, 2, 'B', "Catalan", "Catalan's Constant",
         {{"Lupas", "Lupas Formula", "Lupas Formula       (fastest)"},
          {"Huvent", "Huvent's Formula", "Huvent's Formula    (20% slower)"},
          none}},
        // 1000 words: 11090.35... + 10 gives k = 14.
        {9, 0, 2, 'B', "Euler's Constant", "Euler-Mascheroni Constant",
         {{"Brent-McMillan (Refined)", "Brent-McMillan with Refinement ( n = 2^13 )",
           "Brent-McMillan with Refinement ( n = 2^13 )"},
          {"Brent-McMillan", "Brent-McMillan ( n = 2^14 )", "Brent-McMillan ( n = 2^14 )"},
          none}},
        {10, 20, 2, 'B', "Euler's Constant", "Euler-Mascheroni Constant (parameter override)",
         {{"Brent-McMillan (Refined)", "Brent-McMillan with Refinement ( n = 2^19 )",
           "Brent-McMillan with Refinement ( n = 2^19 )"},
          {"Brent-McMillan", "Brent-McMillan ( n = 2^20 )", "Brent-McMillan ( n = 2^20 )"},
          none}},
    };
    return rows;
}

TEST(Catalogue, NamesColoursAndAlgorithmTexts) {
    for (const CatalogueRow& row : catalogue()) {
        SCOPED_TRACE("id " + std::to_string(row.id));
        const std::unique_ptr<kxr_Constant> constant(kxr_make_constant(row.id, row.parameter, words));
        EXPECT_EQ(constant->algorithm_count, row.count);
        EXPECT_EQ(constant->get_color(), row.colour);
        EXPECT_EQ(constant->get_name_short(), row.short_name);
        EXPECT_EQ(constant->get_name(), row.name);
        EXPECT_EQ(constant->get_max_digits(), 90'000'000'000'050u);
        for (std::int32_t index = 0; index < 3; ++index) {
            SCOPED_TRACE("algorithm " + std::to_string(index));
            EXPECT_EQ(constant->get_algorithm_names_short(index, words), row.texts[index][0]);
            EXPECT_EQ(constant->get_algorithm_names(index, words), row.texts[index][1]);
            EXPECT_EQ(constant->get_algorithm_descriptions(index, words), row.texts[index][2]);
        }
    }
}

TEST(Catalogue, LogNamesItsFormulas) {
    const std::unique_ptr<kxr_Constant> constant(kxr_make_constant(kxr_constant_id_log, 3, words));
    // The factory returns the base type. Casting to a reference throws if id and class no longer
    // match, so the test fails before formulas is touched.
    auto& log = dynamic_cast<kxr_Constant_Log&>(*constant);
    EXPECT_EQ(log.get_name_short(), "Log(3)");
    EXPECT_EQ(log.get_name(), "Log(3)");
    EXPECT_EQ(log.get_color(), 'G');
    EXPECT_EQ(log.algorithm_count, 2);
    EXPECT_EQ(log.get_algorithm_names_short(0, words), "Machin 1");
    EXPECT_EQ(log.get_algorithm_names_short(1, words), "Machin 2");
    // The number of terms is read from the object because the generator chooses the formula; the
    // test pins the wording around it and no fixed count.
    EXPECT_EQ(log.get_algorithm_names(0, words),
              "Primary Machin-like Formula (" + std::to_string(log.formulas[0].count) + " terms)");
    EXPECT_EQ(log.get_algorithm_names(1, words),
              "Secondary Machin-like Formula (" + std::to_string(log.formulas[1].count) + " terms)");
    EXPECT_EQ(log.get_algorithm_descriptions(1, words), kxr_Log_format_formula(3, log.formulas[1], words));
    EXPECT_EQ(log.get_algorithm_names(2, words), "");
    EXPECT_EQ(log.get_algorithm_descriptions(2, words), "");
    for (const kxr_LogTermList& formula : log.formulas) {
        EXPECT_TRUE(kxr_Log_verify(formula, 3));
    }
    // A new size makes the formulas anew; they stay exact.
    log.check_parameter(10);
    EXPECT_TRUE(kxr_Log_verify(log.formulas[0], 3));
    EXPECT_TRUE(kxr_Log_verify(log.formulas[1], 3));
}

TEST(Catalogue, EulerExponentFollowsTheSize) {
    // a = 11.090354888959125 words + 10; k = smallest k >= 3 with 2^k >= a
    // (2 while a <= 4).
    const struct {
        std::uint64_t words;
        std::int32_t k;
    } cases[] = {{0, 4}, {5, 7}, {1000, 14}, {2'595'258, 25}, {1476, 14}, {1477, 15}};
    // Traced: 0 words give a = 10 and k = 4; 5 words give 65.45, just above 2^6, so k = 7; 1476
    // words give 16379.36, still within 2^14 = 16384, while 1477 give 16390.45, so k steps from 14
    // to 15.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(kxr_Constant_BrentMcMillan::exponent_for(c.words), c.k);
        kxr_Constant_EulerGamma euler(1);
        euler.check_parameter(c.words);
        EXPECT_EQ(euler.k, c.k);
    }
    // The override keeps its k whatever the size.
    kxr_Constant_BrentMcMillan fixed(20);
    // By its size alone, 5 words, k would become 7.
    fixed.check_parameter(5);
    EXPECT_EQ(fixed.k, 20);
}

// A null answer means accepted. The upper limits are tried from both sides: 2^32 - 1 for ArcCoth
// and 2^31 - 1 for Log. Id 10 is refused here with the same parameter, 20, that the catalogue rows
// build it with, so kxr_check_constant is stricter than kxr_make_constant.
TEST(Catalogue, ParameterChecks) {
    const char* const invalid = "Invalid constant, or not yet implemented.";
    const char* const square = "This is a perfect square.";
    const char* const range = "Parameter out of range";
    // 4294967295 squared is 2^64 - 2^33 + 1, the largest square in 64 bits. It and its successor
    // round to the same double, so a check in floating point alone could not tell the square from
    // the accepted number after it.
    const struct {
        const char* name;
        std::int32_t id;
        std::uint64_t parameter;
        const char* expected;
    } cases[] = {
        {"sqrt_two", 0, 2, nullptr},
        {"sqrt_one", 0, 1, square},
        {"sqrt_four", 0, 4, square},
        {"sqrt_largest_square", 0, 4294967295ull * 4294967295ull, square},
        {"sqrt_next_to_largest_square", 0, 4294967295ull * 4294967295ull + 1, nullptr},
        {"sqrt_largest", 0, ~std::uint64_t{0}, nullptr},
        {"golden_ratio", 1, 0, nullptr},
        {"pi", 3, 0, nullptr},
        {"arccoth_one", 4, 1, range},
        {"arccoth_two", 4, 2, nullptr},
        {"arccoth_largest", 4, 4294967295, nullptr},
        {"arccoth_beyond", 4, 4294967296, range},
        {"log_one", 5, 1, range},
        {"log_largest", 5, 2147483647, nullptr},
        {"log_beyond", 5, 2147483648, range},
        {"euler", 9, 0, nullptr},
        {"override_never", 10, 20, invalid},
        {"unknown", 11, 0, invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* error = kxr_check_constant(c.id, c.parameter);
        if (c.expected == nullptr) {
            EXPECT_EQ(error, nullptr);
        } else {
            ASSERT_NE(error, nullptr);
            EXPECT_STREQ(error, c.expected);
        }
    }
}

// With 0 as the size both queries serve as a yes or no question. The indices run from -1 to 2, so
// each row is asked below its range, inside it and past its end.
TEST(Catalogue, QueryFormAnswersWhetherTheAlgorithmIsOffered) {
    for (const CatalogueRow& row : catalogue()) {
        SCOPED_TRACE("id " + std::to_string(row.id));
        const std::unique_ptr<kxr_Constant> constant(kxr_make_constant(row.id, row.parameter, words));
        for (std::int32_t index = -1; index < 3; ++index) {
            km_u64 memory = 0;
            km_u64 disk = 0;
            const bool offered = index >= 0 && index < row.count;
            EXPECT_EQ(constant->get_memory_B(index, 0, 0, 1, memory), offered);
            EXPECT_EQ(constant->get_memory_S(index, 0, 0, 0, 1 << 20, 1, memory, disk), offered);
        }
    }
}

// The defaults of the base class, seen through a constant that overrides only
// what it must.
class BareConstant final : public kxr_Constant {
public:
    BareConstant() : kxr_Constant(1) {}
    std::string get_name_short() const override { return "Bare"; }
    std::string get_algorithm_names_short(std::int32_t, km_u64) const override { return "Only"; }
};

// The longer texts fall back on the short ones: get_name gives the short name, and the name and
// description of an algorithm both give its short name. For check_parameter it is enough that the
// call returns.
TEST(ConstantBase, Defaults) {
    BareConstant bare;
    EXPECT_EQ(bare.get_color(), 'G');
    EXPECT_EQ(bare.get_name(), "Bare");
    EXPECT_EQ(bare.get_algorithm_names(0, 1), "Only");
    EXPECT_EQ(bare.get_algorithm_descriptions(0, 1), "Only");
    km_u64 memory = 0;
    km_u64 disk = 0;
    EXPECT_FALSE(bare.get_memory_B(0, 0, 0, 1, memory));
    EXPECT_FALSE(bare.get_memory_S(0, 0, 0, 0, 0, 1, memory, disk));
    bare.check_parameter(100);

    // With a size of 10 in place of 0 the base class still answers false but also prints a warning
    // for each query. The child is there to capture that output.
    const auto warned = run_in_child("", [] {
        BareConstant constant;
        km_u64 m = 0;
        km_u64 d = 0;
        // Both answers are taken before they are combined; inside the || a true first answer would
        // skip the second call and its warning.
        const bool b = constant.get_memory_B(0, 10, 0, 1, m);
        const bool s = constant.get_memory_S(0, 10, 0, 0, 0, 1, m, d);
        return std::string(b || s ? "true" : "false");
    });
    EXPECT_EQ(warned.result, "false");
    EXPECT_EQ(strip_colours(warned.output),
              "\nkxr_Constant::get_memory_B() - Function not implemented"
              "\nkxr_Constant::get_memory_S() - Function not implemented");
}

// Each body has to end its process. Had it come back, the child would answer "returned", so an
// empty result together with exit status 1 shows that it stopped inside the call. The message must
// also stand between blank lines in the output.
TEST(ConstantBase, FatalStops) {
    const struct {
        const char* name;
        std::function<void()> body;
        std::string message;
    } cases[] = {
        {"run_B",
         [] {
             kxr_Computation computation;
             BareConstant().run_B(0, computation);
         },
         "kxr_Constant::run_B() - Function not implemented"},
        {"run_S",
         [] {
             kxr_Computation computation;
             BareConstant().run_S(0, computation);
         },
         "kxr_Constant::run_S() - Function not implemented"},
        {"unknown_id", [] { kxr_make_constant(11, 0, words); }, "Unknown Constant ID"},
        {"log_of_one", [] { kxr_make_constant(kxr_constant_id_log, 1, words); }, "Parameter out of range"},
        {"log_beyond", [] { kxr_make_constant(kxr_constant_id_log, 2147483648, words); }, "Parameter out of range"},
        {"log_resized_beyond",
         [] {
             // The object starts out valid with n = 2, and n is then set to 2^31, one past the
             // largest allowed. The range therefore has to be checked again on a change of size
             // and not just when the object is made.
             kxr_Constant_Log log(2, words);
             log.n = 2147483648;
             log.check_parameter(words);
         },
         "Parameter out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_in_child("\n\n", [&] {
            c.body();
            return std::string("returned");
        });
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.result, "");
        EXPECT_NE(strip_colours(run.output).find("\n\n" + c.message + "\n\n"), std::string::npos);
    }
}

// The child sends back the choice as id and parameter in one string, while its output shows what
// was asked. The input is the menu choice and then the parameter, if one is wanted: Pi reads none
// and gives 0, the square root refuses 4 and asks again, and the override returns 25 as it stands,
// the exponent and not 2^25.
TEST(CatalogueMenu, ListsChoicesAndReadsTheParameter) {
    const struct {
        const char* name;
        std::string input;
        std::int32_t id;
        std::uint64_t parameter;
        std::string asked;  // what the parameter prompt showed, colours stripped
    } cases[] = {
        {"pi", "3\n", 3, 0, ""},
        {"sqrt_after_a_square", "0\n4\n2\n", 0, 2,
         "\nSquare Root of n\nn = \nThis number is a perfect square.\nPlease choose something more "
         "interesting :)\n\nSquare Root of n\nn = "},
        {"arccoth", "4\n10\n", 4, 10, "\nArcCoth(n)\nn = \n\n"},
        {"log", "5\n100\n", 5, 100, "\nLog(n)\nn = \n\n"},
        {"override", "10\n25\n", 10, 25, "\nSelect a parameter: \nn = 2^\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_in_child(c.input, [] {
            const kxr_ConstantChoice choice = kxr_menu_constant_choice();
            return std::to_string(choice.id) + " " + std::to_string(choice.parameter);
        });
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.result, std::to_string(c.id) + " " + std::to_string(c.parameter));
        const std::string shown = strip_colours(run.output);
        // rfind from position 0 can match only at the very start, so this tests that the output
        // begins with the heading.
        ASSERT_EQ(shown.rfind("Compute a Constant: (in ascending order of difficulty to compute)\n\n", 0), 0u);
        const std::string list_end = "*Actual numbers will vary. Radix conversion = 1.00\n\nEnter your choice:\noption: ";
        const std::size_t end = shown.find(list_end);
        ASSERT_NE(end, std::string::npos);
        EXPECT_NE(shown.find("  9         Euler-Mascheroni Constant   = 0.577215...       355. / 528.\n"),
                  std::string::npos);
        // Everything after the menu prompt is compared exactly, so a parameter prompt for a
        // constant that takes none would show here.
        EXPECT_EQ(shown.substr(end + list_end.size()), c.asked);
    }
}

// kxr_check_constant refuses id 10 and so supplies the message. The single newline of input is the
// awaited ENTER, and "back" shows that the call then returns and does not end the process.
TEST(CatalogueMenu, ErrorReportWaitsForEnter) {
    const auto run = run_in_child("\n", [] {
        kxr_menu_constant_error(kxr_check_constant(10, 5));
        return std::string("back");
    });
    EXPECT_EQ(run.result, "back");
    EXPECT_EQ(strip_colours(run.output),
              "Error: Invalid constant, or not yet implemented.\n\nPress ENTER to continue . . .");
}

}  // namespace
