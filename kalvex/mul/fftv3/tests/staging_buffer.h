// A 32-byte aligned staging area of `count` integers with guard integers on
// both sides, so a test sees any write outside it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace fftv3_test {

class StagingBuffer {
public:
    static constexpr std::uint32_t guard_value = 0xA5C3E1F7u;
    static constexpr std::size_t guard_integers = 8;  // 32 bytes keep the alignment

    explicit StagingBuffer(std::uint64_t count, std::uint32_t fill = 0x5A5A5A5Au)
        : count_(count),
          memory_(static_cast<std::uint32_t*>(std::aligned_alloc(32, 4 * (count + 2 * guard_integers))), &std::free) {
        for (std::size_t i = 0; i < count + 2 * guard_integers; ++i) {
            memory_[i] = guard_value;
        }
        for (std::uint64_t i = 0; i < count; ++i) {
            data()[i] = fill;
        }
    }
    std::uint32_t* data() { return memory_.get() + guard_integers; }
    bool guards_intact() const {
        for (std::size_t i = 0; i < guard_integers; ++i) {
            if (memory_[i] != guard_value || memory_[guard_integers + count_ + i] != guard_value) {
                return false;
            }
        }
        return true;
    }

private:
    std::uint64_t count_;
    std::unique_ptr<std::uint32_t[], decltype(&std::free)> memory_;
};

}  // namespace fftv3_test
