// Planning and building the version-1 kernel-set table, the kernel contexts
// and the reconstruction constants.
#include "kalvex/mul/vst/v1/table.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "kalvex/runtime/base/exceptions.h"

namespace km_VST {

namespace {

// The largest product of the parameter table, in bits.
constexpr std::uint64_t largest_product_bits = 633318697598976ull;
// Size codes below this give the depths of this one.
constexpr std::int32_t smallest_size_code = 47;
// Indexed like prime_sets. With odd factors 1, 3, 5 and 7 the block lengths are 64, 96, 80 and
// 112, which check_pairs accepts.
constexpr std::int32_t leaf_exponents[prime_set_count] = {6, 5, 4, 4, 6, 5, 4, 4};

// For set 1 and code 47 the rule gives ((47 + 2) >> 2) - 4 = 8. table_depth repeats the same
// shifts and subtractions, so a change here must be made there too.
struct DepthRule {
    std::int32_t add;
    std::int32_t subtract;
    std::int32_t cap;
};
// Depth of set i for code c: ((c + add) >> 2) - subtract, at most cap.
constexpr DepthRule depth_rules[prime_set_count] = {{0, 2, 43}, {2, 4, 41}, {3, 5, 39}, {1, 5, 39},
                                                    {0, 3, 40}, {2, 5, 39}, {3, 6, 38}, {1, 6, 37}};

[[noreturn]] void algorithm_error(const char* message) {
    throw km_exception(1, message);
}

// v = hi 2^24 + lo with hi = floor(v 2^-24 + 0.5), |lo| <= 2^23.
void split24(double v, double& hi, double& lo) {
    // Rounding to nearest lets lo be negative: v = 3 * 2^23 gives hi = 2 and lo = -2^23. Scaling
    // by a power of two loses no bits, so integers below 2^53 split exactly.
    hi = std::floor(v * 0x1p-24 + 0.5);
    lo = (v * 0x1p-24 - hi) * 0x1p24;
}

}  // namespace

table_d::table_d() : max_bits(largest_product_bits) {
    size_levels(table_size_code);
}

// Records the length only; the depths, and so the table size, follow table_size_code and not bits.
void table_d::plan(km_u64 bits) {
    max_bits = bits;
    size_levels(table_size_code);
}

void table_d::size_levels(std::int32_t code) {
    size_code = code;
    // size_code keeps the code as given, while the depths use the raised one: code 40 is stored as
    // 40 but planned as 47.
    const std::int32_t c = std::max(code, smallest_size_code);
    for (int i = 0; i < prime_set_count; ++i) {
        const DepthRule& rule = depth_rules[i];
        depths[i] = std::min(((c + rule.add) >> 2) - rule.subtract, rule.cap);
    }
    // Called for its side effect: it stores table_bytes, which build() relies on, and it needs the
    // depths set above.
    total_bytes();
}

// Adds up the layout that build_kernel_set writes: the context slots, then for each set its prime
// pairs, one reconstruction slot and one power table per pair. Both must change together, or the
// cursor ends somewhere other than table_bytes.
std::uint64_t table_d::total_bytes() {
    std::uint64_t bytes = table_sets_offset + prime_set_count * crt_slot_bytes;
    for (int i = 0; i < prime_set_count; ++i) {
        const std::uint64_t pairs = static_cast<std::uint64_t>(prime_sets[i].prime_count) / 2;
        bytes += pairs * (prime_pair_bytes + power_table_bytes(prime_sets[i].odd_factor, depths[i]));
    }
    table_bytes = bytes;
    return bytes;
}

void* table_d::build(void* memory) {
    // A null block is a size query: the byte count comes back in the pointer and nothing is
    // written. Otherwise the result is the end of the block, not its start.
    if (memory == nullptr) return reinterpret_cast<void*>(table_bytes);
    auto* block = static_cast<unsigned char*>(memory);
    build_kernel_sets(block, block + table_sets_offset, *this);
    return block + table_bytes;
}

unsigned char* build_kernel_sets(unsigned char* memory, unsigned char* cursor, const table_d& table) {
    for (int i = 0; i < prime_set_count; ++i) {
        // Contexts sit at fixed steps from the start of the block, which is how kernel_context
        // finds them, while the cursor moves through the variable-sized data behind them.
        auto* context = reinterpret_cast<Context*>(memory + i * context_slot_bytes);
        cursor = build_kernel_set(context, cursor, prime_sets[i], leaf_exponents[i],
                                  leaf_kernels(prime_sets[i].odd_factor), table.depths[i]);
    }
    return cursor;
}

unsigned char* build_kernel_set(Context* context, unsigned char* cursor, const PrimeSet& set,
                                std::int32_t leaf_exponent, KernelTriple kernels, std::int32_t depth) {
    // Primes are handled two to a vector, so an odd count cannot be paired.
    if (set.prime_count % 2 != 0) kmb_ERR_fatal("VST Multiplication: Error 4");
    const std::uint64_t n = static_cast<std::uint64_t>(set.prime_count) / 2;
    const std::uint64_t area = power_table_bytes(set.odd_factor, depth);
    auto* crt = reinterpret_cast<CrtConstants*>(cursor + n * prime_pair_bytes);
    unsigned char* tables = cursor + n * prime_pair_bytes + crt_slot_bytes;
    // Four entries limit a set to eight primes.
    const KernelData* pairs[4] = {};
    // Pair j takes primes 2j and 2j + 1, so the last pair of an eight-prime set holds primes 6 and
    // 7. Each pair gets its own power table of area bytes.
    for (std::uint64_t j = 0; j < n; ++j) {
        auto* pair = new (cursor + j * prime_pair_bytes) PrimePair;
        const vec2 primes = {static_cast<double>(set.primes[2 * j]), static_cast<double>(set.primes[2 * j + 1])};
        const vec2 roots = {static_cast<double>(set.roots[2 * j]), static_cast<double>(set.roots[2 * j + 1])};
        const vec2 halving = {static_cast<double>(set.halving[2 * j]), static_cast<double>(set.halving[2 * j + 1])};
        pair->init(set.odd_factor, set.max_depth, primes, roots, halving);
        pair->build_power_tables(tables + j * area, depth);
        pairs[j] = pair;
    }
    init_crt_constants(*crt, set);
    context->reconstruction = crt;
    // Has to follow the loop, because it reads the odd factor and highest row of the finished
    // pairs. The context keeps pointers into this block, so the block must not be moved
    // afterwards.
    context->init(leaf_exponent, pairs, n);
    context->kernel1 = kernels.forward;
    context->kernel2 = kernels.square;
    context->kernel3 = kernels.multiply;
    return tables + n * area;
}

void init_crt_constants(CrtConstants& crt, const PrimeSet& set) {
    // Clears the entries that a set with fewer primes leaves unfilled.
    crt = CrtConstants{};
    crt.down24 = vec2{0x1p-24, 0x1p-24};
    crt.up24 = vec2{0x1p24, 0x1p24};
    crt.scalar = set.scalar;
    crt.prime_count = static_cast<std::uint64_t>(set.prime_count);
    const int d = set.prime_count;
    for (int i = 0; i < d; ++i) split24(static_cast<double>(set.vector[i]), crt.vector_hi[i], crt.vector_lo[i]);
    // The matrix is packed with a row step of d, not of the largest count: entry j = 2, i = 1
    // lands at 9 for four primes and at 17 for eight.
    for (int j = 0; j < d; ++j)
        for (int i = 0; i < d; ++i)
            split24(static_cast<double>(set.matrix[j][i]), crt.matrix_hi[j * d + i], crt.matrix_lo[j * d + i]);
}

void Context::init(std::int32_t leaf_exponent, const KernelData* const* pairs, std::uint64_t pair_count) {
    slot_count = pair_count;
    kernel_depth = leaf_exponent;
    reserved = 0;
    odd_factor = pairs[0]->odd_factor;
    // With odd factor 3, exponent 5 and two pairs, a block is 96 long, an element 192, and
    // element_bytes 3,072.
    block_stride = static_cast<std::uint64_t>(odd_factor) << leaf_exponent;
    element_size = pair_count * block_stride;
    element_bytes = 16 * element_size;
    std::int32_t smallest_depth = pairs[0]->highest_row;
    for (std::uint64_t i = 0; i < 4; ++i) kernel_data[i] = i < pair_count ? pairs[i] : nullptr;
    for (std::uint64_t i = 1; i < pair_count; ++i) smallest_depth = std::min(smallest_depth, pairs[i]->highest_row);
    // The pair with the fewest rows limits the whole set. Passing this test leaves a depth_limit
    // of at least 2: exponent 6 needs a highest row of 8 or more.
    if (leaf_exponent + 1 >= smallest_depth) algorithm_error("VST Algorithm: wpb_t");
    depth_limit = smallest_depth - leaf_exponent;
    gap_shift = 2;
    gap = 1;
    element_stride = element_size;
    // Runs last because it checks the fields just filled in.
    check_pairs();
}

void Context::check_pairs() const {
    constexpr std::uint64_t block_lengths[] = {32, 48, 64, 80, 96, 112};
    bool ok = kernel_depth <= 6 && (odd_factor == 1 || odd_factor == 3 || odd_factor == 5 || odd_factor == 7) &&
              std::find(std::begin(block_lengths), std::end(block_lengths), block_stride) != std::end(block_lengths);
    // One block length serves the whole context, so pairs with different odd factors cannot be
    // mixed.
    for (std::uint64_t i = 0; ok && i < slot_count; ++i) ok = kernel_data[i]->odd_factor == odd_factor;
    if (!ok) algorithm_error("VST Algorithm: pb");
}

const Context* kernel_context(const void* table, std::int32_t prime_count, std::int32_t odd_factor) {
    if (table == nullptr) return nullptr;
    // Rejecting other factors first keeps the index within its group of four: factor 5 gives 2
    // with four primes and 6 with eight. Unsupported shapes return null, which callers must
    // expect.
    if (odd_factor != 1 && odd_factor != 3 && odd_factor != 5 && odd_factor != 7) return nullptr;
    std::int32_t index;
    if (prime_count == 4) {
        index = (odd_factor - 1) / 2;
    } else if (prime_count == 8) {
        index = 4 + (odd_factor - 1) / 2;
    } else {
        return nullptr;
    }
    return reinterpret_cast<const Context*>(static_cast<const unsigned char*>(table) + index * context_slot_bytes);
}

// Gives the depth for one shape without needing a table_d. For code 47, four primes and factor 1
// it is 11 - 2 = 9, as in depth_rules; codes below 47 are not raised here, and negative results
// become 0.
std::int32_t table_depth(std::int32_t code, std::int32_t prime_count, std::int32_t odd_factor) {
    std::int32_t t;
    switch (odd_factor) {
        case 1: t = code >> 2; break;
        case 3: t = ((code + 2) >> 2) - 2; break;
        case 5: t = ((code + 3) >> 2) - 3; break;
        case 7: t = ((code + 1) >> 2) - 3; break;
        default: t = 0; break;
    }
    if (prime_count == 4) t -= 2;
    else if (prime_count == 8) t -= 3;
    return std::max(t, 0);
}

}  // namespace km_VST
