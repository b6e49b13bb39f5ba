#include "kalvex/mul/fft/algorithm.h"

#include "kalvex/runtime/base/heap.h"

namespace km_FFTv2 {

namespace {

// The largest product of the FFT rows of every build that runs these drivers
// (the SSE3 build's last FFT row, 34,818 32-bit words); the table for it is
// about 3 MiB.
constexpr km_u64 default_table_bits = 1'114'176;
// The four-lane kernels load whole 32-byte blocks of the table.
constexpr km_u64 table_alignment = 32;

km_MULv3::TwiddleTables make_default_tables() {
    table_d plan;
    plan.plan(default_table_bits);
    void* memory = kmb_ALC_alloc(nullptr, plan.table_bytes, table_alignment);
    plan.build(memory);
    km_MULv3::TwiddleTables tables{};
    tables.max_bits = default_table_bits;
    tables.granule = km_MULv3::twiddle_granule;
    tables.fft_table = memory;
    return tables;
}

}  // namespace

const km_MULv3::TwiddleTables& default_tables() {
    // Products may start on several threads at once: the static's guarded
    // initialisation builds the table exactly once.
    static const km_MULv3::TwiddleTables tables = make_default_tables();
    return tables;
}

const km_MULv3::TwiddleTables* tables_or_default(const km_MULv3::TwiddleTables* tables) {
    return tables != nullptr && tables->fft_table != nullptr ? tables : &default_tables();
}

}  // namespace km_FFTv2
