// The size tables of the two-lane set: every family from its smallest length.
#include "kalvex/mul/fft/fft_parameters.h"

namespace km_FFTv2 {

constinit const std::span<const TableRow> size_table{two_lane_size_table};
constinit const std::span<const TableRow> exact_table{two_lane_exact_table};

}  // namespace km_FFTv2
