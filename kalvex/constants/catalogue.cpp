/*
 * Turns a constant's numeric id and one 64-bit parameter into a constant object, and supplies the
 * console menu that asks a user for that pair. The id and the parameter travel together: the menu
 * returns them, the check gives a message or nullptr for them, and the factory builds from them.
 * The factory does not run the check itself, so a caller that wants bad pairs refused has to check
 * before building. The perfect-square test is shared by the check and the menu, so both turn away
 * the same square roots.
 */
#include "kalvex/constants/catalogue.h"

#include <cmath>
#include <limits>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

constexpr std::uint64_t largest_u64 = std::numeric_limits<std::uint64_t>::max();

}  // namespace

// The object comes from new and is handed over as a raw pointer, so the caller owns it. The
// parameter is ignored for ids that take none, and words reaches only the Log and EulerGamma
// constructors. An id outside the cases ends in the fatal error.
kxr_Constant* kxr_make_constant(std::int32_t id, std::uint64_t parameter, std::uint64_t words) {
    switch (id) {
        case kxr_constant_id_sqrt:
            return new kxr_Constant_Sqrt(parameter);
        case kxr_constant_id_golden_ratio:
            return new kxr_Constant_GoldenRatio();
        case kxr_constant_id_e:
            return new kxr_Constant_E();
        case kxr_constant_id_pi:
            return new kxr_Constant_Pi();
        case kxr_constant_id_arccoth:
            return new kxr_Constant_ArcCoth(parameter);
        case kxr_constant_id_log:
            return new kxr_Constant_Log(parameter, words);
        case kxr_constant_id_zeta3:
            return new kxr_Constant_Zeta3();
        case kxr_constant_id_lemniscate:
            return new kxr_Constant_Lemniscate();
        case kxr_constant_id_catalan:
            return new kxr_Constant_Catalan();
        case kxr_constant_id_euler_gamma:
            return new kxr_Constant_EulerGamma(words);
        case kxr_constant_id_brent_mcmillan:
            return new kxr_Constant_BrentMcMillan(static_cast<std::int32_t>(parameter));
        default:
            kmb_ERR_fatal("Unknown Constant ID");
    }
}

// Rounds the floating-point root to the nearest integer, then squares it in integers, so the
// answer rests on an exact comparison even where n is too large for a double to hold exactly. For
// n = 8 the root 2.83 rounds to 3, and 9 differs from 8. Both 0 and 1 count as squares.
bool kxr_is_perfect_square(std::uint64_t n) {
    const double root = std::floor(std::sqrt(static_cast<double>(n)) + 0.5);
    // A root of 2^32 or more squares beyond 64 bits: no 64-bit n is its square.
    if (root >= 4294967296.0) {
        // Reached for n = 2^64 - 1, which becomes 2^64 as a double and has the root 2^32. Squaring
        // that in 64 bits would wrap to 0.
        return false;
    }
    const auto r = static_cast<std::uint64_t>(root);
    return r * r == n;
}

// Returns nullptr when the pair is acceptable, otherwise a string literal the caller must not
// free. Ids without a rule of their own pass with any parameter.
const char* kxr_check_constant(std::int32_t id, std::uint64_t parameter) {
    // The upper bound stops at Euler gamma, so the Brent-McMillan id is refused here although the
    // factory can build it.
    if (id < 0 || id > kxr_constant_id_euler_gamma) {
        return "Invalid constant, or not yet implemented.";
    }
    // This also refuses the parameters 0 and 1, as both are squares.
    if (id == kxr_constant_id_sqrt && kxr_is_perfect_square(parameter)) {
        return "This is a perfect square.";
    }
    if (id == kxr_constant_id_arccoth && (parameter < 2 || parameter > kxr_ArcCoth_max_n)) {
        return "Parameter out of range";
    }
    if (id == kxr_constant_id_log && (parameter < 2 || parameter > kxr_Log_max_n)) {
        return "Parameter out of range";
    }
    return nullptr;
}

