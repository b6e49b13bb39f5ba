// Squares and products of big floats in RAM, and forward transforms of them
// that can be made once and reused.
//
// A product keeps the top p + 2 words of its result and never computes the
// words below them: the front end is asked for that window only, and operand
// words that cannot reach it are left out before an algorithm is chosen, so a
// truncated product is looked up, and paid for, at the shorter length. The
// high words of the window are exact; its lowest word may lack the carry from
// the words never formed.
//
// Calling order for an operand used several times: make_transform once,
// kob_Transform::copy_to when it is needed again (every inverse may overwrite
// the transforms it reads: an inverse product its first transform, a square
// its only one), then one set_inverse_fsqr or set_inverse_fmul per product.
//
// No allocation: the result buffer, the product memory W, transform data and
// scratch all come from the caller. The result's buffer must not overlap W or
// the scratch.
#pragma once

#include <cstdint>

#include "kalvex/bignum/big_float.h"
#include "kalvex/bignum/mul_interface.h"

// The forward transform of one RAM number. A plain value: nothing owns or
// frees its memory.
struct kob_Transform {
    void* data;                          // params->transform_bytes long
    const km_MULv3::abstract_btp* params;  // made it; its inverse must be used
    std::int64_t exp;                    // of the transformed, possibly shortened, operand
    km_u64 L;                            // words transformed
    std::int32_t sign;
    std::int64_t mag;                    // of the operand before shortening

    // The same transform at another place: the record, and transform_bytes of
    // data copied to new_data, by up to `threads` threads.
    kob_Transform copy_to(void* new_data, km_u64 threads = 1) const;

    // Words of a product beyond which its transform wraps around.
    km_pL cyclic_length() const { return params->bits / 64; }
};
