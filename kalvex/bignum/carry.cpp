#include "kalvex/bignum/carry.h"

#include "kalvex/runtime/base/console.h"

namespace {

// One step of an unsigned addition: the sum of two 32-bit words and a carry of
// 0 or 1 never exceeds 2^33 - 1, so the next carry is the high half of a 64-bit sum.
struct Adding {
    using Carry = km_u32;
    static Carry step(km_u32& out, km_u32 x, km_u32 y, Carry carry) {
        const std::uint64_t sum = std::uint64_t{x} + y + carry;
        out = static_cast<km_u32>(sum);
        return static_cast<Carry>(sum >> 32);
    }
    static Carry absorb(km_u32& word, Carry carry) {
        const std::uint64_t sum = std::uint64_t{word} + carry;
        word = static_cast<km_u32>(sum);
        return static_cast<Carry>(sum >> 32);
    }
};

// One step of a subtraction: x - y + borrow lies in [-2^32, 2^32 - 1], so the
// arithmetic shift of the 64-bit difference is the next borrow, 0 or -1.
struct Subtracting {
    using Carry = std::int32_t;
    static Carry step(km_u32& out, km_u32 x, km_u32 y, Carry borrow) {
        const std::int64_t difference = std::int64_t{x} - std::int64_t{y} + borrow;
        out = static_cast<km_u32>(difference);
        return static_cast<Carry>(difference >> 32);
    }
    static Carry absorb(km_u32& word, Carry borrow) {
        const std::int64_t difference = std::int64_t{word} + borrow;
        word = static_cast<km_u32>(difference);
        return static_cast<Carry>(difference >> 32);
    }
};

// c = a op b + carry over two chains in step: chain A over [0, h) with the
// incoming carry, chain B over [h, 2h) from 0. Chain A's carry then runs into the
// high half; the sum of what leaves both is at most one unit, because a high half
// that ends all ones after chain A's carry cannot also have carried out itself.
template <class Op>
typename Op::Carry two_chains(km_u32* c, const km_u32* a, const km_u32* b, km_pL n, typename Op::Carry carry_in) {
    using Carry = typename Op::Carry;
    if (n == 1) {
        return Op::step(c[0], a[0], b[0], carry_in);
    }
    const km_pL h = n / 2;
    Carry chain_a = carry_in;
    Carry chain_b = 0;
    km_pL i = 0;
    for (; i + 2 <= h; i += 2) {
        chain_a = Op::step(c[i], a[i], b[i], chain_a);
        chain_b = Op::step(c[h + i], a[h + i], b[h + i], chain_b);
        chain_a = Op::step(c[i + 1], a[i + 1], b[i + 1], chain_a);
        chain_b = Op::step(c[h + i + 1], a[h + i + 1], b[h + i + 1], chain_b);
    }
    if (i < h) {
        chain_a = Op::step(c[i], a[i], b[i], chain_a);
        chain_b = Op::step(c[h + i], a[h + i], b[h + i], chain_b);
    }
    for (km_pL k = h; chain_a != 0 && k < 2 * h; ++k) {
        chain_a = Op::absorb(c[k], chain_a);
    }
    Carry carry = static_cast<Carry>(chain_a + chain_b);
    if (n % 2 != 0) {
        carry = Op::step(c[2 * h], a[2 * h], b[2 * h], carry);
    }
    return carry;
}

// c = a op b + carry over one chain, two words a step.
template <class Op>
typename Op::Carry one_chain(km_u32* c, const km_u32* a, const km_u32* b, km_pL n, typename Op::Carry carry) {
    km_pL i = 0;
    for (; i + 2 <= n; i += 2) {
        carry = Op::step(c[i], a[i], b[i], carry);
        carry = Op::step(c[i + 1], a[i + 1], b[i + 1], carry);
    }
    if (i < n) {
        carry = Op::step(c[i], a[i], b[i], carry);
    }
    return carry;
}

// Unbounded ripple: the caller guarantees a word that stops the carry.
template <class Op>
km_u32* ripple_up(km_u32* word, typename Op::Carry carry) {
    while (carry != 0) {
        carry = Op::absorb(*word, carry);
        ++word;
    }
    return word;
}

// Ripple bounded by the end of the array; returns what is left.
template <class Op>
typename Op::Carry ripple_within(km_u32* word, km_u32* end, typename Op::Carry carry) {
    for (; carry != 0 && word < end; ++word) {
        carry = Op::absorb(*word, carry);
    }
    return carry;
}

}  // namespace

