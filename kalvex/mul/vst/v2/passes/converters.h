// The two operand converters as the VSTv2 passes and kernels see them: the
// input kernels fetch one operand block through operation 0 of the input
// converter, the output kernels hand one finished block to operation 0 of the
// output converter. The concrete converters (km_VSTv2::roi_c32<N>,
// km_VSTv2::roo_c32<N>) belong to the multiplication framework; they derive
// from these bases and declare their further operations after these, so that
// operation 0 keeps the first slot of the virtual table.
#pragma once

#include <cstdint>

namespace km_VSTv2 {

class roi_t {
public:
    // Writes, for every prime i of the converter's transform, the b points of
    // operand block `block` as balanced residues into the block at
    // position + i * point_pitch vectors; a block that starts at or past the
    // operand's end becomes zero points over the whole position (spare
    // vectors included). Only reads the converter and the operand, so two
    // threads may share one converter when each passes its own scratch.
    virtual void read_words(double* position, uint64_t block, void* scratch) const = 0;

protected:
    roi_t() = default;
    roi_t(const roi_t&) = default;
    roi_t& operator=(const roi_t&) = default;
    ~roi_t() = default;
};

class roo_t {
public:
    // Consumes the points of output block `block` (prime i's block at
    // position + i * point_pitch vectors), stores the words that fall into
    // the output window and returns the block's check value (0 for a block
    // past the window's end). The blocks of one carry group must come in
    // increasing order.
    virtual uint64_t write_words(double* position, uint64_t block, void* scratch) = 0;

protected:
    roo_t() = default;
    roo_t(const roo_t&) = default;
    roo_t& operator=(const roo_t&) = default;
    ~roo_t() = default;
};

}  // namespace km_VSTv2
