// The radix-4 and radix-8 steps of one prime and the recursions that break a
// sub-transform of 2^a blocks into them.
#include <cstdint>

#include "kalvex/mul/vst/v2/passes/pass.h"
#include "kalvex/mul/vst/v2/passes/pass_context.h"

namespace km_VSTv2 {
namespace {

using Context = simd::PassContext;
using Sweep = Context::Sweep;

// Twiddle of depth r and index j: entry j of level row r (one point,
// prepared once for the sweep), or twiddle block j of column row
// r + block_shift (prepared vector by vector).
struct LevelTwiddles {
    // Held by reference, so the context must outlive this object; in the steps below both last for
    // a single call.
    const Context& c;
    const double* const* rows;
    Sweep::Level operator()(int r, uint64_t j) const { return c.sweep.level(rows[r][j]); }
};
struct ColumnTwiddles {
    const Pass& pass;
    const double* const* rows;
    Sweep::Column operator()(int r, uint64_t j) const {
        // Row r + block_shift has len * 2^(r + block_shift - 1) = b * 2^(r - 1) points, hence 2^(r
        // - 1) blocks of b twiddles, as many as level row r has single points. For len 3 (b = 48)
        // and r = 2 this is row 6 with 96 points, blocks 0 and 1.
        return Sweep::column(rows[r + pass.block_shift], j, static_cast<std::size_t>(pass.b));
    }
};

// The radix-4 schedules, on level or column twiddles. N = 2^r.
template <class Twiddle>
void forward4(const Context& c, double* x0, double* x1, double* x2, double* x3, const Twiddle& tw, int r,
              uint64_t j) {
    // The blocks sit N/4 apart, so the first layer pairs blocks N/2 apart and needs entries j and
    // j + N/4. With r = 4 and j = 1 these are 1 and 5 of depth 4, then entry 1 of depth 3. Both
    // indices stay inside the row as long as j < N/4.
    const uint64_t quarter = uint64_t{1} << (r - 2);
    c.sweep.fmul(x0, x2, tw(r, j));
    c.sweep.fmul(x1, x3, tw(r, j + quarter));
    // The two halves are now separate transforms of depth r - 1 at the same position j, so one
    // prepared twiddle serves both pairs.
    const auto half = tw(r - 1, j);
    c.sweep.fredmul(x0, x1, half);
    c.sweep.fredmul(x2, x3, half);
}

template <class Twiddle>
void inverse4(const Context& c, double* x0, double* x1, double* x2, double* x3, const Twiddle& tw, int r,
              uint64_t j) {
    const uint64_t quarter = uint64_t{1} << (r - 2);
    const auto half = tw(r - 1, j);
    // Depth r - 1 comes first, undoing the last forward layer before the first one. The twiddles
    // must come from the inverse rows for this to cancel.
    c.sweep.iredmul(x0, x1, half);
    c.sweep.iredmul(x2, x3, half);
    c.sweep.imul(x0, x2, tw(r, j));
    c.sweep.imul(x1, x3, tw(r, j + quarter));
}

void forward4_first(const Context& c, const Pass& pass, double* x0, double* x1, double* x2, double* x3, int r) {
    c.sweep.plain(x0, x2);
    // At j = 0 this is the one twiddle other than one: w_r^(N/4), a fourth root of unity. Its
    // value does not depend on the depth, as row 5 entry 8 equals row 2 entry 1, but it is read
    // from row r, which must therefore be built.
    c.sweep.fmul(x1, x3, c.sweep.level(pass.forward_level_rows[r][uint64_t{1} << (r - 2)]));
    c.sweep.fred(x0, x1);
    c.sweep.fred(x2, x3);
}

void inverse4_first(const Context& c, const Pass& pass, double* x0, double* x1, double* x2, double* x3, int r) {
    // These pairs need no product but still reduce their inputs, as an inverse step has to do on
    // entry.
    c.sweep.ired(x0, x1);
    c.sweep.ired(x2, x3);
    c.sweep.plain(x0, x2);
    c.sweep.imul(x1, x3, c.sweep.level(pass.inverse_level_rows[r][uint64_t{1} << (r - 2)]));
}

template <class Twiddle>
void forward8(const Context& c, double* const x[8], const Twiddle& tw, int r, uint64_t j) {
    const uint64_t eighth = uint64_t{1} << (r - 3);
    // With r = 5 and j = 2, eighth is 4 and this layer uses entries 2, 6, 10 and 14 of depth 5.
    // The radix-4 steps below then use entries 2 and 6 of depth 4 and entry 2 of depth 3.
    for (int k = 0; k < 4; ++k) c.sweep.fmul(x[k], x[k + 4], tw(r, j + k * eighth));
    forward4(c, x[0], x[1], x[2], x[3], tw, r - 1, j);
    forward4(c, x[4], x[5], x[6], x[7], tw, r - 1, j);
}

template <class Twiddle>
void inverse8(const Context& c, double* const x[8], const Twiddle& tw, int r, uint64_t j) {
    const uint64_t eighth = uint64_t{1} << (r - 3);
    // The two halves must be complete before the last layer joins them at depth r.
    inverse4(c, x[0], x[1], x[2], x[3], tw, r - 1, j);
    inverse4(c, x[4], x[5], x[6], x[7], tw, r - 1, j);
    for (int k = 0; k < 4; ++k) c.sweep.imul(x[k], x[k + 4], tw(r, j + k * eighth));
}

}  // namespace

void Pass::forward_radix4_first(double* x0, double* x1, double* x2, double* x3, int r) const {
    const Context c(*this);
    forward4_first(c, *this, x0, x1, x2, x3, r);
}

void Pass::forward_radix4(double* x0, double* x1, double* x2, double* x3, int r, uint64_t j) const {
    const Context c(*this);
    forward4(c, x0, x1, x2, x3, LevelTwiddles{c, forward_level_rows}, r, j);
}

void Pass::forward_radix4_columns(double* x0, double* x1, double* x2, double* x3, int r, uint64_t j) const {
    const Context c(*this);
    forward4(c, x0, x1, x2, x3, ColumnTwiddles{*this, forward_column_rows}, r, j);
}

void Pass::inverse_radix4_first(double* x0, double* x1, double* x2, double* x3, int r) const {
    const Context c(*this);
    inverse4_first(c, *this, x0, x1, x2, x3, r);
}

void Pass::inverse_radix4(double* x0, double* x1, double* x2, double* x3, int r, uint64_t j) const {
    const Context c(*this);
    inverse4(c, x0, x1, x2, x3, LevelTwiddles{c, inverse_level_rows}, r, j);
}

void Pass::inverse_radix4_columns(double* x0, double* x1, double* x2, double* x3, int r, uint64_t j) const {
    const Context c(*this);
    inverse4(c, x0, x1, x2, x3, ColumnTwiddles{*this, inverse_column_rows}, r, j);
}

void Pass::forward_radix8_first(double* const x[8], int r) const {
    const Context c(*this);
    const uint64_t eighth = uint64_t{1} << (r - 3);
    c.sweep.plain(x[0], x[4]);
    // The loop starts at 1 because pair 0 has the twiddle one and was handled by the plain sweep.
    for (int k = 1; k < 4; ++k) c.sweep.fmul(x[k], x[k + 4], c.sweep.level(forward_level_rows[r][k * eighth]));
    // Both halves are still at position 0, so the first form applies again. In all, 5 of the 12
    // pair sweeps carry a product: three above and one in each half.
    forward4_first(c, *this, x[0], x[1], x[2], x[3], r - 1);
    forward4_first(c, *this, x[4], x[5], x[6], x[7], r - 1);
}

void Pass::forward_radix8(double* const x[8], int r, uint64_t j) const {
    const Context c(*this);
    forward8(c, x, LevelTwiddles{c, forward_level_rows}, r, j);
}

void Pass::forward_radix8_columns(double* const x[8], int r, uint64_t j) const {
    const Context c(*this);
    forward8(c, x, ColumnTwiddles{*this, forward_column_rows}, r, j);
}

void Pass::inverse_radix8_first(double* const x[8], int r) const {
    const Context c(*this);
    const uint64_t eighth = uint64_t{1} << (r - 3);
    inverse4_first(c, *this, x[0], x[1], x[2], x[3], r - 1);
    inverse4_first(c, *this, x[4], x[5], x[6], x[7], r - 1);
    // Pair 0 again goes without a product, now in the closing layer.
    c.sweep.plain(x[0], x[4]);
    for (int k = 1; k < 4; ++k) c.sweep.imul(x[k], x[k + 4], c.sweep.level(inverse_level_rows[r][k * eighth]));
}

void Pass::inverse_radix8(double* const x[8], int r, uint64_t j) const {
    const Context c(*this);
    inverse8(c, x, LevelTwiddles{c, inverse_level_rows}, r, j);
}

void Pass::inverse_radix8_columns(double* const x[8], int r, uint64_t j) const {
    const Context c(*this);
    inverse8(c, x, ColumnTwiddles{*this, inverse_column_rows}, r, j);
}

namespace {

// One step of a recursion leaf: 4 or 8 blocks base + i*s.
enum class Family { level, columns };

template <bool Forward, Family F>
void leaf(const Pass& pass, int a, uint64_t s, double* base, int r, uint64_t j) {
    const uint64_t stride = s * pass.point_pitch * 2;  // doubles
    if (a == 2) {
        double* x0 = base;
        double* x1 = base + stride;
        double* x2 = base + 2 * stride;
        double* x3 = base + 3 * stride;
        // Column steps have no shortcut at j = 0: their twiddle block 0 holds the powers rho^n for
        // n = 0 .. b - 1, which are one at n = 0 alone.
        if constexpr (F == Family::columns) {
            Forward ? pass.forward_radix4_columns(x0, x1, x2, x3, r, j) : pass.inverse_radix4_columns(x0, x1, x2, x3, r, j);
        } else if (j == 0) {
            Forward ? pass.forward_radix4_first(x0, x1, x2, x3, r) : pass.inverse_radix4_first(x0, x1, x2, x3, r);
        } else {
            Forward ? pass.forward_radix4(x0, x1, x2, x3, r, j) : pass.inverse_radix4(x0, x1, x2, x3, r, j);
        }
        return;
    }
    // Meant for a = 3. A value of 1 would also arrive here and touch eight blocks, so callers must
    // keep a at 2 or more.
    double* x[8];
    for (int i = 0; i < 8; ++i) x[i] = base + i * stride;
    if constexpr (F == Family::columns) {
        Forward ? pass.forward_radix8_columns(x, r, j) : pass.inverse_radix8_columns(x, r, j);
    } else if (j == 0) {
        Forward ? pass.forward_radix8_first(x, r) : pass.inverse_radix8_first(x, r);
    } else {
        Forward ? pass.forward_radix8(x, r, j) : pass.inverse_radix8(x, r, j);
    }
}

// a >= 4 splits into h = a/2 strided layers and a - h contiguous ones.
template <bool Forward, Family F>
void recurse(const Pass& pass, int a, uint64_t s, double* base, int r, uint64_t j) {
    if (a <= 3) {
        leaf<Forward, F>(pass, a, s, base, r, j);
        return;
    }
    // Both parts stay at 2 or more, as the leaves require: 4 gives 2 + 2, 5 gives 2 + 3, and 7
    // gives 3 + 4, whose 4 splits again.
    const int h = a >> 1;
    const uint64_t l = uint64_t{1} << (a - h);
    const uint64_t block = pass.point_pitch * 2;
    if (Forward) {
        // For a = 5, h is 2 and l is 8: eight radix-4 groups, each of blocks 8*s apart. Group i
        // starts at block i, which is position j + i*2^(r - a), and that stays below 2^(r - h) as
        // the smaller recursion needs.
        for (uint64_t i = 0; i < l; ++i) recurse<Forward, F>(pass, h, s * l, base + i * s * block, r, j + (i << (r - a)));
        // After h layers there are 2^h independent runs of l blocks at depth r - h. Since r and a
        // shrink by the same h, the spacing 2^(r - a) and the position j are unchanged.
        for (uint64_t m = 0; m < (uint64_t{1} << h); ++m) recurse<Forward, F>(pass, a - h, s, base + m * l * s * block, r - h, j);
    } else {
        // The inverse takes the two loops in the opposite order: the runs must be whole before the
        // strided groups combine them.
        for (uint64_t m = 0; m < (uint64_t{1} << h); ++m) recurse<Forward, F>(pass, a - h, s, base + m * l * s * block, r - h, j);
        for (uint64_t i = 0; i < l; ++i) recurse<Forward, F>(pass, h, s * l, base + i * s * block, r, j + (i << (r - a)));
    }
}

}  // namespace

// The blocks are not reordered at the end; inverse_recursive expects them exactly as they are left
// here.
void Pass::forward_recursive(int a, uint64_t s, double* base, int r, uint64_t j) const {
    recurse<true, Family::level>(*this, a, s, base, r, j);
}
void Pass::inverse_recursive(int a, uint64_t s, double* base, int r, uint64_t j) const {
    recurse<false, Family::level>(*this, a, s, base, r, j);
}
void Pass::forward_recursive_columns(int a, uint64_t s, double* base, int r, uint64_t j) const {
    recurse<true, Family::columns>(*this, a, s, base, r, j);
}
// Has to be given the a, s, r and j of the forward call it undoes, and leaves the factor 2^a in
// the points.
void Pass::inverse_recursive_columns(int a, uint64_t s, double* base, int r, uint64_t j) const {
    recurse<false, Family::columns>(*this, a, s, base, r, j);
}

}  // namespace km_VSTv2