km_u32 kmi_ADD_c32_add_ci(km_u32* a, const km_u32* b, km_pL n, km_u32 carry_in) {
    return two_chains<Adding>(a, a, b, n, carry_in);
}

std::int32_t kmi_ADD_c32_sub_ci(km_u32* a, const km_u32* b, km_pL n, std::int32_t borrow_in) {
    return two_chains<Subtracting>(a, a, b, n, borrow_in);
}

km_u32 kmi_ADD_c32_add3_ci(km_u32* c, const km_u32* a, const km_u32* b, km_pL n, km_u32 carry_in) {
    return two_chains<Adding>(c, a, b, n, carry_in);
}

std::int32_t kmi_ADD_c32_sub3_ci(km_u32* c, const km_u32* a, const km_u32* b, km_pL n, std::int32_t borrow_in) {
    return two_chains<Subtracting>(c, a, b, n, borrow_in);
}

km_u32* kmi_ADD_c32_add_ripple(km_u32* a, const km_u32* b, km_pL n) {
    const km_u32 carry = two_chains<Adding>(a, a, b, n, 0);
    return ripple_up<Adding>(a + n, carry);
}

void kmi_ADD_c32_sub_ripple(km_u32* a, const km_u32* b, km_pL n) {
    const std::int32_t borrow = two_chains<Subtracting>(a, a, b, n, 0);
    ripple_up<Subtracting>(a + n, borrow);
}

km_u32 kmi_ADD_c32_add_p2(km_u32* a, const km_u32* b, km_pL n) { return one_chain<Adding>(a, a, b, n, 0); }

std::int32_t kmi_ADD_c32_sub_p2(km_u32* a, const km_u32* b, km_pL n) { return one_chain<Subtracting>(a, a, b, n, 0); }

void kmi_ADD_c32_add_ripple_p2(km_u32* a, const km_u32* b, km_pL n) {
    ripple_up<Adding>(a + n, one_chain<Adding>(a, a, b, n, 0));
}

void kmi_ADD_c32_sub_ripple_p2(km_u32* a, const km_u32* b, km_pL n) {
    ripple_up<Subtracting>(a + n, one_chain<Subtracting>(a, a, b, n, 0));
}

km_u32 kmi_ADD_c32_add3_p2(km_u32* c, const km_u32* a, const km_u32* b, km_pL n) {
    return one_chain<Adding>(c, a, b, n, 0);
}

std::int32_t kmi_ADD_c32_sub3_p2(km_u32* c, const km_u32* a, const km_u32* b, km_pL n) {
    return one_chain<Subtracting>(c, a, b, n, 0);
}

km_u32* kmi_ADD_c32_add_word(km_u32* a, km_u32 w) {
    const km_u32 carry = Adding::step(a[0], a[0], w, 0);
    return ripple_up<Adding>(a + 1, carry);
}

km_u32* kmi_ADD_c32_sub_word(km_u32* a, km_u32 w) {
    const std::int32_t borrow = Subtracting::step(a[0], a[0], w, 0);
    return ripple_up<Subtracting>(a + 1, borrow);
}

km_u32 kmi_ADD_c32_add_word_n(km_u32* a, km_pL n, km_u32 w) {
    if (n == 0) {
        return w;
    }
    const km_u32 carry = Adding::step(a[0], a[0], w, 0);
    return ripple_within<Adding>(a + 1, a + n, carry);
}

std::int32_t kmi_ADD_c32_add_sword_n(km_u32* a, km_pL n, std::int32_t s) {
    // A signed 32-bit addend keeps the carry in {-1, 0, +1}; the same absorb step
    // as a borrow handles both signs.
    return ripple_within<Subtracting>(a, a + n, s);
}

void kmi_ADD_c32_not(km_u32* c, const km_u32* a, km_pL n) {
    for (km_pL i = 0; i < n; ++i) {
        c[i] = ~a[i];
    }
}

void kmi_ADD_c64_not(km_u64* c, const km_u64* a, km_pL n) {
    for (km_pL i = 0; i < n; ++i) {
        c[i] = ~a[i];
    }
}

void kmi_ADD_print_info() {
    kmb_CON_print_setting("ADD_ci:\t", "32-bit Word", 'w');
    kmb_CON_print_setting("    ADD_c64i_add_ip\t", "32-bit Emulation", 'w');
    kmb_CON_print_setting("    ADD_c64i_add_ir\t", "32-bit Emulation", 'w');
    kmb_CON_print_setting("    ADD_c64i_add_nr\t", "32-bit Emulation", 'w');
    kmb_CON_print("\n");
}
