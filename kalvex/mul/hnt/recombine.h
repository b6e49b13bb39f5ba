// The last step of a chunked inverse (swap mode): the coefficients of one
// group of consecutive positions are scaled, checked and carried into product
// blocks as the chunk produces them, with the running overlap kept in a
// pending area of the group; the overlaps left at the seams between groups
// are added into the file-resident product at the end.
#pragma once

#include "kalvex/bignum/words.h"
#include "kalvex/mul/common/carry_ripple.h"

namespace km_HNT {

struct Recombine {
    km_SFP_runs* file;     // the product's swap file
    km_u64 file_offset;    // byte offset of product word start in it
    km_u64 start;          // wanted product words [start, end)
    km_u64 end;
    km_u64 block_words;    // c
    unsigned depth;        // s
    km_u64 ring_words;     // n

    // Coefficient j from element x (2^s z_j): out[0, c) := the low c words of
    // z_j plus the pending overlap, pending (n - c words) := the rest. Returns
    // 1 when z_j does not fit below word n - 1. scratch: one element.
    km_u32 step(km_u32* out, const km_u32* x, km_u32* pending, km_u64 j, km_u32* scratch) const;

    // Adds the pending area of each group but the last (areas n + 1 words
    // apart) at the first product word of the next group, 2^e groups of
    // c 2^(s - e) words; buffer: the scratch of the carry additions.
    void finish(const km_u32* pendings, unsigned e, km_u32* buffer, km_u64 buffer_words) const;
};

}  // namespace km_HNT
