#pragma once
// Butterfly kernels of the radix-2 engine. They work in place in the result vector itself, in
// blocks of four values stored as four real parts then four imaginary parts, so that every
// butterfly runs on whole vector registers and no scratch buffer is needed; the last span
// leaves the values interleaved as std::complex.

#include <complex>
#include <cstddef>

namespace dsp::detail {

// Real input packed as z[j] = x[2j] + i·x[2j+1], j < half_n (zero beyond `count` samples),
// gathered in bit-reversed order through the full-length table `rev` and taken through the
// spans 2 and 4, whose twiddles are 1 and −i.
void load_packed_real_first_stages(const double* samples, std::size_t count, const std::size_t* rev,
                                   std::size_t half_n, std::complex<double>* out);

// Complex input, conjugated on the way in (the inverse runs the forward kernels), likewise.
void load_conjugate_first_stages(const std::complex<double>* spectrum, std::size_t count,
                                 const std::size_t* rev, std::size_t n, std::complex<double>* out);
// Spans 8 … n; results become (scale·re, imag_sign·scale·im). stage_cos/stage_sin hold each
// stage's half-span twiddles in turn.
void radix2_stages(std::complex<double>* out, std::size_t n, const double* stage_cos,
                   const double* stage_sin, double scale, double imag_sign);

// A real input of n values runs as one complex transform of n/2 values, z[j] = x[2j] + i·x[2j+1]:
// the radix-2 stages of the even and of the odd samples, two real sequences in one. This splits
// Z (in out[0 … n/2−1]) into E (even samples) and O (odd samples) and applies the span-n stage,
// X[k] = E[k] + W^k·O[k] with W^k = (cos[k], sin[k]); real input gives X[n − k] = conj X[k].
void finish_packed_real(std::complex<double>* out, std::size_t n, const double* cos, const double* sin);

}  // namespace dsp::detail
