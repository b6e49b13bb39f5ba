// The block kernels of every length factor: the length-b forward transform
// of one block (radix-2 stages, then the radix-len stage, then the pair stage
// across the two lanes), and the pointwise square or product followed by the
// inverse transform (the same stages mirrored). The radix-len and pair
// stages run on the build's sweep vectors where they fit: four points in
// the AVX builds (a sweep vector carries two radix-len groups; a pair stage
// regroups the 128-bit halves of two sweep vectors first), two otherwise;
// so do the pointwise step and the radix-2 stages whose half-span is a
// multiple of the sweep width. Every width computes the same sums and
// differences of the same points, so the points are equal bit for bit.
#include <cstddef>
#include <cstdint>

#include "kalvex/mul/vst/v2/passes/arithmetic.h"
#include "kalvex/mul/vst/v2/passes/kernel.h"

namespace km_VSTv2 {
namespace {

using O = simd::Narrow;
using A = simd::Arith<O>;
using W = simd::Wide;
using AW = simd::Arith<W>;

// The arithmetic of one call on both vector widths.
struct Widths {
    A narrow;
    AW wide;
    explicit Widths(const Pass& pass) : narrow(pass), wide(pass) {}
};

// One radix-2 stage of half-span h over a block of b points, on vectors of
// one width: forward x[g+i], x[g+i+h] := A + B (reduced in a reducing stage),
// mul(A - B, row[i]); inverse t = mul(x[g+i+h], row[i]), A + t, A - t.
template <class Ops>
void forward_stage(const simd::Arith<Ops>& a, const double* row, double* x, std::size_t b, std::size_t h,
                   bool reducing) {
    using Vec = typename Ops::V;
    for (std::size_t g = 0; g < b; g += 2 * h) {
        for (std::size_t i = 0; i < h; i += Ops::lanes) {
            const Vec u = Ops::load(x + g + i), v = Ops::load(x + g + i + h);
            const Vec sum = Ops::add(u, v);
            Ops::store(x + g + i, reducing ? a.reduce(sum) : sum);
            Ops::store(x + g + i + h, a.mul(Ops::sub(u, v), Ops::load(row + i)));
        }
    }
}

template <class Ops>
void inverse_stage(const simd::Arith<Ops>& a, const double* row, double* x, std::size_t b, std::size_t h) {
    using Vec = typename Ops::V;
    for (std::size_t g = 0; g < b; g += 2 * h) {
        for (std::size_t i = 0; i < h; i += Ops::lanes) {
            const Vec u = Ops::load(x + g + i);
            const Vec t = a.mul(Ops::load(x + g + i + h), Ops::load(row + i));
            Ops::store(x + g + i, Ops::add(u, t));
            Ops::store(x + g + i + h, Ops::sub(u, t));
        }
    }
}

// The pair stages over a block of b points (b a multiple of 16). Forward:
// the vector pair (u0, u1), (y0, y1) becomes (u0 + u1, y0 + y1),
// (u0 - u1, y0 - y1). Inverse: (s0, s1), (d0, d1) becomes (s0 + d0, s0 - d0),
// (s1 + d1, s1 - d1). On four-point vectors, the two 128-bit halves of a
// vector are such a pair: two vectors are regrouped by halves first.
template <class Ops>
void pair_forward_stage(double* x, std::size_t b) {
    using Vec = typename Ops::V;
    if constexpr (Ops::lanes == 4) {
        for (std::size_t t = 0; t < b; t += 8) {
            const Vec p = Ops::load(x + t), q = Ops::load(x + t + 4);
            const Vec u = Ops::lower_halves(p, q), y = Ops::upper_halves(p, q);
            const Vec lo = Ops::lower_pairs(u, y), hi = Ops::upper_pairs(u, y);
            const Vec sum = Ops::add(lo, hi), diff = Ops::sub(lo, hi);
            Ops::store(x + t, Ops::lower_halves(sum, diff));
            Ops::store(x + t + 4, Ops::upper_halves(sum, diff));
        }
    } else {
        for (std::size_t t = 0; t < b; t += 4) {
            const Vec u = Ops::load(x + t), y = Ops::load(x + t + 2);
            const Vec lo = Ops::lower_pairs(u, y), hi = Ops::upper_pairs(u, y);
            Ops::store(x + t, Ops::add(lo, hi));
            Ops::store(x + t + 2, Ops::sub(lo, hi));
        }
    }
}

template <class Ops>
void pair_inverse_stage(double* x, std::size_t b) {
    using Vec = typename Ops::V;
    if constexpr (Ops::lanes == 4) {
        for (std::size_t t = 0; t < b; t += 8) {
            const Vec p = Ops::load(x + t), q = Ops::load(x + t + 4);
            const Vec s = Ops::lower_halves(p, q), d = Ops::upper_halves(p, q);
            const Vec sum = Ops::add(s, d), diff = Ops::sub(s, d);
            const Vec lo = Ops::lower_pairs(sum, diff), hi = Ops::upper_pairs(sum, diff);
            Ops::store(x + t, Ops::lower_halves(lo, hi));
            Ops::store(x + t + 4, Ops::upper_halves(lo, hi));
        }
    } else {
        for (std::size_t t = 0; t < b; t += 4) {
            const Vec s = Ops::load(x + t), d = Ops::load(x + t + 2);
            const Vec sum = Ops::add(s, d), diff = Ops::sub(s, d);
            Ops::store(x + t, Ops::lower_pairs(sum, diff));
            Ops::store(x + t + 2, Ops::upper_pairs(sum, diff));
        }
    }
}

// m* of output k: the index with k * m* = len - 1 (mod len).
constexpr int inverse_index(int len, int k) {
    for (int m = 1; m < len; ++m)
        if ((k * m) % len == len - 1) return m;
    return 0;
}

template <int Len>
struct BlockKernel {
    static constexpr int block_shift = Len == 1 ? 5 : 4;
    static constexpr std::size_t b = std::size_t{Len} << block_shift;
    static_assert(b % 16 == 0, "the pair stages take eight points at a time");

