// The "FFT: " code-path line of the modules screen. The SSE3, SSE4.1 and AVX
// builds multiply with the FFTv2 module, the AVX2 and XOP builds with FFTv3;
// each module reports its own kernel label in its own colour.
#pragma once

// Which FFT module this executable's kernels belong to.
enum class km_FFT_Module { v2, v3 };
km_FFT_Module km_FFT_module();

// "FFT: \t" with the kernel label (bright yellow), then an empty line.
void km_FFTv2_print_info();
// "FFT: \t" with the kernel label (bright purple), then an empty line.
void km_FFTv3_print_info();
