/*
 * Adds a short word array into a long number stored in a file, touching only as much of the number
 * as the carry reaches. The 32-bit and 64-bit entry points share one template, which picks the
 * matching add_words overload by word type. The low k words are read, added and written back
 * first; only a surviving carry leads to further reads.
 */
#include "kalvex/mul/common/carry_ripple.h"

#include <algorithm>
#include <cstring>

#include "kalvex/bignum/carry.h"
#include "kalvex/swap/swap_file.h"

void km_SFP_file_runs::read(km_u64 position, km_u64 bytes, void* buffer) {
    file->read(position, bytes, bytes, 1, buffer);
}

void km_SFP_file_runs::write(km_u64 position, km_u64 bytes, const void* buffer) {
    file->write(position, bytes, bytes, 1, buffer);
}

void km_SFP_memory_runs::read(km_u64 position, km_u64 bytes, void* buffer) {
    read_sizes.push_back(bytes);
    std::memcpy(buffer, data.data() + position, bytes);
}

void km_SFP_memory_runs::write(km_u64 position, km_u64 bytes, const void* buffer) {
    std::memcpy(data.data() + position, buffer, bytes);
}

namespace {

// The first chunk of the ripple doubles from this many words.
constexpr km_u64 first_chunk_half = 32;

km_u32 add_words(km_u32* a, const km_u32* b, km_u64 k, km_u32 carry_in) {
    return kmi_ADD_c32_add_ci(a, b, k, carry_in);
}

km_u32 add_words(km_u64* a, const km_u64* b, km_u64 k, km_u32 carry_in) {
    km_u64 carry = carry_in;
    for (km_u64 i = 0; i < k; ++i) {
        const km_u64 sum = a[i] + carry;
        const km_u64 out = sum + b[i];
        // At most one of the two comparisons holds: if adding the carry wraps, sum is 0 and adding
        // b[i] cannot wrap again. With a[i] all ones, carry 1 and b[i] = 5, out is 5 and the carry
        // stays 1.
        carry = (sum < carry) | (out < sum);
        a[i] = out;
    }
    return static_cast<km_u32>(carry);
}

// Needs k <= n, and a scratch of at least max(k, cap, 1) words, since the k added words are read
// in one piece whatever cap says.
template <typename Word>
km_u32 add_carry(km_SFP_runs& file, km_u64 position, km_u64 n, const Word* x, km_u64 k, Word* scratch, km_u64 cap,
                 km_u32 carry_in) {
    constexpr km_u64 word_bytes = sizeof(Word);
    km_u32 carry = carry_in;
    if (k > 0) {
        file.read(position, k * word_bytes, scratch);
        carry = add_words(scratch, x, k, carry_in);
        file.write(position, k * word_bytes, scratch);
    }
    if (carry == 0 || n == k) {
        return carry;
    }
    n -= k;
    position += k * word_bytes;
    // A scratch of no words would never move the ripple on.
    const km_u64 chunk_cap = std::max<km_u64>(cap, 1);
    km_u64 size = first_chunk_half;
    while (true) {
        // With n = 1000, k = 4 and cap = 300, a carry that runs to the end takes chunks of 64,
        // 128, 256, 300 and 248 words, together the 996 left.
        size = std::min({2 * size, chunk_cap, n});
        file.read(position, size * word_bytes, scratch);
        for (km_u64 i = 0; carry != 0 && i < size; ++i) {
            // A word passes the carry on only when it wraps from all ones to 0; the first other
            // word absorbs it and ends the loop.
            carry = ++scratch[i] == 0 ? 1 : 0;
        }
        file.write(position, size * word_bytes, scratch);
        if (carry == 0 || n == size) {
            return carry;
        }
        n -= size;
        position += size * word_bytes;
    }
}

}  // namespace

km_u32 km_SFP_add_carry_c32(km_SFP_runs& file, km_u64 position, km_u64 n, const km_u32* x, km_u64 k,
                            km_u32* scratch, km_u64 cap, km_u32 carry_in) {
    return add_carry(file, position, n, x, k, scratch, cap, carry_in);
}

km_u32 km_SFP_add_carry_c64(km_SFP_runs& file, km_u64 position, km_u64 n, const km_u64* x, km_u64 k,
                            km_u64* scratch, km_u64 cap, km_u32 carry_in) {
    return add_carry(file, position, n, x, k, scratch, cap, carry_in);
}
