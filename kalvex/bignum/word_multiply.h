#pragma once

#include "kalvex/bignum/words.h"
#include "kalvex/runtime/base/threads.h"

// Single-word multiply-and-add, the product primitive of every other layer.
// Each returns the carry word out of the top; over n = 0 words nothing changes
// and the carry-in comes back.

// x[i] = x[i] * w + carry, in place.
km_u32 kmi_MUL_c32_mul_word_add(km_u32* x, km_pL n, km_u32 w, km_u32 carry);
// out[i] = x[i] * w + carry.
km_u32 kmi_MUL_c32_set_mul_word_add(km_u32* out, const km_u32* x, km_pL n, km_u32 w, km_u32 carry);
km_u64 kmi_MUL_c64_mul_word_add(km_u64* x, km_pL n, km_u64 w, km_u64 carry);
km_u64 kmi_MUL_c64_set_mul_word_add(km_u64* out, const km_u64* x, km_pL n, km_u64 w, km_u64 carry);

// The widening word products: 32 x 32 -> 64 bits and 64 x 64 -> 128 bits.
inline std::uint64_t kmi_MULB_c32i_umul(km_u32 a, km_u32 b) { return std::uint64_t{a} * b; }
inline unsigned __int128 kmi_MULB_c64i_umul(km_u64 a, km_u64 b) { return static_cast<unsigned __int128>(a) * b; }

// Task forms for kmb_THR_fork: the thread record's data points to the argument
// record; the task runs the kernel, stores the carry out back into the record's
// carry field and sets the record's done flag.
struct kmi_MUL_c32_mul_word_add_args {
    km_u32* x;
    km_pL n;
    km_u32 w;
    km_u32 carry;
};
struct kmi_MUL_c32_set_mul_word_add_args {
    km_u32* out;
    const km_u32* x;
    km_pL n;
    km_u32 w;
    km_u32 carry;
};
struct kmi_MUL_c64_mul_word_add_args {
    km_u64* x;
    km_pL n;
    km_u64 w;
    km_u64 carry;
};
struct kmi_MUL_c64_set_mul_word_add_args {
    km_u64* out;
    const km_u64* x;
    km_pL n;
    km_u64 w;
    km_u64 carry;
};

void kmi_MUL_c32_mul_word_add_task(kmb_Thread& thread);
void kmi_MUL_c32_set_mul_word_add_task(kmb_Thread& thread);
void kmi_MUL_c64_mul_word_add_task(kmb_Thread& thread);
void kmi_MUL_c64_set_mul_word_add_task(kmb_Thread& thread);
