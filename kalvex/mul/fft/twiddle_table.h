// The plan and the building of the FFT twiddle table that every FFT product
// of a computation shares (read-only once built).
//
// Table memory (32-byte aligned: the four-lane set loads whole blocks): a
// header of four 528-byte family headers (factors 1, 3, 5 and a reserved
// factor-7 one), then the roots of family 1, of family 3 and of family 5. A family of depth d holds f * 2^d doubles: a
// constants area, then levels 3 .. d, each a quarter circle of roots. Level d
// of family f serves lengths up to f * 2^(d - 1), since the weights of a
// length N transform are roots of order 2N.
#pragma once

#include <cstdint>

#include "kalvex/bignum/mul_interface.h"

namespace km_FFTv2 {

struct table_t;  // the table memory, as the kernels read it

inline constexpr km_u64 table_header_bytes = 2112;
inline constexpr km_u64 family_header_bytes = 528;

class table_d final : public km_MULv3::abstract_table_d<table_t> {
public:
    table_d() = default;

    // Deepens the families for every FFT product of up to max_bits (and every
    // smaller one); depths only grow. Throws km_exception -4 above 2^34 bits.
    void plan(km_u64 max_bits) override;
    // With null memory returns table_bytes (as an address past a table at 0);
    // otherwise fills table_bytes bytes of 16-byte aligned memory and returns
    // the address past them.
    void* build(void* memory) override;
    // Deepens the families to the levels the drivers of one size code read
    // (plan() does this for the code that its length chooses).
    void plan_code(int code);

    void raise_depth(int factor, int depth);
    void update_sizes();

    km_u64 max_bits = 0;
    km_u64 table_bytes = 0;
    std::int32_t planned_code_plus_4 = 0;
    std::int32_t depth1 = 4;
    std::int32_t depth3 = 4;
    std::int32_t depth5 = 4;
    std::int32_t depth7 = 4;
    km_u64 bytes1 = 0;
    km_u64 bytes3 = 0;
    km_u64 bytes5 = 0;
    km_u64 bytes7 = 0;
};

// Fills the three family headers at header and their roots from data on.
void build_twiddles(void* header, void* data, const table_d& plan);

// The depths a table's headers record, as the drivers check them.
struct TableDepths {
    std::int32_t depth1;
    std::int32_t depth3;
    std::int32_t depth5;
};
TableDepths table_depths(const void* table);

}  // namespace km_FFTv2
