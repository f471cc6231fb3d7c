#pragma once
// Inverse DFT of any length, for the windows built in the frequency domain.

#include <complex>
#include <vector>

namespace dsp::detail {

// x[n] = (1/L)·Σ X[k]·e^(+i2πkn/L) for L = spectrum.size(), by FFTW. FFTW's planner is shared
// by the process, so this is to be called from one thread at a time.
std::vector<std::complex<double>> inverse_dft(const std::vector<std::complex<double>>& spectrum);

}  // namespace dsp::detail
