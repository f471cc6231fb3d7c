#include "fft_kernels.h"

namespace dsp::detail {

namespace {

double real_at(const double* samples, std::size_t count, std::size_t i) {
  return i < count ? samples[i] : 0.0;
}

std::complex<double> conj_at(const std::complex<double>* spectrum, std::size_t count, std::size_t i) {
  return i < count ? std::conj(spectrum[i]) : std::complex<double>{};
}

// One butterfly pair of span `half`·2 for every j of a block; all blocks share the twiddles.
// The two spans of a pass are fused so that each element is loaded and stored once per pass.
[[gnu::always_inline]] inline void butterfly(double& ur, double& ui, double& xr, double& xi,
                                             double wr, double wi) {
  const double vr = xr * wr - xi * wi;
  const double vi = xr * wi + xi * wr;
  xr = ur - vr;
  xi = ui - vi;
  ur = ur + vr;
  ui = ui + vi;
}

[[gnu::target_clones("default", "arch=haswell")]] void single_stage(
    double* __restrict re, double* __restrict im, std::size_t n, std::size_t half,
    const double* __restrict wr, const double* __restrict wi) {
  for (std::size_t b = 0; b < n; b += 2 * half) {
    double* __restrict r0 = re + b;
    double* __restrict i0 = im + b;
    double* __restrict r1 = re + b + half;
    double* __restrict i1 = im + b + half;
    for (std::size_t j = 0; j < half; ++j) butterfly(r0[j], i0[j], r1[j], i1[j], wr[j], wi[j]);
  }
}

// Spans 2·half and 4·half in one pass over blocks of 4·half elements.
[[gnu::target_clones("default", "arch=haswell")]] void double_stage(
    double* __restrict re, double* __restrict im, std::size_t n, std::size_t half,
    const double* __restrict w1r, const double* __restrict w1i, const double* __restrict w2r,
    const double* __restrict w2i) {
  for (std::size_t b = 0; b < n; b += 4 * half) {
    double* __restrict r0 = re + b;
    double* __restrict i0 = im + b;
    double* __restrict r1 = r0 + half;
    double* __restrict i1 = i0 + half;
    double* __restrict r2 = r1 + half;
    double* __restrict i2 = i1 + half;
    double* __restrict r3 = r2 + half;
    double* __restrict i3 = i2 + half;
    for (std::size_t j = 0; j < half; ++j) {
      double ar = r0[j], ai = i0[j], br = r1[j], bi = i1[j];
      double cr = r2[j], ci = i2[j], dr = r3[j], di = i3[j];
      butterfly(ar, ai, br, bi, w1r[j], w1i[j]);
      butterfly(cr, ci, dr, di, w1r[j], w1i[j]);
      butterfly(ar, ai, cr, ci, w2r[j], w2i[j]);
      butterfly(br, bi, dr, di, w2r[j + half], w2i[j + half]);
      r0[j] = ar; i0[j] = ai; r1[j] = br; i1[j] = bi;
      r2[j] = cr; i2[j] = ci; r3[j] = dr; i3[j] = di;
    }
  }
}

}  // namespace

void load_real_first_stages(const double* samples, std::size_t count, const std::size_t* rev,
                            std::size_t n, double* re, double* im) {
  for (std::size_t b = 0; b < n; b += 4) {
    const double a = real_at(samples, count, rev[b]);
    const double c = real_at(samples, count, rev[b + 1]);
    const double d = real_at(samples, count, rev[b + 2]);
    const double e = real_at(samples, count, rev[b + 3]);
    const double p0 = a + c, p1 = a - c, p2 = d + e, p3 = d - e;
    re[b] = p0 + p2;
    im[b] = 0.0;
    re[b + 1] = p1;
    im[b + 1] = -p3;
    re[b + 2] = p0 - p2;
    im[b + 2] = 0.0;
    re[b + 3] = p1;
    im[b + 3] = p3;
  }
}

void load_conjugate_first_stages(const std::complex<double>* spectrum, std::size_t count,
                                 const std::size_t* rev, std::size_t n, double* re, double* im) {
  for (std::size_t b = 0; b < n; b += 4) {
    const std::complex<double> a = conj_at(spectrum, count, rev[b]);
    const std::complex<double> c = conj_at(spectrum, count, rev[b + 1]);
    const std::complex<double> d = conj_at(spectrum, count, rev[b + 2]);
    const std::complex<double> e = conj_at(spectrum, count, rev[b + 3]);
    const std::complex<double> p0 = a + c, p1 = a - c, p2 = d + e, p3 = d - e;
    re[b] = p0.real() + p2.real();
    im[b] = p0.imag() + p2.imag();
    re[b + 2] = p0.real() - p2.real();
    im[b + 2] = p0.imag() - p2.imag();
    // p3 times −i is (p3.imag, −p3.real).
    re[b + 1] = p1.real() + p3.imag();
    im[b + 1] = p1.imag() - p3.real();
    re[b + 3] = p1.real() - p3.imag();
    im[b + 3] = p1.imag() + p3.real();
  }
}

void radix2_stages(double* re, double* im, std::size_t n, const double* stage_cos,
                   const double* stage_sin) {
  std::size_t half = 4;
  const double* wr = stage_cos;
  const double* wi = stage_sin;
  while (2 * half <= n) {
    if (4 * half <= n) {
      double_stage(re, im, n, half, wr, wi, wr + half, wi + half);
      wr += 3 * half;
      wi += 3 * half;
      half *= 4;
    } else {
      single_stage(re, im, n, half, wr, wi);
      wr += half;
      wi += half;
      half *= 2;
    }
  }
}

}  // namespace dsp::detail
