// The top recursion step of the 128-bit build. Its kernels transform one half
// of the point buffer at a time (sub-transforms 0 and 1 in the first half, 2
// and 3 in the second), so the step that the 256-bit build makes with one call
// per buffer is made here per half. The order is fixed: the forward pass
// before the sub-transforms, the inverse pass after them, the first half
// before the second.
#include <cstddef>

#include "kalvex/mul/fftv3/fftv3.h"

namespace km_FFTv3 {
namespace {

// The second half starts 16 * f * 2^(d - 2) bytes, that is 4c bytes or c / 2
// doubles, after the first.
constexpr std::size_t second_half(int32_t family, int depth) {
    return (static_cast<std::size_t>(family) << depth) / 2;
}

template <int32_t Family>
void forward_split(const table_t& table, const boundary_t& pass, double* buffer, const int32_t* source, int d) {
    first_forward_pass(pass, buffer, source, Family, d);
    forward_transform(table, Family, buffer, d - 3);
    forward_transform(table, Family, buffer + second_half(Family, d), d - 3);
}

template <int32_t Family>
km_u32 inverse_sqr(const table_t& table, const boundary_t& pass, double* buffer, int32_t* output, int d, int bits) {
    inverse_sqr_transform(table, Family, buffer, d - 3);
    inverse_sqr_transform(table, Family, buffer + second_half(Family, d), d - 3);
    return last_inverse_pass(pass, buffer, output, Family, d, bits);
}

template <int32_t Family>
km_u32 inverse_mul(const table_t& table, const boundary_t& pass, double* buffer, const double* other,
                   int32_t* output, int d, int bits) {
    inverse_mul_transform(table, Family, buffer, other, d - 3);
    const std::size_t half = second_half(Family, d);
    inverse_mul_transform(table, Family, buffer + half, other + half, d - 3);
    return last_inverse_pass(pass, buffer, output, Family, d, bits);
}

}  // namespace

void table_t::forward_split_r1(const boundary_t& pass, double* buffer, const int32_t* source, int d) const {
    forward_split<1>(*this, pass, buffer, source, d);
}
void table_t::forward_split_r3(const boundary_t& pass, double* buffer, const int32_t* source, int d) const {
    forward_split<3>(*this, pass, buffer, source, d);
}
void table_t::forward_split_r5(const boundary_t& pass, double* buffer, const int32_t* source, int d) const {
    forward_split<5>(*this, pass, buffer, source, d);
}

km_u32 table_t::inverse_sqr_r1(const boundary_t& pass, double* buffer, int32_t* output, int d, int bits) const {
    return inverse_sqr<1>(*this, pass, buffer, output, d, bits);
}
km_u32 table_t::inverse_sqr_r3(const boundary_t& pass, double* buffer, int32_t* output, int d, int bits) const {
    return inverse_sqr<3>(*this, pass, buffer, output, d, bits);
}
km_u32 table_t::inverse_sqr_r5(const boundary_t& pass, double* buffer, int32_t* output, int d, int bits) const {
    return inverse_sqr<5>(*this, pass, buffer, output, d, bits);
}

km_u32 table_t::inverse_mul_r1(const boundary_t& pass, double* buffer, const double* other, int32_t* output, int d,
                               int bits) const {
    return inverse_mul<1>(*this, pass, buffer, other, output, d, bits);
}
km_u32 table_t::inverse_mul_r3(const boundary_t& pass, double* buffer, const double* other, int32_t* output, int d,
                               int bits) const {
    return inverse_mul<3>(*this, pass, buffer, other, output, d, bits);
}
km_u32 table_t::inverse_mul_r5(const boundary_t& pass, double* buffer, const double* other, int32_t* output, int d,
                               int bits) const {
    return inverse_mul<5>(*this, pass, buffer, other, output, d, bits);
}

}  // namespace km_FFTv3
