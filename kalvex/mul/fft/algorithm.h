// The floating-point FFT algorithm object of the multiplication tables of the
// builds that run the FFTv2 kernels (SSE3, SSE4.1, AVX).
#pragma once

#include <new>

#include "kalvex/mul/fft/parameters.h"
#include "kalvex/mul/fft/twiddle_table.h"

namespace km_FFTv2 {

// The twiddle tables that products use when the caller hands none (or none
// with an FFT table): built once, on first use, for every FFT product up to
// the FFT rows' largest (1,114,176 bits), and kept until the program ends.
const km_MULv3::TwiddleTables& default_tables();

// The caller's tables when they hold an FFT table, else default_tables().
const km_MULv3::TwiddleTables* tables_or_default(const km_MULv3::TwiddleTables* tables);

template <typename T>
class algorithm final : public km_MULv3::algorithm_p<T> {
public:
    using km_MULv3::algorithm_p<T>::algorithm_p;

    km_u64 get_table_size(km_u64 max_bits) const override {
        table_d plan;
        plan.plan(max_bits);
        return plan.table_bytes;
    }

    void* build_table(km_MULv3::TwiddleTables* tables, km_u64 max_bits, void* memory) const override {
        table_d plan;
        plan.plan(max_bits);
        tables->fft_table = memory;
        if (memory == nullptr) {
            return nullptr;
        }
        return plan.build(memory);
    }

    // A spectrum per operand and the point buffer.
    km_u64 get_memory(km_pL L, km_u64) const override {
        const btp_t parameters(nullptr, L * km_MULv3::word_bits<T>);
        return parameters.point_bytes + 2 * parameters.transform_bytes;
    }

    km_MULv3::abstract_btp* make_parameters(const km_MULv3::TwiddleTables* tables, void* storage, km_pL L,
                                            km_u64) const override {
        if (storage == nullptr) {
            return nullptr;
        }
        return new (storage) btp_t(tables_or_default(tables), L * km_MULv3::word_bits<T>);
    }
};

}  // namespace km_FFTv2

namespace km_FFTv2 {

// The two FFT rows' objects of a build's tables (32-bit and 64-bit words),
// with the names the tables print.
struct algorithm_pair {
    explicit algorithm_pair(km_u64 limit_bits)
        : c32(limit_bits, "FFT", "Floating-Point FFT", "FFT", "Floating-Point FFT"),
          c64(limit_bits, "FFT", "Floating-Point FFT", "FFT", "Floating-Point FFT") {}

    algorithm<unsigned int> c32;
    algorithm<unsigned long> c64;
};

}  // namespace km_FFTv2