// The number typed is used directly as the id, so the printed numbering has to stay in step with
// the id constants.
kxr_ConstantChoice kxr_menu_constant_choice() {
    kmb_CON_print("Compute a Constant: (in ascending order of difficulty to compute)\n\n");
    kmb_CON_print("  #         Constant                      Value        Approximate Difficulty*\n\n");
    kmb_CON_print("Fast Constants:\n");
    kmb_CON_purple();
    kmb_CON_print("  0         Sqrt(n)                                         1.42\n");
    kmb_CON_print("  1         Golden Ratio                = 1.618034...       1.42\n");
    kmb_CON_white();
    kmb_CON_print("\n");
    kmb_CON_print("Moderate Constants:\n");
    kmb_CON_green();
    kmb_CON_print("  2         e                           = 2.718281...       4.02 / 4.02\n");
    kmb_CON_print("  3         Pi                          = 3.141592...       12.8 / 19.0\n");
    kmb_CON_print("  4         ArcCoth(n)                                      6.25 - 72.8\n");
    kmb_CON_print("  5         Log(n)                                        > 34.2\n");
    kmb_CON_print("  6         Zeta(3) (Apery's Constant)  = 1.202056...       61.9 / 64.8\n");
    kmb_CON_print("  7         Lemniscate                  = 5.244115...       121. / 150.\n");
    kmb_CON_white();
    kmb_CON_print("\n");
    kmb_CON_print("Slow Constants:\n");
    kmb_CON_blue();
    kmb_CON_print("  8         Catalan's Constant          = 0.915965...       279. / 313.\n");
    kmb_CON_print("  9         Euler-Mascheroni Constant   = 0.577215...       355. / 528.\n");
    kmb_CON_white();
    kmb_CON_print("\n");
    kmb_CON_print("*Actual numbers will vary. Radix conversion = 1.00\n\n");
    kmb_CON_white();
    kmb_CON_print("Enter your choice:\n");
    // 10 is accepted though not listed; the checks then refuse it.
    const auto id = static_cast<std::int32_t>(kmb_CON_prompt_choice(L"option: ", 0, kxr_constant_id_brent_mcmillan));

    // Stays 0 for the constants that ask for no parameter.
    std::uint64_t parameter = 0;
    switch (id) {
        case kxr_constant_id_sqrt:
            for (;;) {
                kmb_CON_print("\n");
                kmb_CON_print("Square Root of n\n");
                parameter = kmb_CON_prompt_choice(L"n = ", 2, largest_u64);
                if (!kxr_is_perfect_square(parameter)) {
                    break;
                }
                kmb_CON_yellow();
                kmb_CON_print("\nThis number is a perfect square.\n");
                kmb_CON_print("Please choose something more interesting :)\n");
                kmb_CON_white();
            }
            break;
        case kxr_constant_id_arccoth:
            kmb_CON_print("\n");
            kmb_CON_print("ArcCoth(n)\n");
            parameter = kmb_CON_prompt_choice(L"n = ", 2, kxr_ArcCoth_max_n);
            kmb_CON_print("\n\n");
            break;
        case kxr_constant_id_log:
            kmb_CON_print("\n");
            kmb_CON_print("Log(n)\n");
            parameter = kmb_CON_prompt_choice(L"n = ", 2, kxr_Log_max_n);
            kmb_CON_print("\n\n");
            break;
        case kxr_constant_id_brent_mcmillan:
            kmb_CON_print("\n");
            kmb_CON_print("Select a parameter: \n");
            // The parameter is the exponent, not n: entering 5 for n = 32 returns 5.
            parameter = kmb_CON_prompt_choice(L"n = 2^", 2, kxr_BrentMcMillan_max_k);
            kmb_CON_print("\n\n");
            break;
        default:
            break;
    }
    return {id, parameter};
}

void kxr_menu_constant_error(const char* error) {
    kmb_CON_yellow();
    kmb_CON_print("Error: ");
    kmb_CON_print(error);
    kmb_CON_print("\n\n");
    kmb_CON_white();
    // The number read is discarded; the prompt only holds the message on screen until the user
    // responds.
    kmb_CON_prompt_number(kmb_CON_press_enter, 0, largest_u64);
}
