// The size tables of the four-lane set: without the factor-3 and factor-5
// lengths whose odd passes would read below level 4 (codes 30 and 33).
#include "kalvex/mul/fft/fft_parameters.h"

namespace km_FFTv2 {

constinit const std::span<const TableRow> size_table{four_lane_size_table};
constinit const std::span<const TableRow> exact_table{four_lane_exact_table};

}  // namespace km_FFTv2
