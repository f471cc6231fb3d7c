#pragma once
// Butterfly kernels of the radix-2 engine on split (real, imaginary) buffers.

#include <complex>
#include <cstddef>

namespace dsp::detail {

// Bit-reversal copy of `count` real samples (the rest zero) fused with the spans 2 and 4,
// whose twiddles are 1 and −i.
void load_real_first_stages(const double* samples, std::size_t count, const std::size_t* rev,
                            std::size_t n, double* re, double* im);

// The same for complex input, conjugated on the way in (the inverse runs the forward kernels).
void load_conjugate_first_stages(const std::complex<double>* spectrum, std::size_t count,
                                 const std::size_t* rev, std::size_t n, double* re, double* im);

// Spans 8 … n in place; stage_cos/stage_sin hold each stage's half-span twiddles in turn.
void radix2_stages(double* re, double* im, std::size_t n, const double* stage_cos,
                   const double* stage_sin);

}  // namespace dsp::detail
