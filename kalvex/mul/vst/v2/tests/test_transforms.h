// Test helpers: aligned blocks of the C heap, the whole VSTv2 table built
// once per program, and one transform built on its own for tests that need a
// transform but not the whole table.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "kalvex/mul/vst/algorithm.h"
#include "kalvex/mul/vst/v2/table.h"

namespace vstv2_test {

struct FreeBlock {
    void operator()(void* p) const { std::free(p); }
};
using Block = std::unique_ptr<void, FreeBlock>;

inline Block allocate(std::uint64_t bytes) { return Block(std::aligned_alloc(64, (bytes + 63) / 64 * 64 + 64)); }

// The table as the 64-bit algorithm object builds it, kept to the end.
inline const km_MULv3::TwiddleTables& built_tables() {
    static const struct Built {
        Block block;
        km_MULv3::TwiddleTables set{};
        Built() {
            const km_VSTv2::algorithm<unsigned long> owner(0, "VST");
            block = allocate(owner.get_table_size(0));
            owner.build_table(&set, 0, block.get());
        }
    } built;
    return built.set;
}

class BuiltTransform {
public:
    BuiltTransform(int N, int odd) {
        const km_VSTv2::PrimeSet& set = km_VSTv2::prime_sets()[km_VSTv2::prime_set_index(N, odd)];
        const std::int32_t level = km_VSTv2::choose_level(set);
        km_VSTv2::build_transform_header(transform_, set, level);
        data_.reset(static_cast<unsigned char*>(std::aligned_alloc(16, km_VSTv2::transform_data_bytes(set, level))));
        km_VSTv2::build_transform_data(transform_, data_.get());
    }
    const km_VSTv2::Transform& transform() const { return transform_; }

private:
    struct Free {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    km_VSTv2::Transform transform_{};
    std::unique_ptr<unsigned char, Free> data_;
};

}  // namespace vstv2_test
