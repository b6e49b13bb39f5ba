/*
 * Computes the twiddle multipliers of one recursion level, for every prime of a transform. The
 * public row builders are thin calls of build_rows with a direction, a root family and a starting
 * set; it derives each row from the one before and hands it with its set factor to store_row,
 * which writes the slot. The block builders go through rows_block, which first allocates a
 * descriptor with room for the rows behind it and then runs the same build_rows. The pass records
 * must be filled beforehand, since the roots and their powers are read from them.
 */
#include "kalvex/mul/vst/v2/level_rows.h"

#include <new>

#include "kalvex/mul/vst/v2/pass.h"
#include "kalvex/mul/vst/v2/residue.h"
#include "kalvex/mul/vst/v2/table_block.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_VSTv2 {

namespace {

// Reverses the low `bits` bits of i: bit k moves to bits - 1 - k, so with bits = 3 the index 6
// (110) becomes 3 (011). Bits of i at or above `bits` are dropped.
std::uint64_t bit_reverse(std::uint64_t i, int bits) {
    std::uint64_t r = 0;
    for (int k = 0; k < bits; ++k) r |= ((i >> k) & 1) << (bits - 1 - k);
    return r;
}

// Eight values: the step, then the powers x = 1 .. 7 (power 0 is the
// factor, one for the rows of set 0).
struct RowValues {
    // Index 0 is the step and not power 0, so a product over all eight entries moves the step
    // along with the powers.
    double value[8];
};

// A raw array cannot be assigned; the copy into a struct lets build_rows replace a whole row at
// once.
RowValues record_of(const double (&record)[8]) {
    RowValues r;
    for (int n = 0; n < 8; ++n) r.value[n] = record[n];
    return r;
}

// Writes one slot from a row and its set factor. The step goes in unmultiplied: it is the ratio
// between successive groups of eight powers, which is the same in every set, while powers 0 to 7
// take the factor.
void store_row(TwiddleSlot& slot, const Pass& pass, const RowValues& row, double factor) {
    const ModulusConstants m = constants_of(pass);
    const double step = row.value[0];
    const double hi = round_to_integer(step);
    // The three forms of the fixed multiplier: its quotient estimate, its fractional part and its
    // integer part. Both lanes get the same value, because one step advances a pair of powers.
    slot.step_q[0] = slot.step_q[1] = step * m.quotient_factor;
    slot.step_lo[0] = slot.step_lo[1] = step - hi;
    slot.step_hi[0] = slot.step_hi[1] = hi;
    // A shortcut for rows without a set factor. The comparison is exact on doubles, but another
    // representative of one would merely take the multiplying branch and give the same residues.
    if (factor == residue_one) {
        slot.twiddles[0][0] = residue_one;
        for (int x = 1; x < 8; ++x) slot.twiddles[x / 2][x % 2] = row.value[x];
    } else {
        slot.twiddles[0][0] = factor;
        // Power x sits in vector x / 2, lane x % 2, so power 5 is twiddles[2][1].
        for (int x = 1; x < 8; ++x) slot.twiddles[x / 2][x % 2] = mulmod(m, row.value[x], factor);
    }
}

// Cyclic rows: root omega^i (omega of order c0 2^a, the level record of
// a + base). Negacyclic rows: root psi^(2i + 1) with psi^2 = omega (the
// record one level deeper), which puts the weights psi^t of the whole
// transform's points onto the rows.
void build_rows(LevelRows& rows, TwiddleSlot* area, const Transform& transform, int a, int b, std::uint64_t first,
                bool inverse, bool negacyclic) {
    if (b < 2) kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
    const int top = a + transform.block_shift;
    // The records exist up to the prime set's shift only: a negacyclic level
    // at the shift would read one that was never built.
    if (negacyclic && top + 1 > transform.shift) kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
    // The descriptor points at the caller's area and does not own it.
    rows = {area, b, transform.count};
    const std::uint64_t count = std::uint64_t{1} << b;
    for (int s = 0; s < transform.count; ++s) {
        const Pass& pass = *transform.passes[s];
        const ModulusConstants m = constants_of(pass);
        const auto& records = inverse ? pass.radix8_inverse : pass.radix8_forward;
        const double* roots = inverse ? pass.inverse_roots : pass.roots;
        // After `first` sets of c0 points the powers of a row of root rho
        // have gained rho^(first c0): per row a power of this base.
        const int base_level = negacyclic ? top + 1 : top;
        // With c0 = 64 and first = 2 the base is the root to the power 128. In the cyclic family
        // row 3 then gains omega^384. For first = 0 the base is exactly residue_one, which lets
        // store_row take its shortcut.
        const double base = first == 0 ? residue_one
                                       : mulmod(m, residue_one,
                                                powmod(m, first * static_cast<std::uint64_t>(transform.b), roots[base_level]));
        // Cyclic: factor_i = base^i; negacyclic: base^(2i + 1).
        const double factor_step = negacyclic ? mulmod(m, base, base) : base;
        // For b = 3 the rows of prime 2 start at slot 16, and its row 1 goes to slot 16 + 4 = 20.
        TwiddleSlot* own = area + (static_cast<std::uint64_t>(s) << b);
        const RowValues step_record = record_of(records[top]);
        RowValues row{};
        double factor = residue_one;
        // Row 0 of the negacyclic family already has a root, psi itself, so it starts from the
        // deeper record and a factor of base. The cyclic row 0 has root one: its powers and step
        // are ones in any set.
        if (negacyclic) {
            row = record_of(records[top + 1]);
            factor = base;
        } else {
            for (int n = 0; n < 8; ++n) row.value[n] = residue_one;
        }
        store_row(own[0], pass, row, factor);
        for (std::uint64_t i = 1; i < count; ++i) {
            if (!negacyclic && i == 1) {
                row = step_record;
            } else if (!negacyclic && i == 2) {
                // The level above has the root omega^2, so row 2 is read straight from its record
                // instead of being multiplied up.
                row = record_of(records[top - 1]);
            } else {
                // Row i is row i - 1 times the powers of omega, in both families. The step takes
                // part: in cyclic row 3 it becomes omega^16 omega^8 = omega^24.
                for (int n = 0; n < 8; ++n) row.value[n] = mulmod(m, row.value[n], step_record.value[n]);
            }
            // Kept in step with i, not with the storage position; the bit reversal touches only
            // where the row is stored.
            factor = mulmod(m, factor, factor_step);
            store_row(own[bit_reverse(i, b)], pass, row, factor);
        }
    }
}

}  // namespace