    // Forward radix-2 stages, half-span h from b/2 down to 2*len (row R with
    // len * 2^(R-1) = h). Reducing stages: h = 16 and h = 2 for len 1, only
    // h = 2*len otherwise.
    static void radix2_forward(const Widths& a, const Pass& pass, double* x) {
        int R = block_shift;
        for (std::size_t h = b / 2; h >= 2 * Len; h /= 2, --R) {
            const double* row = pass.forward_column_rows[R];
            const bool reducing = Len == 1 ? (h == 16 || h == 2) : h == 2 * Len;
            if (h % W::lanes == 0) {
                forward_stage(a.wide, row, x, b, h, reducing);
            } else {
                forward_stage(a.narrow, row, x, b, h, reducing);
            }
        }
    }

    // The radix-len stage on each group of len vectors; lane j of vector m
    // is input a_m of lane j's length-len transform. Sweep vectors of four
    // points carry two neighbouring groups.
    static void radix_len_forward(const AW& a, const Pass& pass, double* x) {
        if constexpr (Len > 1) {
            constexpr std::size_t group = 2 * Len;
            AW::Factor root[Len];
            for (int e = 1; e <= Len - 2; ++e) root[e] = a.factor(W::pair(pass.root_powers[e - 1]));
            AW::Factor pair_twiddle[Len];
            for (int k = 1; k < Len; ++k) pair_twiddle[k] = a.factor(W::pair(pass.forward_pair_twiddles[k - 1]));
            for (std::size_t g = 0; g < b; g += group * W::groups) {
                W::V in[Len];
                for (int m = 0; m < Len; ++m) in[m] = W::load_groups(x + g + 2 * m, group);
                W::V product[Len][Len];  // product[m][e] = a_m * r^e
                for (int m = 1; m < Len; ++m)
                    for (int e = 1; e <= Len - 2; ++e) product[m][e] = a.mul(in[m], root[e]);
                W::V total = in[0];
                for (int m = 1; m < Len; ++m) total = W::add(total, in[m]);
                W::store_groups(x + g, group, a.reduce(total));
                for (int k = 1; k < Len; ++k) {
                    const int star = inverse_index(Len, k);
                    W::V s = in[0];
                    for (int m = 1; m < Len; ++m)
                        if (m != star) s = W::add(s, product[m][(k * m) % Len]);
                    s = W::sub(s, in[star]);
                    for (int e = 1; e <= Len - 2; ++e) s = W::sub(s, product[star][e]);
                    W::store_groups(x + g + 2 * k, group, a.mul(s, pair_twiddle[k]));
                }
            }
        }
    }

    static void forward(const Pass& pass, double* x) {
        const Widths a(pass);
        radix2_forward(a, pass, x);
        radix_len_forward(a.wide, pass, x);
        // Last radix-2 butterfly between the two lanes, stored transposed.
        pair_forward_stage<W>(x, b);
    }

    // Inverse pair stage; then the A sides of the next step are reduced.
    static void pair_inverse(const A& a, double* x) {
        pair_inverse_stage<W>(x, b);
        const std::size_t stride = Len == 1 ? 4 : 2 * Len;
        for (std::size_t g = 0; g < b; g += stride) O::store(x + g, a.reduce(O::load(x + g)));
    }

