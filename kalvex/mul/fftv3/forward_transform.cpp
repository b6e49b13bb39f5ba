// The forward transform: a twisted radix-4 decimation in frequency, depth
// first. Each step's splitting roots depend only on the sub-transform (its
// twist index), never on the position, so one step reads two root-table
// entries for its whole loop; the children of a sub-transform with twist
// index u are its quarters with twist indices 4u to 4u + 3. The results stay
// bit-reversed inside every power-of-two part, the order the inverse reads.
#include "kalvex/mul/fftv3/complex_vector.h"
#include "kalvex/mul/fftv3/radix_primitives.h"

namespace km_FFTv3 {

using namespace vec;

namespace {

// The first root-table entries, which the cyclic and negacyclic leaves take as
// constants instead of reading the table: 1, e^{i pi/4}, e^{i pi/8}, e^{3i pi/8}.
constexpr double first_roots[8] = {1.0, 0.0, 0.7071067811865476, 0.7071067811865476,
                                   0.9238795325112867, 0.3826834323650898, 0.3826834323650898, 0.9238795325112867};

template <int Count>
struct block {
    cvec x[Count];

    explicit block(const double* data) {
        for (int i = 0; i < Count; ++i) x[i] = load_point(data + i * point_doubles);
    }
    void store_to(double* data) const {
        for (int i = 0; i < Count; ++i) store_point(data + i * point_doubles, x[i]);
    }
};

// The 4-point sub-transform of twist index v on x[0] to x[3].
void four_point(const double* root, cvec* x, km_u64 v) {
    if (v == 0) {
        cyclic_butterfly(x[0], x[1], x[2], x[3]);
    } else if (v == 1) {
        negacyclic_butterfly(x[0], x[1], x[2], x[3]);
    } else {
        twisted4(root, x[0], x[1], x[2], x[3], v);
    }
}

// 8 vector points of twist index u: the radix-2 stage by z(2u), then the
// 4-point sub-transforms of twist indices 2u and 2u + 1.
void leaf8(const double* root, double* data, km_u64 u) {
    block<8> b(data);
    if (u == 0) {
        for (int i = 0; i < 4; ++i) {
            const cvec sum = add(b.x[i], b.x[i + 4]);
            b.x[i + 4] = sub(b.x[i], b.x[i + 4]);
            b.x[i] = sum;
        }
    } else {
        const cvec s = splitting_root(root, u);
        for (int i = 0; i < 4; ++i) split2(b.x[i], b.x[i + 4], s);
    }
    four_point(root, b.x, 2 * u);
    four_point(root, b.x + 4, 2 * u + 1);
    b.store_to(data);
}

// 16 vector points of twist index u: one radix-4 step over the whole leaf,
// then one per quarter (twist indices 4u to 4u + 3).
void leaf16(const double* root, double* data, km_u64 u) {
    block<16> b(data);
    cvec* x = b.x;
    if (u == 0) {
        for (int i = 0; i < 4; ++i) cyclic_butterfly(x[i], x[i + 4], x[i + 8], x[i + 12]);
    } else if (u == 1) {
        for (int i = 0; i < 4; ++i) negacyclic_butterfly(x[i], x[i + 4], x[i + 8], x[i + 12]);
    } else {
        const cvec w1 = splitting_root(root, u);
        const cvec w2 = broadcast(root + 2 * u);
        const cvec w2_i = times_i(w2);
        for (int i = 0; i < 4; ++i) twisted_butterfly(x[i], x[i + 4], x[i + 8], x[i + 12], w1, w2, w2_i);
    }
    for (km_u64 t = 0; t < 4; ++t) four_point(root, x + 4 * t, 4 * u + t);
    b.store_to(data);
}

constexpr km_u64 quarter_doubles(uint32_t level) { return (km_u64{1} << (level - 2)) * point_doubles; }

}  // namespace

void forward_cyclic_leaf8(double* data) { leaf8(first_roots, data, 0); }
void forward_negacyclic_leaf8(double* data) { leaf8(first_roots, data, 1); }
void forward_twisted_even_leaf8(const double* root, double* data, km_u64 j) { leaf8(root, data, j >> 1); }
void forward_twisted_odd_leaf8(const double* root, double* data, km_u64 j) { leaf8(root, data, j >> 1); }
void forward_cyclic_leaf16(double* data) { leaf16(first_roots, data, 0); }
void forward_negacyclic_leaf16(const double* root, double* data) { leaf16(root, data, 1); }
void forward_twisted_even_leaf16(const double* root, double* data, km_u64 j) { leaf16(root, data, j >> 2); }
void forward_twisted_odd_leaf16(const double* root, double* data, km_u64 j) { leaf16(root, data, j >> 2); }

// The first radix-4 step of a cyclic or negacyclic transform: one butterfly
// across the four quarters at every point (a lambda, so that each kind gets
// its own inlined loop).
template <class Butterfly>
void quarter_butterflies(double* data, km_u64 quarter, Butterfly butterfly) {
    double* x0 = data;
    double* x1 = x0 + quarter;
    double* x2 = x1 + quarter;
    double* x3 = x2 + quarter;
    for (km_u64 o = 0; o < quarter; o += point_doubles) {
        cvec a = load_point(x0 + o);
        cvec b = load_point(x1 + o);
        cvec c = load_point(x2 + o);
        cvec d = load_point(x3 + o);
        butterfly(a, b, c, d);
        store_point(x0 + o, a);
        store_point(x1 + o, b);
        store_point(x2 + o, c);
        store_point(x3 + o, d);
    }
}

void forward_cyclic(const double* root, double* data, uint32_t level) {
    if (level == 3) return forward_cyclic_leaf8(data);
    if (level == 4) return forward_cyclic_leaf16(data);
    const km_u64 quarter = quarter_doubles(level);
    double* x0 = data;
    double* x1 = x0 + quarter;
    double* x2 = x1 + quarter;
    double* x3 = x2 + quarter;
    quarter_butterflies(data, quarter, [](cvec& a, cvec& b, cvec& c, cvec& d) { cyclic_butterfly(a, b, c, d); });
    const km_u64 l = km_u64{1} << (level - 4);
    forward_cyclic(root, x0, level - 2);
    forward_negacyclic(root, x1, level - 2);
    forward_twisted_even(root, x2, level - 2, 2 * l);
    forward_twisted_odd(root, x3, level - 2, 3 * l);
}

void forward_negacyclic(const double* root, double* data, uint32_t level) {
    if (level == 3) return forward_negacyclic_leaf8(data);
    if (level == 4) return forward_negacyclic_leaf16(root, data);
    const km_u64 quarter = quarter_doubles(level);
    double* x0 = data;
    double* x1 = x0 + quarter;
    double* x2 = x1 + quarter;
    double* x3 = x2 + quarter;
    quarter_butterflies(data, quarter, [](cvec& a, cvec& b, cvec& c, cvec& d) { negacyclic_butterfly(a, b, c, d); });
    const km_u64 l = km_u64{1} << (level - 4);
    forward_twisted_even(root, x0, level - 2, 4 * l);
    forward_twisted_odd(root, x1, level - 2, 5 * l);
    forward_twisted_even(root, x2, level - 2, 6 * l);
    forward_twisted_odd(root, x3, level - 2, 7 * l);
}

namespace {

// One twisted radix-4 step and the first three children; returns with the
// fourth child (odd: 4u + 3) left to the caller.
void twisted_step(const double* root, double* data, uint32_t level, km_u64 j, twiddle w1) {
    const km_u64 u = j >> (level - 2);
    const double* w2 = root + 2 * u;
    radix4_twisted_pass(data, level, w1, {w2[0], w2[1]});
    const km_u64 quarter = quarter_doubles(level);
    const km_u64 l = km_u64{1} << (level - 4);
    forward_twisted_even(root, data, level - 2, j);
    forward_twisted_odd(root, data + quarter, level - 2, j + l);
    forward_twisted_even(root, data + 2 * quarter, level - 2, j + 2 * l);
}

}  // namespace

void forward_twisted_even(const double* root, double* data, uint32_t level, km_u64 j) {
    if (level == 3) return forward_twisted_even_leaf8(root, data, j);
    if (level == 4) return forward_twisted_even_leaf16(root, data, j);
    const double* w1 = root + 2 * (j >> (level - 1));
    twisted_step(root, data, level, j, {w1[0], w1[1]});
    forward_twisted_odd(root, data + 3 * quarter_doubles(level), level - 2, j + 3 * (km_u64{1} << (level - 4)));
}

void forward_twisted_odd(const double* root, double* data, uint32_t level, km_u64 j) {
    // The fourth child is odd again: the loop takes it instead of a call.
    for (;;) {
        if (level == 3) return forward_twisted_odd_leaf8(root, data, j);
        if (level == 4) return forward_twisted_odd_leaf16(root, data, j);
        const double* w1 = root + 2 * (j >> (level - 1));
        twisted_step(root, data, level, j, {-w1[1], w1[0]});
        data += 3 * quarter_doubles(level);
        j += 3 * (km_u64{1} << (level - 4));
        level -= 2;
    }
}

void forward_radix3(const double* root, const double* radix3_table, double* data, uint32_t a) {
    radix3_forward_pass(radix3_table, data, a);
    const km_u64 part = (km_u64{1} << a) * point_doubles;
    for (km_u64 t = 0; t < 3; ++t) forward_cyclic(root, data + t * part, a);
}

void forward_radix5(const double* root, const double* radix5_table, double* data, uint32_t a) {
    radix5_forward_pass(radix5_table, data, a);
    const km_u64 part = (km_u64{1} << a) * point_doubles;
    for (km_u64 t = 0; t < 5; ++t) forward_cyclic(root, data + t * part, a);
}

void forward_transform(const table_t& table, int32_t family, double* T, int32_t level) {
    const auto a = static_cast<uint32_t>(level);
    switch (family) {
        case 1: forward_cyclic(table.root, T, a); break;
        case 3: forward_radix3(table.root, table.radix3, T, a); break;
        case 5: forward_radix5(table.root, table.radix5, T, a); break;
        default: break;  // no complete transform for other families
    }
}

}  // namespace km_FFTv3
