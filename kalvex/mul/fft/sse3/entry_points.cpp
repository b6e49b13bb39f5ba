#include "kalvex/mul/fft/drivers.h"

#include <bit>

#include "kalvex/bignum/words.h"
#include "kalvex/mul/fft/fft_parameters.h"
// The kernel entry points of the two-lane set: every build that runs these
// drivers links a kernel set with exactly these names.
#include "kalvex/mul/fft/sse3/transforms.h"
#include "kalvex/runtime/base/exceptions.h"

// Compiled with -ffp-contract=off and never -ffast-math: the weights, the
// radix-3 steps and the rounding must be the same double operations in every
// build, each product rounded before it is added, or a coefficient near a
// half could round differently and the builds would disagree on a product.

namespace km_FFTv2 {

namespace {

struct complex {
    double re;
    double im;
};

complex operator+(complex a, complex b) { return {a.re + b.re, a.im + b.im}; }
complex operator-(complex a, complex b) { return {a.re - b.re, a.im - b.im}; }
complex operator*(complex a, complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
complex operator*(complex a, double g) { return {a.re * g, a.im * g}; }
complex conj(complex a) { return {a.re, -a.im}; }
complex times_i(complex a) { return {-a.im, a.re}; }

// Complex value j of a block in the grouped layout.
complex get(const pair_t* block, km_u64 j) {
    const pair_t& pair = block[j >> 1];
    return {pair.real[j & 1], pair.imag[j & 1]};
}
void put(pair_t* block, km_u64 j, complex value) {
    pair_t& pair = block[j >> 1];
    pair.real[j & 1] = value.re;
    pair.imag[j & 1] = value.im;
}

// Root e of a stored quarter circle (groups {cos e, cos e+1, sin e, sin e+1}).
complex stored_root(const double* row, km_u64 e) {
    const double* group = row + (e >> 1) * 4;
    return {group[e & 1], group[2 + (e & 1)]};
}

// exp(2 pi i k / M) for any k < M from the quarter circle of a level of M
// roots: the other quadrants are that root times i, -1 or -i.
complex circle_root(const double* row, km_u64 M, km_u64 k) {
    const km_u64 quarter = M / 4;
    complex root = stored_root(row, k % quarter);
    for (km_u64 q = k / quarter; q > 0; --q) {
        root = times_i(root);
    }
    return root;
}

struct Shape {
    int factor;
    int power;    // N = factor * 2^power
    km_u64 N;
    const twiddle_set* sets;  // factors 1, 3, 5
};

// Drivers serve the three families from their smallest length on, with a
// table deep enough for the weights (level power + 1 of the family).
constexpr int smallest_power = 6;

Shape checked_shape(int code, const void* table) {
    const Shape shape{code_odd_factor(code), code_power(code), code_length(code),
                      static_cast<const twiddle_set*>(table)};
    const int s = shape.power;
    bool ok = (code & 3) != 3 && s >= smallest_power && table != nullptr;
    if (ok) {
        const std::int32_t d1 = shape.sets[0].depth;
        switch (shape.factor) {
            case 1: ok = d1 >= s + 1; break;
            case 3: ok = d1 >= s - 1 && shape.sets[1].depth >= s + 1; break;
            default: ok = d1 >= s - 1 && shape.sets[2].depth >= s + 1; break;
        }
    }
    if (!ok) {
        kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
    }
    return shape;
}

const twiddle_set* family_set(const Shape& shape) {
    return &shape.sets[shape.factor == 1 ? 0 : shape.factor == 3 ? 1 : 2];
}

// The weights theta^m: level power + 1 of the length's family (M = 2N).
const double* weight_row(const Shape& shape) { return family_set(shape)->rows[shape.power + 1]; }

// ---- First forward pass and radix-3 step of the sums ----------------------

void first_pass(const std::int32_t* a, pair_t* spectrum, const Shape& shape, bool upper_half_zero) {
    const km_u64 quarter = shape.N / 4;
    const double* weights = weight_row(shape);
    pair_t* H0 = spectrum;
    pair_t* H1 = spectrum + quarter / 2;
    for (km_u64 e = 0; e < quarter; ++e) {
        const double upper_x = upper_half_zero ? 0.0 : a[e + 2 * quarter];
        const double upper_y = upper_half_zero ? 0.0 : a[e + 3 * quarter];
        const complex x = complex{static_cast<double>(a[e]), upper_x} * stored_root(weights, e);
        const complex y = complex{static_cast<double>(a[e + quarter]), upper_y} * stored_root(weights, e + quarter);
        put(H0, e, x + y);
        put(H1, e, x - y);
    }
}

struct Radix3 {
    double half;        // 1/2
    double sqrt3_half;  // sqrt(3)/2
};

Radix3 radix3_constants(const Shape& shape) { return {shape.sets[1].base[2], shape.sets[1].base[4]}; }

// Thirds of L values: t^j = exp(2 pi i j / 3L) from level power - 2 of the
// factor-3 family.
void sums_step_forward(pair_t* block, km_u64 L, const Shape& shape) {
    const Radix3 k = radix3_constants(shape);
    const double* row = shape.sets[1].rows[shape.power - 2];
    pair_t* third1 = block + L / 2;
    pair_t* third2 = block + L;
    for (km_u64 j = 0; j < L; ++j) {
        const complex x0 = get(block, j);
        const complex x1 = get(third1, j);
        const complex x2 = get(third2, j);
        const complex sum = x1 + x2;
        const complex centre = x0 - sum * k.half;
        const complex rotated = times_i(x1 - x2) * k.sqrt3_half;
        const complex t = circle_root(row, 3 * L, j);
        put(block, j, x0 + sum);
        put(third1, j, (centre + rotated) * t);
        // t^-j in place of t^2j: this third comes out rotated by one place,
        // which sums_step_inverse undoes with the same root.
        put(third2, j, (centre - rotated) * conj(t));
    }
}

void sums_step_inverse(pair_t* block, km_u64 L, const Shape& shape) {
    const Radix3 k = radix3_constants(shape);
    const double* row = shape.sets[1].rows[shape.power - 2];
    pair_t* third1 = block + L / 2;
    pair_t* third2 = block + L;
    for (km_u64 j = 0; j < L; ++j) {
        const complex t = circle_root(row, 3 * L, j);
        const complex x0 = get(block, j);
        const complex x1 = get(third1, j) * conj(t);
        const complex x2 = get(third2, j) * t;
        const complex sum = x1 + x2;
        const complex centre = x0 - sum * k.half;
        const complex rotated = times_i(x1 - x2) * k.sqrt3_half;
        put(block, j, x0 + sum);
        put(third1, j, centre - rotated);
        put(third2, j, centre + rotated);
    }
}

// Undoes the twisted radix-3 step of the differences (delta = 2 pi / (N/2)):
// exp(i j delta) from level power - 1 of the factor-3 family, exp(3 i j delta)
// as exp(4 i j delta) (level power - 3) times the conjugate of the former.
void differences_step_inverse(pair_t* block, km_u64 L, const Shape& shape) {
    const Radix3 k = radix3_constants(shape);
    const double* row1 = shape.sets[1].rows[shape.power - 1];
    const double* row4 = shape.sets[1].rows[shape.power - 3];
    pair_t* third1 = block + L / 2;
    pair_t* third2 = block + L;
    for (km_u64 j = 0; j < L; ++j) {
        const complex w1 = stored_root(row1, j);
        const complex w3 = circle_root(row4, 3 * L / 2, j) * conj(w1);
        const complex x0 = get(block, j) * conj(w1);
        const complex x1 = get(third1, j) * conj(w3);
        const complex x2 = get(third2, j) * w1;
        // omega-bar x0 + omega-bar^2 x2 and omega-bar^2 x0 + omega-bar x2.
        const complex centre = (x0 + x2) * (-k.half);
        const complex rotated = times_i(x0 - x2) * k.sqrt3_half;
        put(block, j, x0 + x1 + x2);
        put(third1, j, complex{0, 0} - (x1 + centre + rotated));
        put(third2, j, x1 + centre - rotated);
    }
}

// ---- The inverse kernel groups ---------------------------------------------

enum class Pointwise { none, square, multiply };

struct InverseKernels {
    Pointwise op;
    const pair_t* B;  // the matching spectrum of a product, else null

    const pair_t* other_at(km_u64 offset) const { return B == nullptr ? nullptr : B + offset; }

    void pow2(pair_t* block, km_u64 offset, int n, const twiddle_set* t, bool twisted) const {
        const pair_t* other = other_at(offset);
        switch (op) {
            case Pointwise::none:
                twisted ? inverse_twisted(block, n, t) : inverse_plain(block, n, t);
                break;
            case Pointwise::square:
                twisted ? square_inverse_twisted(block, n, t) : square_inverse_plain(block, n, t);
                break;
            case Pointwise::multiply:
                twisted ? multiply_inverse_twisted(block, other, n, t) : multiply_inverse_plain(block, other, n, t);
                break;
        }
    }

    void radix5(pair_t* block, km_u64 offset, int n, const twiddle_set* t, const twiddle_set* t5,
                bool twisted) const {
        const pair_t* other = other_at(offset);
        switch (op) {
            case Pointwise::none:
                twisted ? inverse_twisted_radix5(block, n, t, t5) : inverse_plain_radix5(block, n, t, t5);
                break;
            case Pointwise::square:
                twisted ? square_inverse_twisted_radix5(block, n, t, t5)
                        : square_inverse_plain_radix5(block, n, t, t5);
                break;
            case Pointwise::multiply:
                twisted ? multiply_inverse_twisted_radix5(block, other, n, t, t5)
                        : multiply_inverse_plain_radix5(block, other, n, t, t5);
                break;
        }
    }

    void leaf48(pair_t* block, km_u64 offset, const twiddle_set* t, const twiddle_set* t3, bool twisted) const {
        const pair_t* other = other_at(offset);
        switch (op) {
            case Pointwise::none:
                twisted ? inverse_twisted48(block, t, t3) : inverse_plain48(block, t, t3);
                break;
            case Pointwise::square:
                twisted ? square_inverse_twisted48(block, t, t3) : square_inverse_plain48(block, t, t3);
                break;
            case Pointwise::multiply:
                twisted ? multiply_inverse_twisted48(block, other, t, t3)
                        : multiply_inverse_plain48(block, other, t, t3);
                break;
        }
    }
};

void forward_spectrum(const std::int32_t* points, double* spectrum, int code, const void* table, bool half) {
    const Shape shape = checked_shape(code, table);
    auto* H0 = reinterpret_cast<pair_t*>(spectrum);
    first_pass(points, H0, shape, half);
    const km_u64 quarter = shape.N / 4;  // complex values per half
    pair_t* H1 = H0 + quarter / 2;
    const int n = shape.power - 2;
    const twiddle_set* t1 = &shape.sets[0];
    switch (shape.factor) {
        case 1:
            forward_plain(H0, n, t1);
            forward_twisted(H1, n, t1);
            break;
        case 5:
            forward_plain_radix5(H0, n, t1, &shape.sets[2]);
            forward_twisted_radix5(H1, n, t1, &shape.sets[2]);
            break;
        default: {
            const twiddle_set* t3 = &shape.sets[1];
            if (n == 4) {
                forward_plain48(H0, t1, t3);
            } else {
                const km_u64 L = quarter / 3;
                sums_step_forward(H0, L, shape);
                for (int third = 0; third < 3; ++third) {
                    forward_plain(H0 + third * L / 2, n, t1);
                }
            }
            forward_twisted_radix3(H1, n, t1, t3);
            break;
        }
    }
}

void inverse_spectrum(double* spectrum, const InverseKernels& kernels, const Shape& shape) {
    auto* H0 = reinterpret_cast<pair_t*>(spectrum);
    const km_u64 quarter = shape.N / 4;
    const km_u64 half_pairs = quarter / 2;
    pair_t* H1 = H0 + half_pairs;
    const int n = shape.power - 2;
    const twiddle_set* t1 = &shape.sets[0];
    switch (shape.factor) {
        case 1:
            kernels.pow2(H0, 0, n, t1, false);
            kernels.pow2(H1, half_pairs, n, t1, true);
            break;
        case 5:
            kernels.radix5(H0, 0, n, t1, &shape.sets[2], false);
            kernels.radix5(H1, half_pairs, n, t1, &shape.sets[2], true);
            break;
        default: {
            if (n == 4) {
                kernels.leaf48(H0, 0, t1, &shape.sets[1], false);
                kernels.leaf48(H1, half_pairs, t1, &shape.sets[1], true);
            } else {
                const km_u64 L = quarter / 3;
                for (km_u64 third = 0; third < 3; ++third) {
                    kernels.pow2(H0 + third * L / 2, third * L / 2, n, t1, false);
                }
                sums_step_inverse(H0, L, shape);
                for (km_u64 third = 0; third < 3; ++third) {
                    kernels.pow2(H1 + third * L / 2, half_pairs + third * L / 2, n, t1, false);
                }
                differences_step_inverse(H1, L, shape);
            }
            break;
        }
    }
}

// ---- Last inverse pass: unweighting, rounding, carries ---------------------

// Adding 1.5 * 2^52 leaves 2^51 plus the nearest integer in the low 52 bits,
// for any value of magnitude below 2^51 (negative ones included).
constexpr double rounding_bias = 6755399441055744.0;  // 1.5 * 2^52
constexpr std::int64_t rounding_offset = std::int64_t{1} << 51;
constexpr std::uint64_t low_52_bits = (std::uint64_t{1} << 52) - 1;

std::int64_t round_to_integer(double value) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value + rounding_bias);
    return static_cast<std::int64_t>(bits & low_52_bits) - rounding_offset;
}

// Adds the carry from the first point on until it dies out; returns what is
// left past end. Splitting uses the floor, so points stay in [0, 2^b).
std::int64_t propagate(std::int32_t* first, std::int32_t* end, std::int64_t carry, int b, std::int64_t mask) {
    for (std::int32_t* p = first; p != end && carry != 0; ++p) {
        const std::int64_t sum = *p + carry;
        *p = static_cast<std::int32_t>(sum & mask);
        carry = sum >> b;
    }
    return carry;
}

// Returns the carry out of the top of the N points.
std::int64_t last_pass(std::int32_t* points, const double* spectrum, const Shape& shape, int b) {
    const km_u64 quarter = shape.N / 4;
    const double* weights = weight_row(shape);
    const auto* H0 = reinterpret_cast<const pair_t*>(spectrum);
    const pair_t* H1 = H0 + quarter / 2;
    const double scale = 2.0 / static_cast<double>(shape.N);
    const std::int64_t mask = (std::int64_t{1} << b) - 1;
    std::int32_t* Q[4] = {points, points + quarter, points + 2 * quarter, points + 3 * quarter};
    // One carry chain per quarter; the chains are joined afterwards.
    std::int64_t carry[4] = {0, 0, 0, 0};
    for (km_u64 e = 0; e < quarter; ++e) {
        const complex h0 = get(H0, e);
        const complex h1 = get(H1, e);
        const complex u = (h0 + h1) * conj(stored_root(weights, e)) * scale;
        const complex v = (h0 - h1) * conj(stored_root(weights, e + quarter)) * scale;
        const double values[4] = {u.re, v.re, u.im, v.im};
        for (int q = 0; q < 4; ++q) {
            const std::int64_t sum = round_to_integer(values[q]) + carry[q];
            Q[q][e] = static_cast<std::int32_t>(sum & mask);
            carry[q] = sum >> b;
        }
    }
    std::int64_t left = carry[0];
    for (int q = 1; q < 4; ++q) {
        left = propagate(Q[q], Q[q] + quarter, left, b, mask) + carry[q];
    }
    return left;
}

// Folds the carry out of the top back in negated (2^(N b) = -1), twice if the
// first fold overflows; returns the residue's top bit.
std::uint32_t wrap(std::int32_t* points, const Shape& shape, int b, std::int64_t top) {
    const std::int64_t mask = (std::int64_t{1} << b) - 1;
    std::int32_t* end = points + shape.N;
    const std::int64_t left = propagate(points, end, -top, b, mask);
    if (left == 0) {
        return 0;
    }
    return wrap_carry(points, end, left, b, static_cast<std::uint32_t>(mask));
}

std::int64_t run_inverse(std::int32_t* points, double* spectrum, const InverseKernels& kernels, int code, int b,
                         const void* table, Shape& shape) {
    shape = checked_shape(code, table);
    inverse_spectrum(spectrum, kernels, shape);
    return last_pass(points, spectrum, shape, b);
}

const pair_t* as_pairs(const double* spectrum) { return reinterpret_cast<const pair_t*>(spectrum); }

}  // namespace

