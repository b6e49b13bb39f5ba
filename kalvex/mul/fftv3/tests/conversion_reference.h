// Test oracle for the operand converters: the staging form and the packed
// words computed one bit at a time, straight from the definitions (field j is
// bits j*b to j*b + b - 1; unit u holds low-stream fields 2u, 2u + 1, then
// high-stream fields 2u, 2u + 1), plus buffers fenced by inaccessible pages.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

namespace fftv3_test {

inline int bit_of(const std::vector<std::uint32_t>& words, std::uint64_t k) {
    return k / 32 < words.size() ? static_cast<int>((words[k / 32] >> (k % 32)) & 1u) : 0;
}

// Position in the staging integers of field i of a transform of `count` fields.
inline std::size_t staging_position(std::uint64_t i, std::uint64_t count) {
    const std::uint64_t half = count / 2;
    const bool high = i >= half;
    const std::uint64_t slot = high ? i - half : i;
    return static_cast<std::size_t>(slot / 2 * 4 + (high ? 2 : 0) + slot % 2);
}

inline std::vector<std::uint32_t> reference_staging(int b, std::uint64_t count, const std::vector<std::uint32_t>& words) {
    std::vector<std::uint32_t> staging(count, 0);
    for (std::uint64_t j = 0; j < count; ++j) {
        std::uint32_t field = 0;
        for (int t = 0; t < b; ++t) {
            field |= static_cast<std::uint32_t>(bit_of(words, j * b + t)) << t;
        }
        staging[staging_position(j, count)] = field;
    }
    return staging;
}

// The first len words of the number whose fields the staging form holds, each
// field cut to its low b bits.
inline std::vector<std::uint32_t> reference_words(int b, std::uint64_t count, const std::vector<std::uint32_t>& staging,
                                                  std::uint64_t len) {
    std::vector<std::uint32_t> words(len, 0);
    for (std::uint64_t j = 0; j < count; ++j) {
        const std::uint32_t field = staging[staging_position(j, count)];
        for (int t = 0; t < b; ++t) {
            const std::uint64_t k = j * b + t;
            if (k / 32 < len) {
                words[k / 32] |= ((field >> t) & 1u) << (k % 32);
            }
        }
    }
    return words;
}

// Fields per group and the multiple every count must be of (M = 2F).
inline int group_fields(int b) { return b == 16 ? 4 : 64 / std::gcd(b, 64); }
inline int count_multiple(int b) { return 2 * group_fields(b); }

inline std::vector<std::uint32_t> random_words(std::size_t n, std::mt19937_64& rng) {
    std::vector<std::uint32_t> words(n);
    for (auto& w : words) {
        w = static_cast<std::uint32_t>(rng());
    }
    return words;
}

// `bytes` usable bytes that end exactly where an inaccessible page begins, so
// that a read or write one byte past the end stops the test program. The start
// is only as aligned as the length makes it (word buffers: 4 bytes).
class FencedBuffer {
public:
    explicit FencedBuffer(std::size_t bytes) {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t usable_pages = (bytes + page - 1) / page;
        length_ = (usable_pages + 1) * page;
        base_ = static_cast<unsigned char*>(
            mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (base_ == MAP_FAILED) {
            std::abort();
        }
        unsigned char* fence = base_ + usable_pages * page;
        if (mprotect(fence, page, PROT_NONE) != 0) {
            std::abort();
        }
        data_ = fence - bytes;
    }
    ~FencedBuffer() { munmap(base_, length_); }
    FencedBuffer(const FencedBuffer&) = delete;
    FencedBuffer& operator=(const FencedBuffer&) = delete;
    unsigned char* data() { return data_; }

private:
    unsigned char* base_ = nullptr;
    unsigned char* data_ = nullptr;
    std::size_t length_ = 0;
};

}  // namespace fftv3_test
