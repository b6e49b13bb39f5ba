// What a chunk walk shows on the status line, which the swap-mode sum shows
// for its blocks the same way.
#pragma once

#include "kalvex/bignum/words.h"

class StatusLabels;

// The labels of the walk's step at a row: "<done * 100 / terms>%  ( row ) ",
// drawn in draw_mode once all are pushed. The swap-mode sum shows its blocks
// the same way.
void kx_push_row_labels(StatusLabels& labels, km_u64 row, km_u64 done, km_u64 terms, int draw_mode);
