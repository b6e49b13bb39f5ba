// The second fold of a negacyclic product's top carry.
#include "kalvex/mul/fft/sse3/transforms.h"

namespace km_FFTv2 {
namespace {

// A borrow is followed no further than this many digits. The caller only
// gets here after a first fold left a carry, and then the digits hold less
// than that carry (at most 64 bits, so ten digits of 7 bits or more): a
// borrow still alive this far up can only mean that all digits were zero,
// the residue -1 = B^n, which has no other form in n digits.
constexpr std::ptrdiff_t borrow_reach = 32;

}  // namespace

std::uint32_t wrap_carry(std::int32_t* first, std::int32_t* end, std::int64_t carry, std::int32_t bits,
                         std::uint32_t mask) {
    const int shift = bits & 63;
    std::int64_t c = -carry;
    // Arithmetic shift: a negative sum carries a borrow (floor division).
    const auto step = [&](std::int32_t* digit) {
        const std::int64_t v = c + static_cast<std::int64_t>(*digit);
        *digit = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) & mask);
        c = v >> shift;
    };

    if (c > 0) {
        std::int32_t* digit = first;
        do {
            step(digit++);
        } while (c != 0 && digit < end);
        return c != 0 ? 1 : 0;
    }

    std::int32_t* const stop = end - first > borrow_reach ? first + borrow_reach : end;
    for (std::int32_t* digit = first; digit < stop && c != 0; ++digit) {
        step(digit);
    }
    if (c == 0) {
        return 0;
    }
    for (std::int32_t* digit = first; digit < stop; ++digit) {
        *digit = 0;
    }
    return 1;
}

}  // namespace km_FFTv2
