// Strided windows of a swap file: a run of equally spaced blocks moved
// between the file and a packed buffer, cut to a range of the file's bytes.
// The swap-mode passes of HNT and of the Vector Transform read their column
// chunks and write their products' words through them: a read stops at the
// operand's end (an operand is shorter than its transform), a write keeps to
// the product's window.
#pragma once

#include "kalvex/bignum/words.h"

class km_SFP_sf;

namespace km_MULv3 {

// Block i (block bytes each, packed in the buffer) receives the bytes at
// relative positions [pos + i stride, pos + i stride + block) of the file from
// base on, but only those below end; the rest of the buffer is zeroed.
void read_window(km_SFP_sf* file, km_u64 base, km_u64 pos, km_u64 end, km_u64 stride, km_u64 block, km_u64 count,
                 void* buffer);
// Of the same blocks, only the bytes at relative positions in [lo, hi) are
// written, at base + (relative position - lo).
void write_window(km_SFP_sf* file, km_u64 base, km_u64 pos, km_u64 lo, km_u64 hi, km_u64 stride, km_u64 block,
                  km_u64 count, const void* buffer);

}  // namespace km_MULv3
