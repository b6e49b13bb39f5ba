// The version-1 Vector Transform's kernel-set table: one block, built once
// before a computation, holding the eight kernel sets (4 or 8 primes, odd
// factor 1, 3, 5 or 7 of the transform length), each a kernel context, its
// prime pairs, its reconstruction constants and the pairs' power tables.
//
// Layout: the eight contexts at 184-byte steps from byte 0 (context i belongs
// to prime set i); from byte 2,208, for each set in order, its prime pairs
// (12,624 bytes each), its reconstruction constants (1,200 bytes) and the
// pairs' power tables (e 32 2^max(D, 1) bytes each). Every record is 16-byte
// aligned.
#pragma once

#include <cstdint>

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/mul/vst/v1/context.h"

namespace km_VST {

// A set's constant data (see prime_sets.cpp for what each holds).
struct PrimeSet {
    std::int32_t prime_count;  // d: 4 or 8
    std::int32_t odd_factor;   // e
    std::int32_t max_depth;    // g: the roots have order e 2^g
    std::int64_t primes[8];
    std::int64_t roots[8];
    std::int64_t halving[8];
    std::int64_t matrix[8][8];
    std::int64_t vector[8];
    double scalar;
};

inline constexpr int prime_set_count = 8;
extern const PrimeSet prime_sets[prime_set_count];

inline constexpr std::uint64_t context_slot_bytes = 184;
inline constexpr std::uint64_t table_sets_offset = 2208;
inline constexpr std::uint64_t prime_pair_bytes = 12624;
inline constexpr std::uint64_t crt_slot_bytes = 1200;
// The table's only size: the depths of code 76 reach every row of the
// parameter table.
inline constexpr std::int32_t table_size_code = 76;

struct table_t {};

class table_d final : public km_MULv3::abstract_table_d<table_t> {
public:
    // Planned for the largest product of the parameter table.
    table_d();

    // Whatever the length, the size code is 76.
    void plan(km_u64 max_bits) override;
    // Builds the eight sets into memory (16-byte aligned) and returns the
    // address past the table; with no memory builds nothing and returns the
    // table bytes as an address.
    void* build(void* memory) override;

    void size_levels(std::int32_t code);
    std::uint64_t total_bytes();

    std::uint64_t max_bits = 0;
    std::uint64_t table_bytes = 0;
    std::int32_t size_code = 0;
    std::int32_t depths[prime_set_count] = {};
};

// The kernels a set of odd factor e installs.
struct KernelTriple {
    KernelOne forward;
    KernelOne square;
    KernelThree multiply;
};
KernelTriple leaf_kernels(std::int32_t odd_factor);

// Builds one set at cursor (the context elsewhere); returns the address after
// its power tables. An odd prime count stops with "VST Multiplication: Error 4".
unsigned char* build_kernel_set(Context* context, unsigned char* cursor, const PrimeSet& set,
                                std::int32_t leaf_exponent, KernelTriple kernels, std::int32_t depth);
unsigned char* build_kernel_sets(unsigned char* memory, unsigned char* cursor, const table_d& table);

// The context of a set in a built table; null for a prime count other than
// 4 or 8 or an odd factor other than 1, 3, 5, 7.
const Context* kernel_context(const void* table, std::int32_t prime_count, std::int32_t odd_factor);
// The depth the parameter objects assume for the set, never below 0.
std::int32_t table_depth(std::int32_t code, std::int32_t prime_count, std::int32_t odd_factor);

// The reconstruction constants of a set into their record.
void init_crt_constants(CrtConstants& crt, const PrimeSet& set);

}  // namespace km_VST
