/*
 * Multiplies a little-endian word array by one word and adds a carry word, going from the lowest
 * word up with the high half of each step as the carry into the next. The in-place forms pass the
 * same array as input and output to the two-array forms. The task forms unpack an argument record
 * from the thread, run the kernel and write the result back into that record.
 */
#include "kalvex/bignum/word_multiply.h"

namespace {

constexpr std::uint64_t low_half_mask = 0xFFFFFFFFu;

// x * w + carry for 32-bit words: (2^32 - 1)^2 + 2^32 - 1 < 2^64, so the 64-bit
// sum holds the stored word and the next carry.
inline km_u32 c32_step(km_u32& out, km_u32 x, km_u32 w, km_u32 carry) {
    // With all three operands 0xFFFFFFFF the sum is 0xFFFFFFFF00000000: the word stored is 0 and
    // the next carry 0xFFFFFFFF.
    const std::uint64_t sum = kmi_MULB_c32i_umul(x, w) + carry;
    out = static_cast<km_u32>(sum);
    return static_cast<km_u32>(sum >> 32);
}

// x * w + carry for 64-bit words. The carry out of lo + carry is found from the
// 32-bit halves, so no carry flag is involved; hi + that carry never overflows
// because (2^64 - 1)^2 + 2^64 - 1 < 2^128.
inline km_u64 c64_step(km_u64& out, km_u64 x, km_u64 w, km_u64 carry) {
    const unsigned __int128 product = kmi_MULB_c64i_umul(x, w);
    const auto lo = static_cast<km_u64>(product);
    const auto hi = static_cast<km_u64>(product >> 64);
    out = lo + carry;
    // Bit 32 of this sum is the carry into the upper halves. For lo = 2^64 - 1 and carry = 1 it is
    // 2^32, the upper halves then add up to 2^32 as well, and hi grows by 1.
    const std::uint64_t low_halves = (carry & low_half_mask) + (lo & low_half_mask);
    return hi + (((carry >> 32) + (lo >> 32) + (low_halves >> 32)) >> 32);
}

}  // namespace

km_u32 kmi_MUL_c32_set_mul_word_add(km_u32* out, const km_u32* x, km_pL n, km_u32 w, km_u32 carry) {
    km_pL i = 0;
    // Written as i + 4 <= n because n - 4 would wrap for a shorter array. For n = 7 this loop
    // takes four words, the pair below two and the last step one.
    for (; i + 4 <= n; i += 4) {
        carry = c32_step(out[i], x[i], w, carry);
        carry = c32_step(out[i + 1], x[i + 1], w, carry);
        carry = c32_step(out[i + 2], x[i + 2], w, carry);
        carry = c32_step(out[i + 3], x[i + 3], w, carry);
    }
    if (i + 2 <= n) {
        carry = c32_step(out[i], x[i], w, carry);
        carry = c32_step(out[i + 1], x[i + 1], w, carry);
        i += 2;
    }
    if (i < n) {
        carry = c32_step(out[i], x[i], w, carry);
    }
    return carry;
}

km_u32 kmi_MUL_c32_mul_word_add(km_u32* x, km_pL n, km_u32 w, km_u32 carry) {
    // Works in place because each step receives x[i] by value before it stores to the same slot.
    return kmi_MUL_c32_set_mul_word_add(x, x, n, w, carry);
}

km_u64 kmi_MUL_c64_set_mul_word_add(km_u64* out, const km_u64* x, km_pL n, km_u64 w, km_u64 carry) {
    km_pL i = 0;
    for (; i + 2 <= n; i += 2) {
        carry = c64_step(out[i], x[i], w, carry);
        carry = c64_step(out[i + 1], x[i + 1], w, carry);
    }
    if (i < n) {
        carry = c64_step(out[i], x[i], w, carry);
    }
    return carry;
}

km_u64 kmi_MUL_c64_mul_word_add(km_u64* x, km_pL n, km_u64 w, km_u64 carry) {
    return kmi_MUL_c64_set_mul_word_add(x, x, n, w, carry);
}

void kmi_MUL_c32_mul_word_add_task(kmb_Thread& thread) {
    auto& args = *static_cast<kmi_MUL_c32_mul_word_add_args*>(thread.data);
    // The carry field is both input and output, so a record used again starts from the last carry
    // out unless it is reset.
    args.carry = kmi_MUL_c32_mul_word_add(args.x, args.n, args.w, args.carry);
    thread.done = 1;
}

void kmi_MUL_c32_set_mul_word_add_task(kmb_Thread& thread) {
    auto& args = *static_cast<kmi_MUL_c32_set_mul_word_add_args*>(thread.data);
    args.carry = kmi_MUL_c32_set_mul_word_add(args.out, args.x, args.n, args.w, args.carry);
    thread.done = 1;
}

void kmi_MUL_c64_mul_word_add_task(kmb_Thread& thread) {
    auto& args = *static_cast<kmi_MUL_c64_mul_word_add_args*>(thread.data);
    args.carry = kmi_MUL_c64_mul_word_add(args.x, args.n, args.w, args.carry);
    thread.done = 1;
}

void kmi_MUL_c64_set_mul_word_add_task(kmb_Thread& thread) {
    auto& args = *static_cast<kmi_MUL_c64_set_mul_word_add_args*>(thread.data);
    args.carry = kmi_MUL_c64_set_mul_word_add(args.out, args.x, args.n, args.w, args.carry);
    // Set last, once the carry is in the record.
    thread.done = 1;
}
