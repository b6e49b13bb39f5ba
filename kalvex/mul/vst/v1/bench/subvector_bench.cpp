// Rates of the two-point butterfly across the two lanes of a vector of two
// doubles, forward and inverse, unrolled one, two and four pairs a step:
// each routine prints its name and vectors per second over at least four
// seconds. Not a test; built with the rest, never run by the suite.
//
//   kalvex_vst_subvector_bench [vectors]   (a multiple of 8; default 4,096)
#include <emmintrin.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/stopwatch.h"

namespace {

constexpr double minimum_seconds = 4.0;
constexpr std::uint64_t passes_per_check = 10'000;

struct Forward {
    // x <- (x0 + x1, y0 + y1), y <- (x0 - x1, y0 - y1)
    static void apply(double* p) {
        const __m128d x = _mm_load_pd(p);
        const __m128d y = _mm_load_pd(p + 2);
        const __m128d lo = _mm_unpacklo_pd(x, y);
        const __m128d hi = _mm_unpackhi_pd(x, y);
        _mm_store_pd(p, _mm_add_pd(lo, hi));
        _mm_store_pd(p + 2, _mm_sub_pd(lo, hi));
    }
};

struct Inverse {
    // x <- (x0 + y0, x0 - y0), y <- (x1 + y1, x1 - y1): twice the input
    // after Forward.
    static void apply(double* p) {
        const __m128d x = _mm_load_pd(p);
        const __m128d y = _mm_load_pd(p + 2);
        const __m128d sum = _mm_add_pd(x, y);
        const __m128d difference = _mm_sub_pd(x, y);
        _mm_store_pd(p, _mm_unpacklo_pd(sum, difference));
        _mm_store_pd(p + 2, _mm_unpackhi_pd(sum, difference));
    }
};

template <typename Butterfly, int Pairs>
void run(const char* name, std::uint64_t vectors) {
    kmb_CON_print("        ");
    kmb_CON_print(name);
    kmb_CON_print("():  ");
    // A zero buffer: the values stay zero, so no exception or denormal
    // slows the loop.
    auto* buffer = static_cast<double*>(std::aligned_alloc(16, 16 * vectors));
    std::memset(buffer, 0, 16 * vectors);
    const kmb_TIM_Stamp start = kmb_TIM_now();
    std::uint64_t count = 0;
    while (kmb_TIM_elapsed(start) < minimum_seconds) {
        for (std::uint64_t pass = 0; pass < passes_per_check; ++pass) {
            for (std::uint64_t v = 0; v < vectors; v += 2 * Pairs) {
                for (int k = 0; k < Pairs; ++k) Butterfly::apply(buffer + 2 * (v + 2 * k));
            }
        }
        count += passes_per_check * vectors;
    }
    kmb_CON_print_g(static_cast<double>(count) / kmb_TIM_elapsed(start));
    kmb_CON_print(" \t Vectors / sec\n");
    std::free(buffer);
}

}  // namespace

struct sfd_t {
    static void subvector_forward_u1(std::uint64_t n) { run<Forward, 1>("sfd_t::subvector_forward_u1", n); }
    static void subvector_inverse_u1(std::uint64_t n) { run<Inverse, 1>("sfd_t::subvector_inverse_u1", n); }
    static void subvector_forward_u2(std::uint64_t n) { run<Forward, 2>("sfd_t::subvector_forward_u2", n); }
    static void subvector_inverse_u2(std::uint64_t n) { run<Inverse, 2>("sfd_t::subvector_inverse_u2", n); }
    static void subvector_forward_u3(std::uint64_t n) { run<Forward, 4>("sfd_t::subvector_forward_u3", n); }
    static void subvector_inverse_u3(std::uint64_t n) { run<Inverse, 4>("sfd_t::subvector_inverse_u3", n); }
};

int main(int argc, char** argv) {
    // Whole steps only: a multiple of 8 vectors suits every unrolling.
    std::uint64_t vectors = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 4'096;
    vectors = vectors < 8 ? 8 : vectors / 8 * 8;
    sfd_t::subvector_forward_u1(vectors);
    sfd_t::subvector_inverse_u1(vectors);
    sfd_t::subvector_forward_u2(vectors);
    sfd_t::subvector_inverse_u2(vectors);
    sfd_t::subvector_forward_u3(vectors);
    sfd_t::subvector_inverse_u3(vectors);
    return 0;
}
