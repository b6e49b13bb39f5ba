// The digits of every constant of the catalogue by MPFR, as the digit files
// must hold them: the integer part, a point, then the first digits of the
// fraction, truncated (not rounded), lower-case in hexadecimal. Where the
// build gives the tests a folder for them (KALVEX_ORACLE_CACHE), each text is
// worked out once per build tree and read from there after that.
#pragma once

#include <gmp.h>
#include <mpfr.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <future>
#include <string>

#include "kalvex/testing/oracle_cache.h"

namespace kalvex_test {

// Zeta(3) at high precision. MPFR's own takes time quadratic in the
// precision (about 12 minutes for 1,000,000 digits), so beyond a few
// thousand digits the oracle sums, by binary splitting over GMP integers, a
// series the program does not use:
//   Zeta(3) = 1/4 sum_{n>=1} (-1)^(n-1) (56 n^2 - 32 n + 5) / ((2n-1)^2 n^3 C(2n,n) C(3n,n)).
// With m = n - 1 its terms are a(m) times the product of p(j)/q(j), j <= m:
// a(m) = 56 m^2 + 80 m + 29, p(0)/q(0) = 1/6, p(m) = -m^3 (2m - 1)^2,
// q(m) = 3 (m + 1)(3m + 1)(3m + 2)(2m + 1)^2; each term is about 27 times
// smaller than the one before.
struct Zeta3Sums {
    mpz_t P, Q, T;
    Zeta3Sums() { mpz_inits(P, Q, T, nullptr); }
    ~Zeta3Sums() { mpz_clears(P, Q, T, nullptr); }
    Zeta3Sums(const Zeta3Sums&) = delete;
    Zeta3Sums& operator=(const Zeta3Sums&) = delete;
};

// Terms [a, b); the two halves of the top levels on threads of their own.
inline void zeta3_split(unsigned long a, unsigned long b, Zeta3Sums& sums, int parallel_levels) {
    if (b - a == 1) {
        const unsigned long m = a;
        if (m == 0) {
            mpz_set_ui(sums.P, 1);
            mpz_set_ui(sums.Q, 6);
        } else {
            mpz_set_ui(sums.P, m);
            for (unsigned long factor : {m, m, 2 * m - 1, 2 * m - 1}) mpz_mul_ui(sums.P, sums.P, factor);
            mpz_neg(sums.P, sums.P);
            mpz_set_ui(sums.Q, 3 * (m + 1));
            for (unsigned long factor : {3 * m + 1, 3 * m + 2, 2 * m + 1, 2 * m + 1}) mpz_mul_ui(sums.Q, sums.Q, factor);
        }
        mpz_mul_ui(sums.T, sums.P, 56 * m * m + 80 * m + 29);
        return;
    }
    const unsigned long middle = a + (b - a) / 2;
    Zeta3Sums right;
    if (parallel_levels > 0) {
        auto left = std::async(std::launch::async, [&] { zeta3_split(a, middle, sums, parallel_levels - 1); });
        zeta3_split(middle, b, right, parallel_levels - 1);
        left.get();
    } else {
        zeta3_split(a, middle, sums, 0);
        zeta3_split(middle, b, right, 0);
    }
    // T = T_left Q_right + P_left T_right; P and Q multiply.
    mpz_mul(sums.T, sums.T, right.Q);
    mpz_mul(right.T, right.T, sums.P);
    mpz_add(sums.T, sums.T, right.T);
    mpz_mul(sums.P, sums.P, right.P);
    mpz_mul(sums.Q, sums.Q, right.Q);
}

// x = Zeta(3) to x's precision.
inline void zeta3_by_series(mpfr_t x) {
    Zeta3Sums sums;
    // log2(27) bits per term, and a margin of terms.
    const auto terms = static_cast<unsigned long>(static_cast<double>(mpfr_get_prec(x)) / 4.75) + 16;
    // Four threads at most, as every run of the tests.
    constexpr int parallel_levels = 2;
    zeta3_split(0, terms, sums, parallel_levels);
    mpfr_t q;
    mpfr_init2(q, mpfr_get_prec(x));
    mpfr_set_z(x, sums.T, MPFR_RNDN);
    mpfr_set_z(q, sums.Q, MPFR_RNDN);
    mpfr_div(x, x, q, MPFR_RNDN);
    mpfr_div_2ui(x, x, 2, MPFR_RNDN);
    mpfr_clear(q);
}

enum class Oracle { sqrt, golden_ratio, e, pi, arccoth, log, zeta3, lemniscate, catalan, euler };

inline const char* oracle_name(Oracle which) {
    switch (which) {
        case Oracle::sqrt: return "sqrt";
        case Oracle::golden_ratio: return "golden_ratio";
        case Oracle::e: return "e";
        case Oracle::pi: return "pi";
        case Oracle::arccoth: return "arccoth";
        case Oracle::log: return "log";
        case Oracle::zeta3: return "zeta3";
        case Oracle::lemniscate: return "lemniscate";
        case Oracle::catalan: return "catalan";
        case Oracle::euler: return "euler";
    }
    return "unknown";
}

// MPFR's Zeta(3) takes under a second up to here.
constexpr mpfr_prec_t zeta3_mpfr_largest_precision = 100'000;

// value of the constant with parameter n at precision bits.
inline void oracle_value(mpfr_t x, Oracle which, std::uint64_t n) {
    mpfr_t t;
    mpfr_init2(t, mpfr_get_prec(x));
    switch (which) {
        case Oracle::sqrt: mpfr_sqrt_ui(x, n, MPFR_RNDN); break;
        case Oracle::golden_ratio:
            mpfr_sqrt_ui(x, 5, MPFR_RNDN);
            mpfr_add_ui(x, x, 1, MPFR_RNDN);
            mpfr_div_2ui(x, x, 1, MPFR_RNDN);
            break;
        case Oracle::e:
            mpfr_set_ui(x, 1, MPFR_RNDN);
            mpfr_exp(x, x, MPFR_RNDN);
            break;
        case Oracle::pi: mpfr_const_pi(x, MPFR_RNDN); break;
        case Oracle::arccoth:
            mpfr_set_ui(x, 1, MPFR_RNDN);
            mpfr_div_ui(x, x, n, MPFR_RNDN);
            mpfr_atanh(x, x, MPFR_RNDN);
            break;
        case Oracle::log: mpfr_log_ui(x, n, MPFR_RNDN); break;
        case Oracle::zeta3:
            // MPFR itself while it is quick.
            if (mpfr_get_prec(x) <= zeta3_mpfr_largest_precision) {
                mpfr_zeta_ui(x, 3, MPFR_RNDN);
            } else {
                zeta3_by_series(x);
            }
            break;
        case Oracle::lemniscate:
            // 2 pi / agm(1, sqrt 2): twice the lemniscate constant, by Gauss's
            // relation (independent of both series the program offers).
            mpfr_sqrt_ui(t, 2, MPFR_RNDN);
            mpfr_set_ui(x, 1, MPFR_RNDN);
            mpfr_agm(t, x, t, MPFR_RNDN);
            mpfr_const_pi(x, MPFR_RNDN);
            mpfr_mul_2ui(x, x, 1, MPFR_RNDN);
            mpfr_div(x, x, t, MPFR_RNDN);
            break;
        case Oracle::catalan: mpfr_const_catalan(x, MPFR_RNDN); break;
        case Oracle::euler: mpfr_const_euler(x, MPFR_RNDN); break;
    }
    mpfr_clear(t);
}

// x = the constant, rounded from the last value worked out when that was of
// the same constant to at least x's precision. A run's decimal and
// hexadecimal files ask for nearly the same precision, and at a million
// digits each value takes MPFR many seconds.
inline void oracle_value_kept(mpfr_t x, Oracle which, std::uint64_t n) {
    struct KeptValue {
        bool valid = false;
        Oracle which = Oracle::pi;
        std::uint64_t n = 0;
        mpfr_t value;
        ~KeptValue() {
            if (valid) mpfr_clear(value);
        }
    };
    static KeptValue kept;
    if (!kept.valid || kept.which != which || kept.n != n || mpfr_get_prec(kept.value) < mpfr_get_prec(x)) {
        if (kept.valid) mpfr_clear(kept.value);
        // The hexadecimal file of a run needs a few bits more than its
        // decimal file, which is asked for first.
        constexpr mpfr_prec_t margin = 64;
        mpfr_init2(kept.value, mpfr_get_prec(x) + margin);
        oracle_value(kept.value, which, n);
        kept.valid = true;
        kept.which = which;
        kept.n = n;
    }
    mpfr_set(x, kept.value, MPFR_RNDN);
}

// "I.FFFF..." with digits fraction digits in base 10 or 16, from MPFR.
inline std::string oracle_digits_of_mpfr(Oracle which, std::uint64_t n, int base, std::uint64_t digits) {
    const double bits_per_digit = base == 16 ? 4.0 : 3.3219280948873623;
    // Guard bits well beyond the digits: the last digit is truncated exactly
    // unless the value lies within 2^-256 of a digit boundary.
    const auto precision = static_cast<mpfr_prec_t>(static_cast<double>(digits) * bits_per_digit) + 320;
    mpfr_t x;
    mpfr_init2(x, precision);
    oracle_value_kept(x, which, n);
    mpz_t integer, scaled, power;
    mpz_inits(integer, scaled, power, nullptr);
    mpfr_get_z(integer, x, MPFR_RNDZ);
    mpz_ui_pow_ui(power, static_cast<unsigned long>(base), digits);
    mpfr_mul_z(x, x, power, MPFR_RNDN);
    mpfr_get_z(scaled, x, MPFR_RNDZ);
    mpz_submul(scaled, integer, power);
    std::string text(mpz_sizeinbase(integer, base) + 2, '\0');
    mpz_get_str(text.data(), base, integer);
    text.resize(std::char_traits<char>::length(text.c_str()));
    std::string fraction(mpz_sizeinbase(scaled, base) + 2, '\0');
    mpz_get_str(fraction.data(), base, scaled);
    fraction.resize(std::char_traits<char>::length(fraction.c_str()));
    text += '.';
    text += std::string(digits - fraction.size(), '0') + fraction;
    mpz_clears(integer, scaled, power, nullptr);
    mpfr_clear(x);
    return text;
}

// The name of the cache file of a text. MPFR's and GMP's versions are part of
// it: a tree built again against other libraries works its texts out anew.
// (The build names the folder after this file's contents, so that a change
// of the oracle does the same.)
inline std::string oracle_key(Oracle which, std::uint64_t n, int base, std::uint64_t digits) {
    return std::string(oracle_name(which)) + "-" + std::to_string(n) + "-base" + std::to_string(base) + "-" +
           std::to_string(digits) + "-mpfr" + mpfr_get_version() + "-gmp" + gmp_version;
}

// "I.FFFF..." with digits fraction digits in base 10 or 16.
inline std::string oracle_digits(Oracle which, std::uint64_t n, int base, std::uint64_t digits) {
#if defined(KALVEX_ORACLE_CACHE)
    return oracle_cached(KALVEX_ORACLE_CACHE, oracle_key(which, n, base, digits),
                         [&] { return oracle_digits_of_mpfr(which, n, base, digits); });
#else
    return oracle_digits_of_mpfr(which, n, base, digits);
#endif
}

// The texts of a run's decimal and hexadecimal files.
struct OracleTexts {
    std::string dec;
    std::string hex;
};

// Both texts of a run, worked out by a process of its own while the test runs
// the program, so that the test waits for the longer of the two instead of
// their sum. A process, not a thread: tests that run the program in a forked
// child (without exec) must fork from a process with a single thread. The
// process leaves the texts in the cache folder, where texts() reads them;
// without a folder, or where the process failed, texts() works them out.
class OracleTextsMeanwhile {
public:
    OracleTextsMeanwhile(Oracle which, std::uint64_t n, std::uint64_t dec_digits, std::uint64_t hex_digits)
        : which_(which), n_(n), dec_digits_(dec_digits), hex_digits_(hex_digits) {
#if defined(KALVEX_ORACLE_CACHE)
        std::fflush(stdout);
        std::fflush(stderr);
        worker_ = fork();
        if (worker_ == 0) {
            oracle_digits(which, n, 10, dec_digits);
            oracle_digits(which, n, 16, hex_digits);
            _exit(0);
        }
#endif
    }
    // A test that stops before it asks for the texts does not wait for them:
    // a text cut short never reaches the folder, and the lock goes with the
    // process.
    ~OracleTextsMeanwhile() {
        if (worker_ > 0) kill(worker_, SIGKILL);
        wait_for_worker();
    }
    OracleTextsMeanwhile(const OracleTextsMeanwhile&) = delete;
    OracleTextsMeanwhile& operator=(const OracleTextsMeanwhile&) = delete;

    OracleTexts texts() {
        wait_for_worker();
        return {oracle_digits(which_, n_, 10, dec_digits_), oracle_digits(which_, n_, 16, hex_digits_)};
    }

private:
    void wait_for_worker() {
        if (worker_ <= 0) return;
        int status = 0;
        while (waitpid(worker_, &status, 0) < 0 && errno == EINTR) {
        }
        worker_ = -1;
    }

    Oracle which_;
    std::uint64_t n_;
    std::uint64_t dec_digits_;
    std::uint64_t hex_digits_;
    pid_t worker_ = -1;
};

}  // namespace kalvex_test
