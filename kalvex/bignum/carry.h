#pragma once

#include "kalvex/bignum/words.h"

// Addition, subtraction and carry kernels on arrays of 32-bit words.
//
// Every count is a number of 32-bit words; the 64-bit number types pass their
// km_u64 storage as twice as many 32-bit words over the same memory. Carries are
// 0 or 1; borrows are 0 or -1 and are added as signed values. Each step adds two
// words and the incoming carry in 64-bit arithmetic, so no carry flag is needed.
//
// The "_ci" and "_ripple" members run two independent carry chains (low half and
// high half) at once and join them afterwards; the "_p2" members run one chain.
// Outputs may equal an input only for the in-place members. n >= 1 unless said.

// a[0..n) += b[0..n) + carry_in; returns the carry out.
km_u32 kmi_ADD_c32_add_ci(km_u32* a, const km_u32* b, km_pL n, km_u32 carry_in);
// a[0..n) -= b[0..n), borrow_in (0 or -1) added; returns the borrow out.
std::int32_t kmi_ADD_c32_sub_ci(km_u32* a, const km_u32* b, km_pL n, std::int32_t borrow_in);
// c[0..n) = a + b + carry_in; returns the carry out.
km_u32 kmi_ADD_c32_add3_ci(km_u32* c, const km_u32* a, const km_u32* b, km_pL n, km_u32 carry_in);
// c[0..n) = a - b + borrow_in; returns the borrow out.
std::int32_t kmi_ADD_c32_sub3_ci(km_u32* c, const km_u32* a, const km_u32* b, km_pL n, std::int32_t borrow_in);

// a[0..n) += b[0..n); the final carry goes on into a[n], a[n + 1], ... until it
// stops. The caller guarantees a word that stops it. Returns the address after
// the last word changed (a + n when no carry left a[n - 1]).
km_u32* kmi_ADD_c32_add_ripple(km_u32* a, const km_u32* b, km_pL n);
// a[0..n) -= b[0..n); the final borrow goes on upward from a[n] until it stops.
void kmi_ADD_c32_sub_ripple(km_u32* a, const km_u32* b, km_pL n);

// One-chain members.
km_u32 kmi_ADD_c32_add_p2(km_u32* a, const km_u32* b, km_pL n);
std::int32_t kmi_ADD_c32_sub_p2(km_u32* a, const km_u32* b, km_pL n);
void kmi_ADD_c32_add_ripple_p2(km_u32* a, const km_u32* b, km_pL n);
void kmi_ADD_c32_sub_ripple_p2(km_u32* a, const km_u32* b, km_pL n);
km_u32 kmi_ADD_c32_add3_p2(km_u32* c, const km_u32* a, const km_u32* b, km_pL n);
std::int32_t kmi_ADD_c32_sub3_p2(km_u32* c, const km_u32* a, const km_u32* b, km_pL n);

// a[0] += w (or -= w) and the carry (borrow) goes upward until it stops, with no
// bound. Returns the address after the last word changed.
km_u32* kmi_ADD_c32_add_word(km_u32* a, km_u32 w);
km_u32* kmi_ADD_c32_sub_word(km_u32* a, km_u32 w);
// a[0] += w with the carry kept inside a[0..n); returns the carry out of a[n - 1].
km_u32 kmi_ADD_c32_add_word_n(km_u32* a, km_pL n, km_u32 w);
// a[0] += s for a signed s; the signed carry (-1, 0 or +1) stays inside a[0..n)
// and is returned.
std::int32_t kmi_ADD_c32_add_sword_n(km_u32* a, km_pL n, std::int32_t s);

// c[i] = ~a[i] over n words of 32 bits, or of 64 bits for the c64 form.
void kmi_ADD_c32_not(km_u32* c, const km_u32* a, km_pL n);
void kmi_ADD_c64_not(km_u64* c, const km_u64* a, km_pL n);

// The code-path lines of these kernels for the modules screen.
void kmi_ADD_print_info();
