// The last step of an inverse transform: each finished element becomes one
// coefficient of the product, added into the product words with the carry
// words that the previous coefficient left behind.
//
// Element j holds 2^depth z_j; the product is the sum of z_j 2^(32 c j).
// Coefficients overlap their successors by n - c words (c + 2 for the
// shapes in use), which travel as carry words in the element's own first
// n - c words from one position to the next.
#pragma once

#include "kalvex/bignum/words.h"

namespace km_HNT {

struct OutputBlocks {
    km_u32* product;       // product word start + i at index i
    km_u64 end;            // first product word after the window
    km_u64 start;          // first product word of the window
    km_u64 block_words;    // c
    unsigned depth;        // log2 of the transform length
    km_u64 ring_words;     // n
    km_u64 element_words;  // stride of the transform

    // Stores position j from element p; back is the distance in words to the
    // element of position j - 1 whose carry words are added (0: none). S is a
    // scratch element. Returns 1 when the coefficient does not fit below word
    // n - 1 (nothing written then), else 0.
    km_u32 store_block(km_u32* p, km_u64 j, km_u64 back, km_u32* S) const;

    // Fused steps, the mirror of the forward ones: the inverse pass of a
    // column (radix 8 or 16, outer twiddle d removed first), then element k
    // stored as coefficient a + k b. With flag set each store adds the carry
    // words of the previous column's element (element_words back); clear,
    // those are added later by fix_boundaries. They return the OR of the
    // stores' results.
    km_u32 inverse8(km_u64 a, km_u64 b, bool flag, km_u32* element, km_u64 n, km_u64 stride,
                    km_u32* scratch) const;
    km_u32 inverse8_twiddle(km_u64 a, km_u64 b, bool flag, km_u32* element, km_u64 n, km_u64 stride, km_u64 d,
                            km_u32* scratch) const;
    km_u32 inverse16(km_u64 a, km_u64 b, bool flag, km_u32* element, km_u64 n, km_u64 stride,
                     km_u32* scratch) const;
    km_u32 inverse16_twiddle(km_u64 a, km_u64 b, bool flag, km_u32* element, km_u64 n, km_u64 stride, km_u64 d,
                             km_u32* scratch) const;
    km_u32 inverse_column(km_u64 a, km_u64 b, bool flag, km_u32* element, km_u64 n, km_u64 stride, unsigned r,
                          km_u64 d, km_u32* scratch) const;
    km_u32 inverse_column_untwiddled(km_u64 a, km_u64 b, bool flag, km_u32* element, km_u64 n, km_u64 stride,
                                     unsigned r, km_u32* scratch) const;
    // Whole inverse transforms stored into the window: any depth from 1 (the
    // form for depths below 5), and on one thread for any depth.
    km_u32 inverse_small(km_u32* element, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch) const;
    km_u32 inverse_whole(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch) const;
    // After a final pass whose runs of columns were stored separately (2^e
    // groups of coefficients): adds the carry words across the seams, their
    // words shared by up to workers threads.
    void fix_boundaries(const km_u32* T, unsigned e, unsigned workers = 1) const;
};

}  // namespace km_HNT
