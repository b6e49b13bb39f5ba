// The twiddle tables a computation builds, for the tests of the code below
// the settings record that multiplies with them.
#pragma once

#include <cstdint>
#include <vector>

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/constants/computation.h"

namespace kalvex_test {

// The tables for products up to that many words.
struct ComputationTables {
    explicit ComputationTables(km_u64 words) : bits((2 * words + 100) * 128), storage(kxr_table_memory(bits) + 32) {
        void* block = reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(storage.data()) + 31) &
                                              ~std::uintptr_t{31});
        kxr_build_tables(tables, block, bits);
    }
    km_u64 bits;
    std::vector<unsigned char> storage;
    km_MULv3::TwiddleTables tables{};
};

}  // namespace kalvex_test
