// The integer leaves of e: T/Q over [a, b) is
// sum of 1/((a+1)(a+2)...(k)) for k = a+1 .. b, with alternating signs
// starting with + for exp(-1).
#include "kalvex/bignum/word_multiply.h"
#include "kalvex/constants/series/series_recursion.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

constexpr const char* leaf_text = "Series_E_Taylor::leaf()";

// Words of each local number of the integer halving: the halves of at most
// kx_BSR_exp_leaf_terms terms are products of at most eight words.
constexpr km_u64 split_local_words = 17;
// Ranges shorter than this are summed by the running loop.
constexpr km_u64 split_below_terms = 8;

void require(bool condition) {
    if (!condition) kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"Series_E_Taylor", L"");
}

// x = x * m + c (c = +1 or -1, or 0) in place.
void mul_word_step(kob_cdi_Int& x, km_u64 m, int c) {
    x.check_length(x.L + 1, leaf_text);
    const km_u64 carry = kmi_MUL_c64_mul_word_add(x.T, x.L, m, c > 0 ? 1 : 0);
    x.T[x.L] = carry;
    if (carry != 0) ++x.L;
    if (c < 0) {
        // x >= 2 after the product (x >= 1, m >= 3), so the borrow stops inside.
        km_u64 i = 0;
        while (x.T[i] == 0) x.T[i++] = ~km_u64{0};
        --x.T[i];
        while (x.L > 0 && x.T[x.L - 1] == 0) --x.L;
    }
}

// Q = (a+1)(a+2) and T = first; a one-term range has Q = a+1 and T = 1.
void leaf_start(kob_cdi_Int& T, kob_cdi_Int& Q, km_u64 a, km_u64 b, km_u64 first) {
    require(b > a);
    T.check_length(1, leaf_text);
    Q.check_length(2, leaf_text);
    if (b == a + 1) {
        T.T[0] = 1;
        Q.T[0] = a + 1;
        T.L = Q.L = 1;
        return;
    }
    T.T[0] = first;
    T.L = 1;
    const unsigned __int128 q = kmi_MULB_c64i_umul(a + 1, a + 2);
    Q.T[0] = static_cast<km_u64>(q);
    Q.T[1] = static_cast<km_u64>(q >> 64);
    Q.L = Q.T[1] != 0 ? 2 : 1;
}

void leaf(kob_cdi_Int& T, kob_cdi_Int& Q, km_u64 a, km_u64 b, bool alternating) {
    // Two terms: 1/(a+1) + 1/((a+1)(a+2)) = (a+3)/Q, or (a+1)/Q with the sign.
    leaf_start(T, Q, a, b, alternating ? a + 1 : a + 3);
    int sign = 1;
    for (km_u64 j = a + 3; j <= b; ++j) {
        mul_word_step(T, j, sign);
        mul_word_step(Q, j, 0);
        if (alternating) sign = -sign;
    }
    T.set_hash();
    Q.set_hash();
}

void int_split(kob_cdi_Int& T, kob_cdi_Int& Q, km_u64 a, km_u64 b, bool alternating) {
    require(b > a);
    if (b - a < split_below_terms) {
        leaf(T, Q, a, b, alternating);
        return;
    }
    const km_u64 o = (a + b) >> 1;
    km_u64 words[4][split_local_words];
    kob_cdi_Int T_L(words[0], split_local_words);
    kob_cdi_Int Q_L(words[1], split_local_words);
    kob_cdi_Int T_R(words[2], split_local_words);
    kob_cdi_Int Q_R(words[3], split_local_words);
    int_split(T_L, Q_L, a, o, alternating);
    int_split(T_R, Q_R, o, b, alternating);
    Q.set_mul(Q_L, Q_R);
    T.set_mul(T_L, Q_R);
    if (alternating && ((o - a) & 1) != 0) {
        T.sub(T_R);
    } else {
        T.add(T_R);
    }
}

}  // namespace

void Series_E_Taylor::leaf_exp1(kob_cdi_Int& T, kob_cdi_Int& Q, km_u64 a, km_u64 b) { leaf(T, Q, a, b, false); }

void Series_E_Taylor::leaf_expm1(kob_cdi_Int& T, kob_cdi_Int& Q, km_u64 a, km_u64 b) { leaf(T, Q, a, b, true); }

void Series_E_Taylor::int_split_exp1(kob_cdi_Int& T, kob_cdi_Int& Q, km_u64 a, km_u64 b) {
    int_split(T, Q, a, b, false);
}

void Series_E_Taylor::int_split_expm1(kob_cdi_Int& T, kob_cdi_Int& Q, km_u64 a, km_u64 b) {
    int_split(T, Q, a, b, true);
}
