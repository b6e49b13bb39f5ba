// The cursor of one group over a strided request: it yields chunks, each a run
// of consecutive rows of this group's stripes that hold bytes of one piece, at
// most buffer_blocks rows long. Two consecutive chunks share a row when one
// piece ends and the next begins inside the same stripe.
#pragma once

#include <cstdint>

struct kmd_rf2_chunk {
    std::uint64_t first_row = 0;
    std::uint64_t rows = 0;
    bool partial_first = false;  // the piece begins inside the first stripe
    bool partial_last = false;   // the piece ends inside the last stripe
    std::uint64_t piece = 0;
};

struct kmd_rf2_layout {
    kmd_rf2_layout(std::uint64_t block, std::uint64_t data_paths, std::uint64_t groups, std::uint64_t group,
                   std::uint64_t buffer_blocks, std::uint64_t offset, std::uint64_t stride, std::uint64_t length,
                   std::uint64_t count);

    // The next chunk; false when no piece is left.
    bool next(kmd_rf2_chunk& chunk);

    std::uint64_t block;
    std::uint64_t data_paths;
    std::uint64_t groups;
    std::uint64_t group;
    std::uint64_t buffer_blocks;
    std::uint64_t offset;
    std::uint64_t stride;
    std::uint64_t length;
    std::uint64_t count;
    std::uint64_t stripe;     // data_paths x block
    std::uint64_t row_width;  // stripe x groups
    std::uint64_t row;
    std::uint64_t piece;
};
