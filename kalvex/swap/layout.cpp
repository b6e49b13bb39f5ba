#include "kalvex/swap/layout.h"

#include <algorithm>

kmd_rf2_layout::kmd_rf2_layout(std::uint64_t block, std::uint64_t data_paths, std::uint64_t groups,
                               std::uint64_t group, std::uint64_t buffer_blocks, std::uint64_t offset,
                               std::uint64_t stride, std::uint64_t length, std::uint64_t count)
    : block(block),
      data_paths(data_paths),
      groups(groups),
      group(group),
      buffer_blocks(buffer_blocks),
      offset(offset),
      stride(stride),
      length(length),
      count(count),
      stripe(data_paths * block),
      row_width(data_paths * block * groups),
      row(offset / (data_paths * block * groups)),
      piece(0) {}

bool kmd_rf2_layout::next(kmd_rf2_chunk& chunk) {
    chunk = kmd_rf2_chunk{};
    std::uint64_t rows = 0;
    while (piece < count) {
        const std::uint64_t start = offset + piece * stride;
        const std::uint64_t end = start + length;
        const std::uint64_t stripe_end = stripe * (group + groups * row + 1);
        const std::uint64_t stripe_begin = stripe_end - stripe;
        if (start >= stripe_end) {
            // Jump straight to the row that holds the piece's start: with wide
            // strides, stepping row by row would cost a loop per skipped row.
            row = std::max(row + 1, start / row_width);
            continue;
        }
        if (end > stripe_begin) {
            if (rows == 0) {
                chunk.first_row = row;
                chunk.piece = piece;
                chunk.partial_first = start > stripe_begin;
            }
            ++rows;
            chunk.rows = rows;
            if (end < stripe_end) {
                // The next piece may begin in this same stripe: the row stays.
                chunk.partial_last = true;
                ++piece;
                return true;
            }
            ++row;
            if (rows == buffer_blocks) {
                return true;
            }
            continue;
        }
        // The piece lies wholly in other groups' stripes before this one.
        ++piece;
        if (rows > 0) {
            return true;
        }
    }
    return rows > 0;
}
