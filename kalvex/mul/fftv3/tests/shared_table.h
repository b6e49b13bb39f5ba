// One twiddle table for every FFTv3 test of a program, planned for the
// largest product, built on first use and kept until the program ends; and
// aligned working memory (the transforms read and write aligned vectors).
#pragma once

#include <cstdlib>
#include <cstring>

#include "kalvex/mul/fftv3/fftv3.h"

namespace fftv3_test {

inline const km_MULv3::TwiddleTables& shared_tables() {
    static const km_MULv3::TwiddleTables tables = [] {
        const km_FFTv3::algorithm<unsigned int> fft(0, "FFT");
        const km_u64 max_bits = km_FFTv3::general_table[km_FFTv3::general_rows - 1].length;
        km_MULv3::TwiddleTables t{};
        void* memory = std::aligned_alloc(64, (fft.get_table_size(max_bits) + 63) / 64 * 64);
        fft.build_table(&t, max_bits, memory);
        return t;
    }();
    return tables;
}

// Working memory of at least `bytes`, uninitialised (the operations never
// read memory they have not written), aligned to 16 bytes and deliberately not
// to 32, as the front end's working memory is. One area, grown when needed and
// reused, so that the tests of the largest rows do not spend their time in
// the allocator and the page-fault handler.
inline void* work_area(std::size_t bytes) {
    static unsigned char* area = nullptr;
    static std::size_t size = 0;
    constexpr std::size_t offset = 16;
    if (bytes > size) {
        std::free(area);
        size = (bytes + 63) / 64 * 64;
        area = static_cast<unsigned char*>(std::aligned_alloc(64, size + 64));
    }
    return area + offset;
}

}  // namespace fftv3_test
