/*
 * Supplies the texts shown for the constants and their algorithms, the defaults of the base class,
 * and the values that depend on the size of a computation. Most algorithm texts come from small
 * tables read through one range-checked look-up, so an unknown index yields an empty text. The
 * defaults call one another virtually, so a class that defines only the short forms also
 * determines the longer ones. Two classes hold state made for a size, the Log(n) formulas and the
 * derived Brent-McMillan exponent; both set it on construction and renew it in check_parameter,
 * which must run after a size change before that state is used.
 */
#include "kalvex/constants/constant.h"

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

// Largest decimal digit count of any constant.
constexpr km_u64 max_digits = 90'000'000'000'050;

// The text of an algorithm index from a table of the constant's algorithms;
// an index outside the table gives the empty text.
template <std::size_t N>
std::string pick(const char* const (&texts)[N], std::int32_t algorithm) {
    // The table length comes from the array type, so adding a text widens the valid range by
    // itself. With two texts, indices 0 and 1 give a text, while -1 and 2 give the empty one.
    return algorithm >= 0 && static_cast<std::size_t>(algorithm) < N ? texts[algorithm] : "";
}

// Log(n) is summed term by term as 32-bit ArcCoth arguments; its formulas are
// made for the size in nats.
void make_log_formulas(kxr_LogTermList formulas[2], km_u64 n, km_u64 words) {
    // Tested before the generator runs, because n = 1 would pass through it as an empty formula of
    // cost 0 instead of being refused.
    if (n < 2 || n > kxr_Log_max_n) {
        kmb_ERR_fatal("Parameter out of range");
    }
    // The result is null on success, otherwise a message. The precision steers the choice of the
    // cheapest formula, so another size can lead to other terms for the same n.
    const char* error = kxr_Log_generate_formulas(formulas, n, static_cast<double>(words) * kxr_Log_nats_per_word);
    if (error != nullptr) {
        kmb_CON_print("Error: ");
        kmb_CON_print(error);
        kmb_CON_print("\n\n");
        kmb_CON_white();
        kmb_ERR_fatal("Please report this as a bug.");
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Base defaults

km_u64 kxr_Constant::get_max_digits() const {
    return max_digits;
}

// Classes without a letter of their own keep this one. The golden ratio takes 'P' from Sqrt(n)
// instead, and the constant with the derived exponent takes 'B' from its parent.
char kxr_Constant::get_color() const {
    return 'G';
}

std::string kxr_Constant::get_name() const {
    return get_name_short();
}

std::string kxr_Constant::get_algorithm_names(std::int32_t algorithm, km_u64 words) const {
    return get_algorithm_names_short(algorithm, words);
}

std::string kxr_Constant::get_algorithm_descriptions(std::int32_t algorithm, km_u64 words) const {
    // Goes through the long name, not the short one. The Brent-McMillan classes define no
    // description, so theirs is the name that includes the exponent.
    return get_algorithm_names(algorithm, words);
}

bool kxr_Constant::get_memory_B(std::int32_t, km_u64 words, km_u64, km_u64, km_u64&) const {
    // A query with words = 0 is answered quietly with false; only a real size adds the warning.
    // The memory argument stays unwritten in both cases, so the result must be checked before it
    // is read.
    if (words != 0) {
        kmb_CON_warning("kxr_Constant::get_memory_B() - Function not implemented");
    }
    return false;
}

bool kxr_Constant::get_memory_S(std::int32_t, km_u64 words, km_u64, km_u64, km_u64, km_u64, km_u64&,
                                km_u64&) const {
    // Same split between query and estimate as in get_memory_B; neither memory nor disk is
    // written.
    if (words != 0) {
        kmb_CON_warning("kxr_Constant::get_memory_S() - Function not implemented");
    }
    return false;
}

// A run has no return value that could say "not offered", so the default ends in a fatal error. In
// a class that keeps both defaults, the query form of get_memory_B gives that answer beforehand.
void kxr_Constant::run_B(std::int32_t, kxr_Computation&) {
    kmb_ERR_fatal("kxr_Constant::run_B() - Function not implemented");
}

void kxr_Constant::run_S(std::int32_t, kxr_Computation&) {
    kmb_ERR_fatal("kxr_Constant::run_S() - Function not implemented");
}

// Enough for objects whose state does not depend on the size. A class that adds such state must
// override this, or it goes on using values made for the old size.
void kxr_Constant::check_parameter(km_u64) {}

// ---------------------------------------------------------------------------
// Sqrt(n) and the golden ratio

char kxr_Constant_Sqrt::get_color() const {
    return 'P';
}

std::string kxr_Constant_Sqrt::get_name_short() const {
    return "Sqrt(" + std::to_string(n) + ")";
}

std::string kxr_Constant_Sqrt::get_algorithm_names_short(std::int32_t, km_u64) const {
    return "Newton";
}

std::string kxr_Constant_Sqrt::get_algorithm_names(std::int32_t, km_u64) const {
    return "Newton's Method";
}

std::string kxr_Constant_Sqrt::get_algorithm_descriptions(std::int32_t, km_u64) const {
    return "1st order Newton's Method";
}

// Replaces the inherited name, which would read "Sqrt(0)" because this class passes n = 0 to its
// parent.
std::string kxr_Constant_GoldenRatio::get_name_short() const {
    return "Golden Ratio";
}

// ---------------------------------------------------------------------------
// e

std::string kxr_Constant_E::get_name_short() const {
    return "e";
}

std::string kxr_Constant_E::get_algorithm_names_short(std::int32_t algorithm, km_u64) const {
    // The position in the table is the algorithm index, so the three text tables of a class must
    // keep the same order, and their length should match the count given to the constructor.
    // Reordering one of them would pair algorithm 0 with the text of algorithm 1.
    static constexpr const char* texts[] = {"exp(1)", "exp(-1)"};
    return pick(texts, algorithm);
}

std::string kxr_Constant_E::get_algorithm_names(std::int32_t algorithm, km_u64) const {
    static constexpr const char* texts[] = {"Taylor Series of exp(1)", "Taylor Series of exp(-1)"};
    return pick(texts, algorithm);
}

std::string kxr_Constant_E::get_algorithm_descriptions(std::int32_t algorithm, km_u64) const {
    static constexpr const char* texts[] = {"Taylor Series of exp(1)", "Taylor Series of exp(-1)   (same speed)"};
    return pick(texts, algorithm);
}

// ---------------------------------------------------------------------------
// Pi

std::string kxr_Constant_Pi::get_name_short() const {
    return "Pi";
}

std::string kxr_Constant_Pi::get_algorithm_names_short(std::int32_t algorithm, km_u64) const {
    static constexpr const char* texts[] = {"Chudnovsky", "Ramanujan"};
    return pick(texts, algorithm);
}

std::string kxr_Constant_Pi::get_algorithm_names(std::int32_t algorithm, km_u64) const {
    static constexpr const char* texts[] = {"Chudnovsky Formula", "Ramanujan's Formula"};
    return pick(texts, algorithm);
}

std::string kxr_Constant_Pi::get_algorithm_descriptions(std::int32_t algorithm, km_u64) const {
    // The padding aligns the speed notes in a column. Each text ends with its own line break,
    // which the descriptions of e do not.
    static constexpr const char* texts[] = {"Chudnovsky Formula      (fastest)\n",
                                            "Ramanujan's Formula     (~40% slower)\n"};
    return pick(texts, algorithm);
}

// ---------------------------------------------------------------------------
// ArcCoth(n)

std::string kxr_Constant_ArcCoth::get_name_short() const {
    return "ArcCoth(" + std::to_string(n) + ")";
}

std::string kxr_Constant_ArcCoth::get_algorithm_names_short(std::int32_t, km_u64) const {
    return "Taylor";
}

std::string kxr_Constant_ArcCoth::get_algorithm_names(std::int32_t, km_u64) const {
    return "Taylor Series";
}

std::string kxr_Constant_ArcCoth::get_algorithm_descriptions(std::int32_t, km_u64) const {
    return "Taylor Series of ArcCoth(x)";
}

// ---------------------------------------------------------------------------
// Log(n)

kxr_Constant_Log::kxr_Constant_Log(km_u64 n, km_u64 words) : kxr_Constant(2), n(n) {
    // The member lists already exist when this body runs, so the generator can fill them in place.
    make_log_formulas(formulas, n, words);
}

void kxr_Constant_Log::check_parameter(km_u64 words) {
    // The lists are refilled in place: a reference obtained from formula() stays valid, but its
    // terms and their count may differ afterwards.
    make_log_formulas(formulas, n, words);
}

std::string kxr_Constant_Log::get_name_short() const {
    return "Log(" + std::to_string(n) + ")";
}

std::string kxr_Constant_Log::get_algorithm_names_short(std::int32_t algorithm, km_u64) const {
    static constexpr const char* texts[] = {"Machin 1", "Machin 2"};
    return pick(texts, algorithm);
}

std::string kxr_Constant_Log::get_algorithm_names(std::int32_t algorithm, km_u64) const {
    static constexpr const char* texts[] = {"Primary", "Secondary"};
    const std::string which = pick(texts, algorithm);
    // This guard has to come before formula(), which maps every index except 1 to the primary
    // list. Index 2 would otherwise be shown with the primary's term count behind an empty label.
    if (which.empty()) {
        return which;
    }
    return which + " Machin-like Formula (" + std::to_string(formula(algorithm).count) + " terms)";
}

std::string kxr_Constant_Log::get_algorithm_descriptions(std::int32_t algorithm, km_u64 words) const {
    // Needed for the same reason as in get_algorithm_names: index 2 would otherwise be described
    // by the primary formula.
    if (!offers(algorithm)) {
        return "";
    }
    // The words passed here only price the cost line; the terms are those of the last generation,
    // whatever size that was made for.
    return kxr_Log_format_formula(n, formula(algorithm), words);
}

// ---------------------------------------------------------------------------
// Zeta(3)

std::string kxr_Constant_Zeta3::get_name_short() const {
    return "Zeta(3)";
}

std::string kxr_Constant_Zeta3::get_name() const {
    return "Zeta(3) - Apery's Constant";
}

std::string kxr_Constant_Zeta3::get_algorithm_names_short(std::int32_t algorithm, km_u64) const {
    // The number in the name is not the index: algorithm 0 is formula 2 and algorithm 1 is formula
    // 1.
    static constexpr const char* texts[] = {"Amdeberhan-Zeiberger 2", "Amdeberhan-Zeiberger 1"};
    return pick(texts, algorithm);
}

std::string kxr_Constant_Zeta3::get_algorithm_names(std::int32_t algorithm, km_u64) const {
    static constexpr const char* texts[] = {"Amdeberhan-Zeiberger Formula 2", "Amdeberhan-Zeiberger Formula 1"};
    return pick(texts, algorithm);
}

std::string kxr_Constant_Zeta3::get_algorithm_descriptions(std::int32_t algorithm, km_u64) const {
    static constexpr const char* texts[] = {"Amdeberhan-Zeiberger Formula 2      (fastest)",
                                            "Amdeberhan-Zeiberger Formula 1      (slightly slower)"};
    return pick(texts, algorithm);
}

// ---------------------------------------------------------------------------
// The lemniscate constant

std::string kxr_Constant_Lemniscate::get_name_short() const {
    return "Lemniscate";
}

std::string kxr_Constant_Lemniscate::get_algorithm_names_short(std::int32_t algorithm, km_u64) const {
    static constexpr const char* texts[] = {"Gauss", "Sebah"};
    return pick(texts, algorithm);
}

std::string kxr_Constant_Lemniscate::get_algorithm_names(std::int32_t algorithm, km_u64) const {
    static constexpr const char* texts[] = {"Gauss formula", "Sebah's formula"};
    return pick(texts, algorithm);
}

std::string kxr_Constant_Lemniscate::get_algorithm_descriptions(std::int32_t algorithm, km_u64) const {
    // Adjacent literals join into one text, so the single comma between the two groups is what
    // separates the algorithms. Without it the table would have one entry and index 1 would give
    // the empty text.
    static constexpr const char* texts[] = {
        "Gauss Formula       (fastest)\n\n"
        "            Lemniscate = 8 * ArcSinlemn(1/2) + 4 * ArcSinLemn(7/23)\n",
        "Sebah's Formula     (20% slower)\n\n"
        "            Lemniscate = 8 * ArcSinlemn(2/3) - 4 * ArcSinLemn(7/137)\n"};
    return pick(texts, algorithm);
}

// ---------------------------------------------------------------------------
// Catalan's constant

char kxr_Constant_Catalan::get_color() const {
    return 'B';
}

std::string kxr_Constant_Catalan::get_name_short() const {
    return "Catalan";
}

std::string kxr_Constant_Catalan::get_name() const {
    return "Catalan's Constant";
}

std::string kxr_Constant_Catalan::get_algorithm_names_short(std::int32_t algorithm, km_u64) const {
    static constexpr const char* texts[] = {"Lupas", "Huvent"};
    return pick(texts, algorithm);
}

std::string kxr_Constant_Catalan::get_algorithm_names(std::int32_t algorithm, km_u64) const {
    static constexpr const char* texts[] = {"Lupas Formula", "Huvent's Formula"};
    return pick(texts, algorithm);
}

std::string kxr_Constant_Catalan::get_algorithm_descriptions(std::int32_t algorithm, km_u64) const {
    static constexpr const char* texts[] = {"Lupas Formula       (fastest)", "Huvent's Formula    (20% slower)"};
    return pick(texts, algorithm);
}

// ---------------------------------------------------------------------------
// The Euler-Mascheroni constant

std::int32_t kxr_Constant_BrentMcMillan::exponent_for(km_u64 words) {
    // 16 ln 2: a quarter of the nats of one word.
    constexpr double quarter_nats_per_word = 11.090354888959125;
    constexpr double margin = 10;
    // Computed in floating point, so a large word count cannot wrap. One word gives a = 21.09, and
    // 1000 words give a = 11100.35.
    const double a = static_cast<double>(words) * quarter_nats_per_word + margin;
    std::int32_t k = 2;
    if (a > 4) {
        k = 3;
        // At each test power equals 2^k, beginning with 2^3 = 8. For one word the loop passes 8
        // and 16 and stops at 32, so k = 5; for 1000 words it stops at 16384, so k = 14.
        for (double power = 8; power < a; power *= 2) {
            ++k;
        }
    }
    return k;
}

char kxr_Constant_BrentMcMillan::get_color() const {
    return 'B';
}

// The class with the derived exponent inherits this text and replaces only the long name, so the
// short name does not tell the two apart.
std::string kxr_Constant_BrentMcMillan::get_name_short() const {
    return "Euler's Constant";
}

std::string kxr_Constant_BrentMcMillan::get_name() const {
    return "Euler-Mascheroni Constant (parameter override)";
}

std::string kxr_Constant_BrentMcMillan::get_algorithm_names_short(std::int32_t algorithm, km_u64) const {
    static constexpr const char* texts[] = {"Brent-McMillan (Refined)", "Brent-McMillan"};
    return pick(texts, algorithm);
}

std::string kxr_Constant_BrentMcMillan::get_algorithm_names(std::int32_t algorithm, km_u64) const {
    // Built from k on each call, so the text follows a changed exponent. With k = 5, algorithm 0
    // shows 2^4 and algorithm 1 shows 2^5.
    if (algorithm == 0) {
        return "Brent-McMillan with Refinement ( n = 2^" + std::to_string(k - 1) + " )";
    }
    if (algorithm == 1) {
        return "Brent-McMillan ( n = 2^" + std::to_string(k) + " )";
    }
    return "";
}

std::string kxr_Constant_EulerGamma::get_name() const {
    return "Euler-Mascheroni Constant";
}

// The parent keeps the empty hook because its exponent is given explicitly. Here k has to follow
// the size, or the names would go on showing the exponent of the old one.
void kxr_Constant_EulerGamma::check_parameter(km_u64 words) {
    k = exponent_for(words);
}
