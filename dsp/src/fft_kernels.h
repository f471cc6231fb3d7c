#pragma once
// Butterfly kernels of the radix-2 engine. They work in place in the result vector itself, in
// blocks of four values stored as four real parts then four imaginary parts, so that every
// butterfly runs on whole vector registers and no scratch buffer is needed; the last span
// leaves the values interleaved as std::complex. (A fresh scratch buffer per call would also
// cost page faults at the larger lengths.)

#include <complex>
#include <cstddef>

namespace dsp::detail {

// The DFT of `count` real samples (zero-padded to n ≥ 8), written into all n values of `out`.
// The real input runs as one complex transform of n/2 values, z[j] = x[2j] + i·x[2j+1]: the
// radix-2 stages of the even and of the odd samples, two real sequences in one; the span-n
// stage then combines them, X[k] = E[k] + W^k·O[k] with W^k = (cos[k], sin[k]), and real
// input gives X[n − k] = conj X[k]. The half-length bit reversal is rev[2j].
void packed_real_transform(const double* samples, std::size_t count, const std::size_t* rev, std::size_t n,
                           const double* stage_cos, const double* stage_sin, const double* cos, const double* sin,
                           std::complex<double>* out);

// Bit-reversal gather of `count` complex values (the rest zero), conjugated on the way in (the
// inverse runs the forward kernels), fused with the spans 2 and 4, whose twiddles are 1 and −i.
void load_conjugate_first_stages(const std::complex<double>* spectrum, std::size_t count, const std::size_t* rev,
                                 std::size_t n, std::complex<double>* out);

// Spans 8 … n; results become (scale·re, imag_sign·scale·im). stage_cos/stage_sin hold each
// stage's half-span twiddles in turn.
void radix2_stages(std::complex<double>* out, std::size_t n, const double* stage_cos, const double* stage_sin,
                   double scale, double imag_sign);

}  // namespace dsp::detail