    static void radix_len_inverse(const AW& a, const Pass& pass, double* x) {
        if constexpr (Len > 1) {
            constexpr std::size_t group = 2 * Len;
            AW::Factor inverse_root[Len];  // r^(len - e) = r^-e
            for (int e = 1; e <= Len - 2; ++e) inverse_root[e] = a.factor(W::pair(pass.root_powers[Len - e - 1]));
            AW::Factor pair_twiddle[Len];
            for (int m = 1; m < Len; ++m) pair_twiddle[m] = a.factor(W::pair(pass.inverse_pair_twiddles[m - 1]));
            for (std::size_t g = 0, index = 0; g < b; g += group * W::groups, index += W::groups) {
                W::V c[Len];
                c[0] = W::load_groups(x + g, group);
                for (int m = 1; m < Len; ++m) c[m] = a.mul(W::load_groups(x + g + 2 * m, group), pair_twiddle[m]);
                W::V product[Len][Len];
                for (int m = 1; m < Len; ++m)
                    for (int e = 1; e <= Len - 2; ++e) product[m][e] = a.mul(c[m], inverse_root[e]);
                W::V out[Len];
                out[0] = c[0];
                for (int m = 1; m < Len; ++m) out[0] = W::add(out[0], c[m]);
                for (int k = 1; k < Len; ++k) {
                    const int star = inverse_index(Len, k);
                    W::V s = c[0];
                    for (int m = 1; m < Len; ++m)
                        if (m != star) s = W::add(s, product[m][(k * m) % Len]);
                    s = W::sub(s, c[star]);
                    for (int e = 1; e <= Len - 2; ++e) s = W::sub(s, product[star][e]);
                    out[k] = s;
                }
                // Even groups are the A sides of the first radix-2 stage;
                // odd groups stay as they are.
                const bool even = index % 2 == 0;
                for (int k = 0; k < Len; ++k)
                    W::store_groups(x + g + 2 * k, group, W::even_group(a.reduce(out[k]), out[k], even));
            }
        }
    }

    static void radix2_inverse(const Widths& a, const Pass& pass, double* x) {
        int R = 2;
        for (std::size_t h = 2 * Len; h <= b / 2; h *= 2, ++R) {
            const double* row = pass.inverse_column_rows[R];
            if (h % W::lanes == 0) {
                inverse_stage(a.wide, row, x, b, h);
            } else {
                inverse_stage(a.narrow, row, x, b, h);
            }
            // len 1: the A sides of the last stage (points 0 .. 15) grew
            // through three plain stages.
            if (Len == 1 && h == 8)
                for (std::size_t i = 0; i < 16; i += W::lanes) W::store(x + i, a.wide.reduce(W::load(x + i)));
        }
    }

    static void inverse(const Widths& a, const Pass& pass, double* x) {
        pair_inverse(a.narrow, x);
        radix_len_inverse(a.wide, pass, x);
        radix2_inverse(a, pass, x);
    }

    static void square(const Pass& pass, double* x) {
        const Widths a(pass);
        for (std::size_t i = 0; i < b; i += W::lanes) {
            const W::V v = W::load(x + i);
            W::store(x + i, a.wide.mul(v, v));
        }
        inverse(a, pass, x);
    }

    static void multiply(const Pass& pass, double* x, const double* other) {
        const Widths a(pass);
        for (std::size_t i = 0; i < b; i += W::lanes) W::store(x + i, a.wide.mul(W::load(x + i), W::load(other + i)));
        inverse(a, pass, x);
    }
};

}  // namespace

void Kernel::forward_len1(const Pass& pass, double* block) { BlockKernel<1>::forward(pass, block); }
void Kernel::square_len1(const Pass& pass, double* block) { BlockKernel<1>::square(pass, block); }
void Kernel::multiply_len1(const Pass& pass, double* block, const double* other) {
    BlockKernel<1>::multiply(pass, block, other);
}
void Kernel::forward_len3(const Pass& pass, double* block) { BlockKernel<3>::forward(pass, block); }
void Kernel::square_len3(const Pass& pass, double* block) { BlockKernel<3>::square(pass, block); }
void Kernel::multiply_len3(const Pass& pass, double* block, const double* other) {
    BlockKernel<3>::multiply(pass, block, other);
}
void Kernel::forward_len5(const Pass& pass, double* block) { BlockKernel<5>::forward(pass, block); }
void Kernel::square_len5(const Pass& pass, double* block) { BlockKernel<5>::square(pass, block); }
void Kernel::multiply_len5(const Pass& pass, double* block, const double* other) {
    BlockKernel<5>::multiply(pass, block, other);
}
void Kernel::forward_len7(const Pass& pass, double* block) { BlockKernel<7>::forward(pass, block); }
void Kernel::square_len7(const Pass& pass, double* block) { BlockKernel<7>::square(pass, block); }
void Kernel::multiply_len7(const Pass& pass, double* block, const double* other) {
    BlockKernel<7>::multiply(pass, block, other);
}

bool kernel_triple(int len, KernelTriple& triple) {
    switch (len) {
        case 1: triple = {Kernel::forward_len1, Kernel::square_len1, Kernel::multiply_len1}; return true;
        case 3: triple = {Kernel::forward_len3, Kernel::square_len3, Kernel::multiply_len3}; return true;
        case 5: triple = {Kernel::forward_len5, Kernel::square_len5, Kernel::multiply_len5}; return true;
        case 7: triple = {Kernel::forward_len7, Kernel::square_len7, Kernel::multiply_len7}; return true;
        default: return false;
    }
}

}  // namespace km_VSTv2