void forward_rows(LevelRows& rows, TwiddleSlot* area, const Transform& transform, int a, int b) {
    build_rows(rows, area, transform, a, b, 0, false, false);
}

void inverse_rows(LevelRows& rows, TwiddleSlot* area, const Transform& transform, int a, int b) {
    build_rows(rows, area, transform, a, b, 0, true, false);
}

// The rows of set `first` come directly from a power of the root, so no earlier set has to be run
// through.
void forward_rows_at(LevelRows& rows, TwiddleSlot* area, const Transform& transform, int a, int b,
                     std::uint64_t first) {
    build_rows(rows, area, transform, a, b, first, false, false);
}

void inverse_rows_at(LevelRows& rows, TwiddleSlot* area, const Transform& transform, int a, int b,
                     std::uint64_t first) {
    build_rows(rows, area, transform, a, b, first, true, false);
}

void forward_rows_neg(LevelRows& rows, TwiddleSlot* area, const Transform& transform, int a, int b) {
    build_rows(rows, area, transform, a, b, 0, false, true);
}

void inverse_rows_neg(LevelRows& rows, TwiddleSlot* area, const Transform& transform, int a, int b) {
    build_rows(rows, area, transform, a, b, 0, true, true);
}

void forward_rows_neg_at(LevelRows& rows, TwiddleSlot* area, const Transform& transform, int a, int b,
                         std::uint64_t first) {
    build_rows(rows, area, transform, a, b, first, false, true);
}

void inverse_rows_neg_at(LevelRows& rows, TwiddleSlot* area, const Transform& transform, int a, int b,
                         std::uint64_t first) {
    build_rows(rows, area, transform, a, b, first, true, true);
}

namespace {

// Shared body of the block builders. The block belongs to the record, and the caller has to
// release it through that record.
kmb_TableBlock& rows_block(kmb_TableBlock& record, const Transform& transform, int a, int b, std::uint64_t first,
                           bool inverse, bool negacyclic) {
    // The descriptor's 16 bytes, then the rows: 16-byte aligned, as the
    // level passes read them.
    const std::uint64_t rows = static_cast<std::uint64_t>(transform.count) << b;
    kmb_TableBlock::allocate(record, nullptr, sizeof(LevelRows) + rows * sizeof(TwiddleSlot), 16);
    auto* block = static_cast<unsigned char*>(record.data);
    try {
        // The descriptor holds the address of the rows behind it in this same block, so a bytewise
        // copy of the block would still point at the old rows.
        auto* descriptor = new (block) LevelRows{};
        build_rows(*descriptor, reinterpret_cast<TwiddleSlot*>(block + sizeof(LevelRows)), transform, a, b, first,
                   inverse, negacyclic);
    } catch (...) {
        // If building throws, the block is given back before the exception goes on, since the
        // caller never gets to see a finished record.
        kmb_TableBlock::release(record);
        throw;
    }
    return record;
}

}  // namespace

kmb_TableBlock& rows_block_forward(kmb_TableBlock& record, const Transform& transform, int a, int b) {
    return rows_block(record, transform, a, b, 0, false, false);
}

kmb_TableBlock& rows_block_inverse(kmb_TableBlock& record, const Transform& transform, int a, int b) {
    return rows_block(record, transform, a, b, 0, true, false);
}

kmb_TableBlock& rows_block_forward_at(kmb_TableBlock& record, const Transform& transform, int a, int b,
                                      std::uint64_t first) {
    return rows_block(record, transform, a, b, first, false, false);
}

kmb_TableBlock& rows_block_inverse_at(kmb_TableBlock& record, const Transform& transform, int a, int b,
                                      std::uint64_t first) {
    return rows_block(record, transform, a, b, first, true, false);
}

kmb_TableBlock& rows_block_forward_neg(kmb_TableBlock& record, const Transform& transform, int a, int b) {
    return rows_block(record, transform, a, b, 0, false, true);
}

kmb_TableBlock& rows_block_inverse_neg(kmb_TableBlock& record, const Transform& transform, int a, int b) {
    return rows_block(record, transform, a, b, 0, true, true);
}

kmb_TableBlock& rows_block_forward_neg_at(kmb_TableBlock& record, const Transform& transform, int a, int b,
                                          std::uint64_t first) {
    return rows_block(record, transform, a, b, first, false, true);
}

kmb_TableBlock& rows_block_inverse_neg_at(kmb_TableBlock& record, const Transform& transform, int a, int b,
                                          std::uint64_t first) {
    return rows_block(record, transform, a, b, first, true, true);
}

}  // namespace km_VSTv2
