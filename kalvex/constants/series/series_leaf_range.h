// The integer range recursion behind bsr_leaf of the three-number series
// (except ArcCoth, whose leaf is a running loop): the range [l, m) is halved
// at the middle index down to single terms, and the halves are merged with
// schoolbook products, every number keeping its residue modulo 2^61 - 1.
//
// Buffer plan of one split at o = (l + m) / 2, chosen so that each product may
// overwrite an operand that the earlier products have used up:
//   left  [l, o): T_L -> temp2, Q_L -> T, P_L -> Q; work space temp1 and P
//   right [o, m): T_R -> T + w, Q_R -> temp2 + w, P_R -> Q + w, w =
//                 max(len Q_L, len T_L) (>= len P_L, as T_L = P_L a + ...)
//   then P = P_L P_R, temp1 = P_L T_R, Q = Q_L Q_R, T = T_L Q_R, T = T -/+ temp1.
#pragma once

#include <algorithm>

#include "kalvex/bignum/series_numbers.h"
#include "kalvex/runtime/base/exceptions.h"

// A view on the words [offset, AL) of x's buffer.
inline kob_cdi_Int kx_TRM_view(const kob_cdi_Int& x, km_u64 offset) {
    if (offset > x.AL) kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"kx_TRM_view", L"");
    return kob_cdi_Int(x.T + offset, x.AL - offset);
}

// x += y or x -= y whatever their lengths: x is widened with zero words to
// y's length first. A series whose terms grow (series C beyond its 2n terms)
// can give the right half's share more words than the left's.
inline void kx_TRM_add_or_sub(kob_cdi_Int& x, const kob_cdi_Int& y, bool subtract) {
    if (y.L > x.L) {
        x.check_length(y.L + 1, "kx_TRM_leaf_range()");
        for (km_u64 i = x.L; i < y.L; ++i) x.T[i] = 0;
        x.L = y.L;
    }
    if (subtract) {
        x.sub(y);
    } else {
        x.add(y);
    }
}

// term(T, Q, P, k) builds the numbers of the single term k. The merge of a left
// half with an odd number of terms subtracts when alternating is set.
template <class TermBuilder>
void kx_TRM_leaf_range(bool alternating, const TermBuilder& term, kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P,
                       kob_cdi_Int& temp1, kob_cdi_Int& temp2, km_u64 l, km_u64 m) {
    if (m <= l) kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"kx_TRM_leaf_range", L"");
    if (m - l == 1) {
        term(T, Q, P, m);
        return;
    }
    const km_u64 o = (l + m) >> 1;

    kob_cdi_Int T_L = kx_TRM_view(temp2, 0);
    kob_cdi_Int Q_L = kx_TRM_view(T, 0);
    kob_cdi_Int P_L = kx_TRM_view(Q, 0);
    kob_cdi_Int work = kx_TRM_view(P, 0);
    kx_TRM_leaf_range(alternating, term, T_L, Q_L, P_L, temp1, work, l, o);

    const km_u64 w = std::max(Q_L.L, T_L.L);
    kob_cdi_Int T_R = kx_TRM_view(T, w);
    kob_cdi_Int Q_R = kx_TRM_view(temp2, w);
    kob_cdi_Int P_R = kx_TRM_view(Q, std::max(w, P_L.L));
    kx_TRM_leaf_range(alternating, term, T_R, Q_R, P_R, temp1, work, o, m);

    P.set_mul(P_L, P_R);
    temp1.set_mul(P_L, T_R);
    Q.set_mul(Q_L, Q_R);
    T.set_mul(T_L, Q_R);
    kx_TRM_add_or_sub(T, temp1, alternating && ((o - l) & 1) != 0);
}
