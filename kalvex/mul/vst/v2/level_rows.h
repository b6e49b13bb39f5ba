// The twiddle rows of one level of the VSTv2 column recursion: for a level of
// depth b in a group of depth a, row i of every prime holds the first eight
// powers of its root omega^i (omega of order c0 2^a, the points of the group)
// and omega^(8 i) as the step, in the three forms the modular product takes a
// fixed multiplier in. The level passes multiply by the powers and advance
// them by the step, so that after one strided set the rows serve the next.
// Row i is stored at position bitrev_b(i); prime s's rows start at s 2^b.
#pragma once

#include <cstdint>

#include "kalvex/mul/vst/v2/table_block.h"
#include "kalvex/mul/vst/v2/passes/transform.h"

namespace km_VSTv2 {

// The rows of strided set 0 (forward: the roots; inverse: their inverses).
// b < 2 stops the program ("Invalid Function Parameters:   "). The area
// holds N 2^b rows.
void forward_rows(LevelRows& rows, TwiddleSlot* area, const Transform& transform, int a, int b);
void inverse_rows(LevelRows& rows, TwiddleSlot* area, const Transform& transform, int a, int b);

// The rows as the level passes leave them after `first` strided sets of c0
// points each: every power of row i times omega^(i first c0). first = 0
// gives the rows above.
void forward_rows_at(LevelRows& rows, TwiddleSlot* area, const Transform& transform, int a, int b,
                     std::uint64_t first);
void inverse_rows_at(LevelRows& rows, TwiddleSlot* area, const Transform& transform, int a, int b,
                     std::uint64_t first);

// The negacyclic family: row i has root psi^(2i + 1), psi of order
// 2 c0 2^a. A group at the prime set's shift (a + base = shift) has no such
// root: the builders stop the program there.
void forward_rows_neg(LevelRows& rows, TwiddleSlot* area, const Transform& transform, int a, int b);
void inverse_rows_neg(LevelRows& rows, TwiddleSlot* area, const Transform& transform, int a, int b);
void forward_rows_neg_at(LevelRows& rows, TwiddleSlot* area, const Transform& transform, int a, int b,
                         std::uint64_t first);
void inverse_rows_neg_at(LevelRows& rows, TwiddleSlot* area, const Transform& transform, int a, int b,
                         std::uint64_t first);

// The same rows in a block of their own, from the C heap through the
// record: the LevelRows descriptor in its first 16 bytes, the N 2^b rows
// from byte 16 on. Nothing in the program calls them; they let rows be built
// and kept apart from any driver's scratch.
kmb_TableBlock& rows_block_forward(kmb_TableBlock& record, const Transform& transform, int a, int b);
kmb_TableBlock& rows_block_inverse(kmb_TableBlock& record, const Transform& transform, int a, int b);
kmb_TableBlock& rows_block_forward_at(kmb_TableBlock& record, const Transform& transform, int a, int b,
                                      std::uint64_t first);
kmb_TableBlock& rows_block_inverse_at(kmb_TableBlock& record, const Transform& transform, int a, int b,
                                      std::uint64_t first);
kmb_TableBlock& rows_block_forward_neg(kmb_TableBlock& record, const Transform& transform, int a, int b);
kmb_TableBlock& rows_block_inverse_neg(kmb_TableBlock& record, const Transform& transform, int a, int b);
kmb_TableBlock& rows_block_forward_neg_at(kmb_TableBlock& record, const Transform& transform, int a, int b,
                                          std::uint64_t first);
kmb_TableBlock& rows_block_inverse_neg_at(kmb_TableBlock& record, const Transform& transform, int a, int b,
                                          std::uint64_t first);

}  // namespace km_VSTv2
