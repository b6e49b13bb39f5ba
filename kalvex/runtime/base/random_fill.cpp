#include "kalvex/runtime/base/random_fill.h"

namespace {

// The cubic's three constants: odd, of about 2^41, chosen once; changing them
// changes every operand the stress tester has ever used.
constexpr std::uint64_t offset_a = 2'760'733'047'673ull;
constexpr std::uint64_t multiplier_b = 2'760'727'302'517ull;
constexpr std::uint64_t addend_c = 2'760'730'175'003ull;

}  // namespace

std::uint64_t kmb_RND_word64(std::uint64_t k) {
    const std::uint64_t x = k + offset_a;
    return x * x * multiplier_b * x + addend_c;
}

void kmb_RND_fill64(std::uint64_t* array, std::uint64_t count, std::uint64_t first) {
    for (std::uint64_t i = 0; i < count; i++) {
        array[i] = kmb_RND_word64(first + i);
    }
}
