// The labels of a chunk walk's row, which the swap-mode sum shows for its
// blocks too.
#include "kalvex/constants/series/series_row_labels.h"

#include "kalvex/constants/series/series_chunk_walk.h"

using namespace kx_BSW_parts;

void kx_push_row_labels(StatusLabels& labels, km_u64 row, km_u64 done, km_u64 terms, int draw_mode) {
    labels.push_percent(static_cast<std::int64_t>(done), static_cast<std::int64_t>(terms), green, quiet);
    labels.push("  ", purple, quiet);
    labels.push_count(row, purple, quiet);
    labels.push(" ", purple, draw_mode);
}
