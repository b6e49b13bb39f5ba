// Aligned test buffers and a twiddle table built by the HNT algorithm object.
#pragma once

#include <cstdint>
#include <vector>

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/mul/hnt/algorithm.h"

namespace hnt_test {

// 16-byte aligned memory of a given number of bytes, zero-filled.
class Aligned {
public:
    explicit Aligned(km_u64 bytes) : storage(bytes / 8 + 4, 0) {
        const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        start = reinterpret_cast<unsigned char*>((address + 15) & ~std::uintptr_t{15});
    }
    void* get() const { return start; }
    km_u32* words() const { return reinterpret_cast<km_u32*>(start); }

private:
    std::vector<std::uint64_t> storage;
    unsigned char* start;
};

// The HNT object's own table for products of up to bits.
struct OwnTables {
    explicit OwnTables(km_u64 bits) : memory(algorithm().get_table_size(bits)) {
        algorithm().build_table(&tables, bits, memory.get());
    }
    static const km_HNT::algorithm<unsigned int>& algorithm() {
        static const km_HNT::algorithm<unsigned int> object(8'795'824'586'752, "HNT");
        return object;
    }

    Aligned memory;
    km_MULv3::TwiddleTables tables{};
};

}  // namespace hnt_test
