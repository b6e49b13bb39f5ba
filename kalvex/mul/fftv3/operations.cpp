/*
 * Squares and multiplies long operands of 32-bit words through a double-precision FFT. Words are
 * cut into b-bit fields in an integer staging buffer, a forward step turns them into transform
 * values, and an inverse step with the pointwise product leaves the result's fields in staging,
 * ready to be joined into words. Separate forward and inverse calls let a caller keep a transform
 * and combine it later; the fused calls run the whole path in one scratch block and write the
 * result over X. Every path obtains its table through checked_table before touching the buffers,
 * so a built table must be in place first.
 */
#include <cstring>
#include <new>

#include "kalvex/mul/fftv3/fftv3.h"

namespace km_FFTv3 {

namespace {

constexpr int32_t first_level_shift = 3;  // the first pass leaves f * 2^(k - 3) points per sub-transform

// For other family values forward_step runs just the first pass and inverse_step just the last,
// with no sub-transform between them.
bool has_transform(int32_t family) { return family == 1 || family == 3 || family == 5; }

void forward_step(const table_t& table, const ctp_t& shape, double* T, const int32_t* S) {
    const boundary_t& pass = table.boundary(shape.family);
    if constexpr (split_halves) {
        switch (shape.family) {
            case 1: table.forward_split_r1(pass, T, S, shape.shift); return;
            case 3: table.forward_split_r3(pass, T, S, shape.shift); return;
            case 5: table.forward_split_r5(pass, T, S, shape.shift); return;
            default: first_forward_pass(pass, T, S, shape.family, shape.shift); return;
        }
    } else {
        switch (shape.family) {
            case 1: forward_family1(table, T, S, shape.shift); return;
            case 3: forward_family3(table, T, S, shape.shift); return;
            case 5: forward_family5(table, T, S, shape.shift); return;
            default: first_forward_pass(pass, T, S, shape.family, shape.shift); return;
        }
    }
}

// Pointwise square (U null) or product by U, inverse, last pass into S.
km_u32 inverse_step(const table_t& table, const ctp_t& shape, double* T, const double* U, int32_t* S) {
    const boundary_t& pass = table.boundary(shape.family);
    if constexpr (split_halves) {
        const int32_t k = shape.shift;
        const int32_t b = shape.bits;
        switch (shape.family) {
            case 1: return U ? table.inverse_mul_r1(pass, T, U, S, k, b) : table.inverse_sqr_r1(pass, T, S, k, b);
            case 3: return U ? table.inverse_mul_r3(pass, T, U, S, k, b) : table.inverse_sqr_r3(pass, T, S, k, b);
            case 5: return U ? table.inverse_mul_r5(pass, T, U, S, k, b) : table.inverse_sqr_r5(pass, T, S, k, b);
            default: return last_inverse_pass(pass, T, S, shape.family, k, b);
        }
    } else {
        const int32_t level = shape.shift - first_level_shift;
        if (has_transform(shape.family)) {
            if (U == nullptr) {
                inverse_sqr_transform(table, shape.family, T, level);
            } else {
                inverse_mul_transform(table, shape.family, T, U, level);
            }
        }
        // The value returned by the last pass travels up as the top that the fused calls hand to
        // their caller; the calls with a word range drop it.
        return last_inverse_pass(pass, T, S, shape.family, shape.shift, shape.bits);
    }
}

// Words [start, end) of the result in S: straight to C from word 0, else
// through T, which the last pass left free and which holds 2c words.
void output_words(const ctp_t& shape, const int32_t* S, void* T, km_u32* C, km_pL start, km_pL end) {
    // The conversion starts at word 0 of the result in either case, so it can go straight into C
    // only when the wanted range starts there too.
    if (start == 0) {
        points_to_words(shape.bits, S, static_cast<km_u64>(shape.points), C, end);
        return;
    }
    auto* words = static_cast<km_u32*>(T);
    // Words below start are converted too and then left behind: for start 4 and end 10, ten words
    // go to T and the 24 bytes of words 4 to 9 are copied to C.
    points_to_words(shape.bits, S, static_cast<km_u64>(shape.points), words, end);
    // An empty range copies nothing, and the test also keeps a reversed range from turning into a
    // huge byte count.
    if (end > start) std::memcpy(C, words + start, (end - start) * sizeof(km_u32));
}

// One double per field for the transform and one 32-bit integer per field for staging: 1024 fields
// take 8192 and 4096 bytes.
km_u64 transform_bytes_of(const ctp_t& shape) { return 8 * static_cast<km_u64>(shape.points); }
km_u64 staging_bytes_of(const ctp_t& shape) { return 4 * static_cast<km_u64>(shape.points); }

}  // namespace

// shift must be at least 3, because the level becomes unsigned after the subtraction; shift 10
// gives level 7. The next two functions follow the same two steps but pass on an extra radix
// table.
void forward_family1(const table_t& table, double* T, const int32_t* S, int32_t shift) {
    first_forward_pass(table.boundary(1), T, S, 1, shift);
    forward_cyclic(table.root, T, static_cast<uint32_t>(shift - first_level_shift));
}

void forward_family3(const table_t& table, double* T, const int32_t* S, int32_t shift) {
    first_forward_pass(table.boundary(3), T, S, 3, shift);
    forward_radix3(table.root, table.radix3, T, static_cast<uint32_t>(shift - first_level_shift));
}

void forward_family5(const table_t& table, double* T, const int32_t* S, int32_t shift) {
    first_forward_pass(table.boundary(5), T, S, 5, shift);
    forward_radix5(table.root, table.radix5, T, static_cast<uint32_t>(shift - first_level_shift));
}

btp_t::btp_t(const ctp_t& record, km_u64 bits, const km_MULv3::TwiddleTables* tables)
    : abstract_ntp(tables, bits, transform_bytes_of(record), staging_bytes_of(record)), shape(record) {}

// The base is constructed before a shape is chosen, so its sizes come from the blank record. Both
// must be computed again once select has filled shape, or callers would reserve buffers of the
// wrong size.
btp_t::btp_t(km_u64 bits, const km_MULv3::TwiddleTables* tables) : btp_t(ctp_t{}, bits, tables) {
    ctp_t::select(shape, bits);
    transform_bytes = transform_bytes_of(shape);
    scratch_bytes = staging_bytes_of(shape);
}

// The object starts without tables, so checked_table stops its transform calls until tables points
// to a built set.
btp_t btp_t::init_exact(km_u64 bits) {
    ctp_t record{};
    ctp_t::select_exact(record, bits);
    return btp_t(record, bits, nullptr);
}

// The bit size given to the base is the record's own length, which keeps it in agreement with the
// shape.
btp_t btp_t::from_shape(int32_t family, int32_t shift, int32_t bits) {
    ctp_t record{};
    ctp_t::from_shape(record, family, shift, bits);
    return btp_t(record, static_cast<km_u64>(record.length), nullptr);
}

btp_t btp_t::from_ctp(const ctp_t& record, const km_MULv3::TwiddleTables* tables) {
    return btp_t(record, static_cast<km_u64>(record.length), tables);
}

// Mended: a shape beyond the planned table would read past its rows; it stops
// like any other invalid parameter instead.
const table_t& btp_t::checked_table() const {
    // tables is tested before its fft_table is read, and coverage is asked only of a pointer that
    // is set. The pointer is untyped and comes from build_table.
    if (tables == nullptr || tables->fft_table == nullptr) invalid_parameters();
    const auto* table = static_cast<const table_t*>(tables->fft_table);
    if (!table->covers(shape)) invalid_parameters();
    return *table;
}

void btp_t::forward_c32(void* T, const km_u32* A, km_pL AL, void* S) const {
    const table_t& table = checked_table();
    auto* staging = static_cast<int32_t*>(S);
    words_to_points(shape.bits, staging, static_cast<km_u64>(shape.points), A, AL);
    forward_step(table, shape, static_cast<double*>(T), staging);
}

// The contents of T are used up: the inverse works in it, and output_words may reuse it as a word
// buffer when start is not 0. A transform that is needed again must be copied first.
void btp_t::inverse_sqr_c32(void* T, km_u32* C, km_pL start, km_pL end, void* S) const {
    const table_t& table = checked_table();
    auto* staging = static_cast<int32_t*>(S);
    inverse_step(table, shape, static_cast<double*>(T), nullptr, staging);
    output_words(shape, staging, T, C, start, end);
}

// T1 is the operand that gets consumed, by the inverse and by the output copy, while T2 is read
// through a const pointer. A transform to be kept therefore belongs in T2.
void btp_t::inverse_mul_c32(void* T1, void* T2, km_u32* C, km_pL start, km_pL end, void* S) const {
    const table_t& table = checked_table();
    auto* staging = static_cast<int32_t*>(S);
    inverse_step(table, shape, static_cast<double*>(T1), static_cast<const double*>(T2), staging);
    output_words(shape, staging, T1, C, start, end);
}

// There is no pointwise step on this path, so T must already hold the products when the call is
// made.
void btp_t::transform_points(void* T, km_u32* C, km_pL start, km_pL end, void* S) const {
    const table_t& table = checked_table();
    auto* staging = static_cast<int32_t*>(S);
    auto* points = static_cast<double*>(T);
    if (has_transform(shape.family)) {
        // One call over the buffer, or one per half in the 128-bit build.
        const km_u64 parts = split_halves ? 2 : 1;
        // For 4096 points in the split build the halves start at doubles 0 and 2048, and both are
        // inverted at the same level.
        const km_u64 part_doubles = static_cast<km_u64>(shape.points) / parts;
        for (km_u64 part = 0; part < parts; ++part) {
            inverse_transform(table, shape.family, points + part * part_doubles, shape.shift - first_level_shift);
        }
    }
    last_inverse_pass(table.boundary(shape.family), points, staging, shape.family, shape.shift, shape.bits);
    output_words(shape, staging, T, C, start, end);
}

bool btp_t::same_parameters(const km_MULv3::abstract_btp& other) const {
    // The cast is unchecked, so other must really be a btp_t.
    const auto& o = static_cast<const btp_t&>(other);
    return o.shape.points == shape.points && o.shape.bits == shape.bits;
}

km_u32 btp_t::sqr_c32_fused(km_u32* X, km_pL N, void* T) const {
    // Mended: like the fused product, the square is a residue only when the N
    // words fill exactly the c fields; any other count would read or write
    // words outside X.
    if (32 * N != static_cast<km_u64>(shape.length)) invalid_parameters();
    const table_t& table = checked_table();
    auto* staging = static_cast<int32_t*>(T);
    // The scratch block holds staging first, 4 bytes per field, and the transform behind it, 8
    // bytes per field, so a square needs 12 bytes per field.
    auto* points = reinterpret_cast<double*>(static_cast<unsigned char*>(T) + staging_bytes_of(shape));
    words_to_points(shape.bits, staging, static_cast<km_u64>(shape.points), X, N);
    forward_step(table, shape, points, staging);
    const km_u32 top = inverse_step(table, shape, points, nullptr, staging);
    points_to_words(shape.bits, staging, static_cast<km_u64>(shape.points), X, N);
    return top;
}

km_u32 btp_t::mul_c32_fused(km_u32* X, const km_u32* Y, km_pL N, void* T) const {
    if (32 * N != static_cast<km_u64>(shape.length)) invalid_parameters();
    const table_t& table = checked_table();
    auto* staging = static_cast<int32_t*>(T);
    auto* first = reinterpret_cast<double*>(static_cast<unsigned char*>(T) + staging_bytes_of(shape));
    // The second transform follows the first, which makes 20 bytes per field: with 1024 fields,
    // staging takes bytes 0 to 4095, first 4096 to 12287 and second 12288 to 20479.
    auto* second = first + static_cast<km_u64>(shape.points);
    const auto count = static_cast<km_u64>(shape.points);
    words_to_points(shape.bits, staging, count, X, N);
    forward_step(table, shape, first, staging);
    // Staging is shared, so X must be fully transformed before the fields of Y replace it. X
    // itself is written last, which lets Y point to the same words.
    words_to_points(shape.bits, staging, count, Y, N);
    forward_step(table, shape, second, staging);
    const km_u32 top = inverse_step(table, shape, first, second, staging);
    points_to_words(shape.bits, staging, count, X, N);
    return top;
}

template <typename T>
km_u64 algorithm<T>::get_table_size(km_u64 max_bits) const {
    // Only the plan is made here. Its size suits build_table when both calls get the same
    // max_bits.
    const table_d plan(max_bits);
    return static_cast<km_u64>(plan.table_bytes);
}

template <typename T>
void* algorithm<T>::build_table(km_MULv3::TwiddleTables* tables, km_u64 max_bits, void* memory) const {
    table_d plan(max_bits);
    // checked_table later reads this pointer. memory must hold at least the bytes that
    // get_table_size reports.
    tables->fft_table = memory;
    return plan.build(memory);
}

template <typename T>
km_u64 algorithm<T>::get_memory(km_pL L, km_u64) const {
    return memory_for_bits(L * km_MULv3::word_bits<T>);
}

template <typename T>
km_MULv3::abstract_btp* algorithm<T>::make_parameters(const km_MULv3::TwiddleTables* tables, void* storage, km_pL L,
                                                      km_u64) const {
    // Null storage gives a null result. Otherwise the object is constructed in place, so the
    // storage stays the caller's and must outlive it.
    if (storage == nullptr) return nullptr;
    return new (storage) btp_t(L * km_MULv3::word_bits<T>, tables);
}

// The template bodies are defined in this source file, so a word type without an instantiation
// here would not link elsewhere.
template class algorithm<unsigned int>;
template class algorithm<unsigned long>;

}  // namespace km_FFTv3
