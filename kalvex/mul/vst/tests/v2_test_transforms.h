// One VSTv2 transform built with its Pass records and twiddle areas, on the
// C heap, for tests that need a transform but not the whole table.
#pragma once

#include <cstdlib>
#include <memory>

#include "kalvex/mul/vst/v2_table.h"

namespace vstv2_test {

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
