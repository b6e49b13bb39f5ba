#include <algorithm>
#include <cmath>
#include <cstring>

#include "kalvex/bignum/words.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/mul/fftv3/fftv3.h"

namespace km_FFTv3 {

namespace {

// An empty plan: every depth and maximum shift at least this, even for a
// family without rows.
constexpr int32_t least_depth = 4;
// Boundary rows exist from level 6 (shift 5, the least the first pass takes).
constexpr int32_t first_boundary_level = 6;
constexpr int32_t families[4] = {1, 3, 5, 7};
// No general row long enough.
constexpr int32_t no_row_code = -4;

// The `bits` low bits of t in reverse order.
km_u64 reverse_low_bits(km_u64 t, int32_t bits) {
    km_u64 reversed = 0;
    for (int32_t i = 0; i < bits; ++i) reversed |= ((t >> i) & 1) << (bits - 1 - i);
    return reversed;
}

int family_index(int32_t family) {
    switch (family) {
        case 1: return 0;
        case 3: return 1;
        case 5: return 2;
        case 7: return 3;
        default: return -1;
    }
}

// e^{2 pi i num / den}. The angle and both halves are rounded from long
// double, so each double is the exactly rounded value: the entries feed every
// product, and their error bounds the rounding error of the largest
// transforms.
void root_of_unity(double* out, km_u64 num, km_u64 den) {
    constexpr long double two_pi = 6.283185307179586476925286766559005768L;
    const long double angle = two_pi * static_cast<long double>(num) / static_cast<long double>(den);
    long double sine = 0;
    long double cosine = 0;
    sincosl(angle, &sine, &cosine);
    out[0] = static_cast<double>(cosine);
    out[1] = static_cast<double>(sine);
}

// Positions per group of a boundary row: one vector's lanes.
constexpr km_u64 group_positions = static_cast<km_u64>(lanes);
// Butterfly outputs in the order they lie in the lanes of a vector point.
constexpr km_u64 output_order[4] = {0, 2, 1, 3};

}  // namespace

km_u64 root_table_bytes(int32_t depth) {
    if (depth < 4) invalid_parameters();
    return 16 * (km_u64{1} << (depth - 1));
}

km_u64 family_table_bytes(int32_t family, int32_t depth) {
    if (depth < 3) invalid_parameters();
    return 16 * (static_cast<km_u64>(family) << depth);
}

km_u64 boundary_table_bytes(int32_t family, int32_t max_shift) {
    return 16 * (static_cast<km_u64>(family) << max_shift);
}

void build_root_table(double* destination, int32_t depth) {
    if (depth < 3) invalid_parameters();
    static constexpr double first[8] = {1.0, 0.0, 0.7071067811865476, 0.7071067811865476,
                                        0.9238795325112867, 0.3826834323650898, 0.3826834323650898,
                                        0.9238795325112867};
    std::memcpy(destination, first, sizeof first);
    const km_u64 entries = km_u64{1} << (depth - 1);
    for (km_u64 t = 4; t < entries; ++t) {
        // The depth - 1 low bits of t reversed: the angle is 2 pi rev / 2^(depth + 1).
        const km_u64 reversed = reverse_low_bits(t, depth - 1);
        root_of_unity(destination + 2 * t, reversed, km_u64{1} << (depth + 1));
    }
}

void build_family_table(double* destination, int32_t family, int32_t depth) {
    if (depth < 3) invalid_parameters();
    const auto f = static_cast<km_u64>(family);
    std::fill(destination, destination + 2 * f, 0.0);
    for (int32_t row = 2; row <= depth + 1; ++row) {
        const km_u64 first = f << (row - 2);
        for (km_u64 j = 0; j < first; ++j) root_of_unity(destination + 2 * (first + j), j, f << row);
    }
}

void boundary_t::build_row(const boundary_t& record, double* destination, int32_t level) {
    if (level < 4) invalid_parameters();
    const auto f = static_cast<km_u64>(record.family);
    const km_u64 positions = f << (level - 4);
    const km_u64 circle = f << level;
    for (km_u64 p = 0; p < positions; ++p) {
        double* group = destination + (p / group_positions) * 8 * group_positions;
        const km_u64 lane = p % group_positions;
        for (km_u64 slot = 0; slot < 4; ++slot) {
            double entry[2];
            root_of_unity(entry, p * (4 * output_order[slot] + 1), circle);
            group[slot * 2 * group_positions + lane] = entry[0];
            group[slot * 2 * group_positions + group_positions + lane] = entry[1];
        }
    }
}

void boundary_t::build(boundary_t& record, double* data, int32_t family, int32_t max_shift) {
    record.data = data;
    record.family = family;
    record.max_shift = max_shift;
    std::fill(std::begin(record.rows), std::end(record.rows), nullptr);
    std::fill(std::begin(record.scales), std::end(record.scales), 0.0);
    const auto f = static_cast<double>(family);
    for (int32_t j = 1; j < first_boundary_level; ++j) record.scales[j] = 1.0 / std::ldexp(f, j - 1);
    for (int32_t j = first_boundary_level; j <= max_shift + 1; ++j) {
        // Row of level j at f 2^(j+2) bytes: each row as long as all before it.
        double* row = data + (static_cast<km_u64>(family) << (j + 2)) / sizeof(double);
        build_row(record, row, j);
        record.rows[j] = row;
        record.scales[j] = 1.0 / std::ldexp(f, j - 1);
    }
}

void boundary_t::construct(boundary_t& record, double* data, int32_t family, int32_t max_shift) {
    record.owner = table_block{};
    build(record, data, family, max_shift);
}

void table_d::reset() {
    max_length = 0;
    table_bytes = 0;
    bytes = 0;
    std::fill(std::begin(max_shift), std::end(max_shift), least_depth);
    std::fill(std::begin(depth), std::end(depth), least_depth);
    std::fill(std::begin(part_bytes), std::end(part_bytes), 0);
}

void table_d::plan(km_u64 max_length_bits) {
    reset();
    max_length = max_length_bits;
    for (const length_row& row : general_table) {
        add_row_and_size(row.family, row.shift);
        if (row.length >= max_length_bits) return;
    }
    throw km_exception(no_row_code, nullptr);
}

void table_d::add_row(int32_t family, int32_t shift) {
    depth[0] = std::max(depth[0], shift - 4);
    const int index = family_index(family);
    if (index < 0) return;
    max_shift[index] = std::max(max_shift[index], shift);
    if (index > 0) depth[index] = std::max(depth[index], shift - 4);
}

void table_d::compute_sizes() {
    if (depth[0] < 4 || depth[1] < 3 || depth[2] < 3 || depth[3] < 3) invalid_parameters();
    part_bytes[0] = static_cast<int64_t>(root_table_bytes(depth[0]));
    part_bytes[1] = static_cast<int64_t>(family_table_bytes(1, depth[0]));
    for (int i = 1; i < 4; ++i) part_bytes[1 + i] = static_cast<int64_t>(family_table_bytes(families[i], depth[i]));
    for (int i = 0; i < 4; ++i) part_bytes[5 + i] = static_cast<int64_t>(boundary_table_bytes(families[i], max_shift[i]));
    table_bytes = static_cast<int64_t>(header_bytes);
    for (const int64_t part : part_bytes) table_bytes += part;
    bytes = static_cast<km_u64>(table_bytes);
}

void table_d::add_row_and_size(int32_t family, int32_t shift) {
    add_row(family, shift);
    compute_sizes();
}

bool table_d::covers(int32_t family, int32_t shift) const {
    const int index = family_index(family);
    if (index < 0 || shift - 4 > depth[0] || shift > max_shift[index]) return false;
    return index == 0 || shift - 4 <= depth[index];
}

void* table_d::build(void* memory) {
    if (memory != nullptr) {
        table_t::construct(memory, static_cast<unsigned char*>(memory) + header_bytes, *this);
    }
    return static_cast<unsigned char*>(memory) + table_bytes;
}

table_t* table_t::construct(void* header_memory, void* parts, const table_d& plan) {
    auto* header = static_cast<table_t*>(header_memory);
    header->owner = table_block{};
    for (boundary_t& record : header->boundaries) record.owner = table_block{};
    build(header, parts, plan);
    return header;
}

void table_t::build(table_t* header, void* parts, const table_d& plan) {
    auto* next = static_cast<unsigned char*>(parts);
    auto take = [&next, &plan](int part) {
        auto* start = reinterpret_cast<double*>(next);
        next += plan.part_bytes[part];
        return start;
    };
    double* root = take(0);
    build_root_table(root, plan.depth[0]);
    header->root = root;
    double* family_tables[4];
    for (int i = 0; i < 4; ++i) {
        family_tables[i] = take(1 + i);
        build_family_table(family_tables[i], families[i], plan.depth[i]);
    }
    header->pow2 = family_tables[0];
    header->radix3 = family_tables[1];
    header->radix5 = family_tables[2];
    header->radix7 = family_tables[3];
    for (int i = 0; i < 4; ++i) boundary_t::build(header->boundaries[i], take(5 + i), families[i], plan.max_shift[i]);
}

bool table_t::covers(const ctp_t& shape) const {
    if (family_index(shape.family) < 0) return false;
    // Every part was planned with the boundary rows: a family's largest shift
    // also fixes the depth of the root, power-of-two and family tables.
    return shape.shift <= boundary(shape.family).max_shift;
}

}  // namespace km_FFTv3