void forward(const std::int32_t* points, double* spectrum, int code, const void* table) {
    forward_spectrum(points, spectrum, code, table, false);
}

void forward_half(const std::int32_t* points, double* spectrum, int code, const void* table) {
    forward_spectrum(points, spectrum, code, table, true);
}

void square_inverse(std::int32_t* points, double* spectrum, int code, int b, const void* table) {
    Shape shape{};
    run_inverse(points, spectrum, {Pointwise::square, nullptr}, code, b, table, shape);
}

void multiply_inverse(std::int32_t* points, double* A, const double* B, int code, int b, const void* table) {
    Shape shape{};
    run_inverse(points, A, {Pointwise::multiply, as_pairs(B)}, code, b, table, shape);
}

void inverse(std::int32_t* points, double* spectrum, int code, int b, const void* table) {
    Shape shape{};
    run_inverse(points, spectrum, {Pointwise::none, nullptr}, code, b, table, shape);
}

std::uint32_t square_inverse_fused(std::int32_t* points, double* spectrum, int code, int b, const void* table) {
    Shape shape{};
    const std::int64_t top = run_inverse(points, spectrum, {Pointwise::square, nullptr}, code, b, table, shape);
    return wrap(points, shape, b, top);
}

std::uint32_t multiply_inverse_fused(std::int32_t* points, double* A, const double* B, int code, int b,
                                     const void* table) {
    Shape shape{};
    const std::int64_t top = run_inverse(points, A, {Pointwise::multiply, as_pairs(B)}, code, b, table, shape);
    return wrap(points, shape, b, top);
}

std::uint32_t inverse_fused(std::int32_t* points, double* spectrum, int code, int b, const void* table) {
    Shape shape{};
    const std::int64_t top = run_inverse(points, spectrum, {Pointwise::none, nullptr}, code, b, table, shape);
    return wrap(points, shape, b, top);
}

}  // namespace km_FFTv2
