// Zeroed 64-byte aligned memory for the transforms, which read and write
// aligned vectors.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>

namespace xop_test {

class aligned_buffer {
public:
    explicit aligned_buffer(std::size_t bytes)
        : data_(std::aligned_alloc(64, (bytes + 64) / 64 * 64), &std::free) {
        std::memset(data_.get(), 0, (bytes + 64) / 64 * 64);
    }
    template <typename T = void>
    T* get() const {
        return static_cast<T*>(data_.get());
    }

private:
    std::unique_ptr<void, decltype(&std::free)> data_;
};

}  // namespace xop_test
