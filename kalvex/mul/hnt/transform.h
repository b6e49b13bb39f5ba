// A whole hybrid-NTT transform of an operand, and its inverse into the words
// of a product.
//
// Block j of the operand (c words from word j c) is element j of a transform
// of 2^depth elements at the stride; the forward transform leaves the
// spectrum in bit-reversed order, the pointwise products do not care, and the
// inverse gives back coefficient j in element j, which the block store adds
// into the product.
#pragma once

#include "kalvex/bignum/words.h"

namespace km_HNT {

// The operand side of a forward transform: block j of the operand is words
// j c to j c + c - 1 (those below operand_words), zero beyond.
struct InputBlocks {
    const km_u32* operand;
    km_u64 operand_words;
    km_u64 block_words;  // c
    unsigned depth;      // s
    km_u64 ring_words;   // n

    // Element := block j, zero-padded through its top word.
    void load_block(km_u32* element, km_u64 j) const;

    // Fused steps: blocks a + k b loaded into element k of a column (elements
    // stride words apart) right before the butterflies that read them, then
    // the pass of radix 8 or 16 with outer twiddle d (radix 16: n a multiple
    // of 8).
    void forward8(km_u64 a, km_u64 b, km_u32* element, km_u64 n, km_u64 stride, km_u32* scratch) const;
    void forward8_twiddle(km_u64 a, km_u64 b, km_u32* element, km_u64 n, km_u64 stride, km_u64 d,
                          km_u32* scratch) const;
    void forward16(km_u64 a, km_u64 b, km_u32* element, km_u64 n, km_u64 stride, km_u32* scratch) const;
    void forward16_twiddle(km_u64 a, km_u64 b, km_u32* element, km_u64 n, km_u64 stride, km_u64 d,
                           km_u32* scratch) const;
    // A whole column of r levels (r >= 2) from its blocks, with twiddle d.
    void forward_column(km_u64 a, km_u64 b, km_u32* element, km_u64 n, km_u64 stride, unsigned r, km_u64 d,
                        km_u32* scratch) const;
    // Whole transforms of blocks 0 to 2^depth - 1: any depth from 1 (the
    // form for depths below 5), and on one thread for any depth.
    void forward_small(km_u32* element, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch) const;
    void forward_whole(km_u32* T, km_u64 n, km_u64 stride, unsigned depth, km_u32* scratch) const;
};

// Fills count elements from the source: block k gets the next min(c, left)
// source words and zeros up to and including its top word (one block at
// least), and every word after the last block up to T + count * stride is
// zeroed.
void split_blocks(km_u32* T, km_u64 n, km_u64 stride, km_u64 count, const km_u32* source, km_u64 source_words,
                  km_u64 c);

// The parameter checks of every transform entry: the stride holds an
// element, stride 2^depth fits in 64 bits (else the address-space stop) and
// 2^depth divides 4N.
void check_transform(km_u64 n, km_u64 stride, unsigned depth);

// The forward transform of the operand's blocks; scratch of
// (2n + 2) << thread_depth words. The first pass loads each pair of blocks
// just before the butterfly that first reads them, so the operand is read
// straight into the butterflies' working set.
void forward_operand(const km_u32* operand, km_u64 operand_words, km_u64 c, km_u32* T, km_u64 n, km_u64 stride,
                     unsigned depth, km_u32* scratch, int thread_depth);

// The inverse transform stored into product words [start, end) (product[0]
// is word start); nonzero when a coefficient did not fit. The transform is
// consumed. From depth 5 on (depth 4 given threads to share its passes),
// the last pass (radix 4) stores each column's coefficients as soon as the
// column is done; each coefficient adds the carry words of its predecessor
// when that one is already stored, and the carries across the seams between
// separately stored runs of columns are added at the end.
km_u32 inverse_to_product(km_u32* product, km_u64 end, km_u64 start, km_u64 c, km_u32* T, km_u64 n,
                          km_u64 stride, unsigned depth, km_u32* scratch, int thread_depth);

}  // namespace km_HNT
