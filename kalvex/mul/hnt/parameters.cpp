/*
 * Sizes and runs one in-memory product. The shape chosen for a bit length is turned into byte
 * counts, and the same object then transforms the operands, multiplies or squares them block by
 * block and carries the inverse into the product words. The caller supplies the transforms and the
 * scratch S, which is divided into block-product workspaces first and transform scratch behind
 * them. Memory estimates lay out objects of the same class for the table rows, so they use the
 * same size formulas as the products.
 */
#include "kalvex/mul/hnt/parameters.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "kalvex/mul/hnt/block_product.h"
#include "kalvex/mul/hnt/transform.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"

namespace {

constexpr std::int32_t coefficient_overflow = 1;

}  // namespace

namespace km_HNT {

std::int32_t thread_depth_for(km_u64 threads) {
    if (threads < 2) {
        return 0;
    }
    std::int32_t t = 1;
    // Rounds up to a power of two: 5 threads pass 2 and 4 and stop at t = 3, so scratch is sized
    // for 8 workers.
    while ((km_u64{1} << t) < threads) {
        ++t;
    }
    return t;
}

namespace {

// A row's length limit and the memory of the largest layout up to it.
struct RowMemory {
    km_u64 capacity_bits;
    km_u64 largest;
};

// Bits 0 keeps the constructor from selecting a shape, so the row's own can be set; expand() has
// to run before layout(), which reads ring_words.
std::vector<RowMemory> row_memory(km_u64 threads, const TableRow* table, std::size_t rows) {
    std::vector<RowMemory> memory;
    km_u64 largest = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        kmp_HNT_tp parameters(nullptr, 0, threads);
        parameters.shift = table[i].shift;
        parameters.multiplier = table[i].multiplier;
        parameters.expand();
        parameters.layout();
        // Two transforms, since a multiplication holds both operands at once. The running maximum
        // keeps the figure from falling where a longer row needs less than a shorter one.
        largest = std::max(largest, parameters.scratch_bytes + 2 * parameters.transform_bytes);
        memory.push_back({parameters.capacity_bits, largest});
    }
    return memory;
}

km_u64 memory_up_to(const std::vector<RowMemory>& memory, km_u64 bits) {
    // The first row that reaches bits wins, so rows must stand in rising order of capacity.
    for (const RowMemory& row : memory) {
        if (row.capacity_bits >= bits) return row.largest;
    }
    // Bits past this table get its largest figure, which get_memory relies on when just one of its
    // tables reaches the length.
    return memory.empty() ? 0 : memory.back().largest;
}

}  // namespace

km_u64 scan_memory(km_u64 bits, km_u64 threads, const TableRow* table, std::size_t rows) {
    return memory_up_to(row_memory(threads, table, rows), bits);
}

km_u64 get_memory(km_u64 bits, km_u64 threads) {
    kmb_HNT_tp check;
    // Called for its exception alone, the shape is dropped: memory_up_to would answer a length
    // beyond both tables with the last row's figure.
    check.select(bits);
    // Each row's layout costs about as much as a small product, and a size
    // menu asks for dozens of lengths (every memory estimate of a series asks
    // for several), so both tables' rows are laid out once per thread count.
    static std::mutex lock;
    static std::map<km_u64, std::pair<std::vector<RowMemory>, std::vector<RowMemory>>> laid_out;
    const std::lock_guard<std::mutex> hold(lock);
    auto found = laid_out.find(threads);
    if (found == laid_out.end()) {
        // Both lists are complete before emplace runs, so an exception from a layout leaves no
        // partial entry behind.
        found = laid_out
                    .emplace(threads, std::make_pair(row_memory(threads, short_table.data(), short_table_rows),
                                                     row_memory(threads, long_table.data(), long_table_rows)))
                    .first;
    }
    return std::max(memory_up_to(found->second.first, bits), memory_up_to(found->second.second, bits));
}

}  // namespace km_HNT

kmp_HNT_tp::kmp_HNT_tp(const km_MULv3::TwiddleTables* tables, km_u64 bits, km_u64 threads)
    : abstract_btp(tables, bits, 0, 0), threads(threads) {
    if (bits != 0) {
        select(bits);
        layout();
    }
}

void kmp_HNT_tp::layout() {
    const km_u64 n = ring_words;
    thread_depth = km_HNT::thread_depth_for(threads);
    element_bytes = 4 * (n + 1);
    // One rounding covers the element pairs of all threads, while each block-product workspace is
    // rounded before the shift, so that all have the same size. With n = 8 and thread depth 1 the
    // pairs take 4 * (18 << 1) = 144 bytes before rounding.
    thread_scratch_bytes = kmb_round16(4 * ((2 * n + 2) << thread_depth));
    product_scratch_bytes = kmb_round16(km_HNT::block_product_scratch(n)) << thread_depth;
    transform_bytes = kmb_round16(4 * ((n + 1) << shift));
    scratch_bytes = product_scratch_bytes + thread_scratch_bytes;
}

km_u32* kmp_HNT_tp::transform_scratch(void* S) const {
    return reinterpret_cast<km_u32*>(static_cast<unsigned char*>(S) + product_scratch_bytes);
}

void kmp_HNT_tp::forward_c32(void* T, const km_u32* A, km_pL AL, void* S) const {
    km_HNT::forward_operand(A, AL, block_words, static_cast<km_u32*>(T), ring_words, element_words,
                            static_cast<unsigned>(shift), transform_scratch(S), thread_depth);
}

void kmp_HNT_tp::inverse_sqr_c32(void* T, km_u32* C, km_pL start, km_pL end, void* S) const {
    km_HNT::BlockProduct product;
    if (km_HNT::make_inner_fft(product, ring_words, tables) != 0) {
        km_HNT::invalid_parameters();
    }
    auto* elements = static_cast<km_u32*>(T);
    km_HNT::square_blocks(elements, ring_words, element_words, km_u64{1} << shift, S, product, thread_depth);
    const km_u32 flags = km_HNT::inverse_to_product(C, end, start, block_words, elements, ring_words, element_words,
                                                    static_cast<unsigned>(shift), transform_scratch(S), thread_depth);
    // Tested after the inverse has run, so C may already hold words of the failed product when
    // this throws.
    if (flags != 0) {
        throw km_exception(coefficient_overflow, nullptr);
    }
}

void kmp_HNT_tp::inverse_mul_c32(void* T1, void* T2, km_u32* C, km_pL start, km_pL end, void* S) const {
    km_HNT::BlockProduct product;
    if (km_HNT::make_inner_fft(product, ring_words, tables) != 0) {
        km_HNT::invalid_parameters();
    }
    auto* first = static_cast<km_u32*>(T1);
    // The block products replace the transform in T1, which the inverse then works on; T2 is
    // passed as const.
    km_HNT::multiply_blocks(first, static_cast<const km_u32*>(T2), ring_words, element_words, km_u64{1} << shift, S,
                            product, thread_depth);
    const km_u32 flags = km_HNT::inverse_to_product(C, end, start, block_words, first, ring_words, element_words,
                                                    static_cast<unsigned>(shift), transform_scratch(S), thread_depth);
    if (flags != 0) {
        throw km_exception(coefficient_overflow, nullptr);
    }
}

bool kmp_HNT_tp::same_parameters(const km_MULv3::abstract_btp& other) const {
    // The cast is unchecked, so other must be a kmp_HNT_tp. Objects that differ just in threads or
    // tables compare equal.
    const auto& that = static_cast<const kmp_HNT_tp&>(other);
    return shift == that.shift && multiplier == that.multiplier;
}
