#pragma once
// Radix-2 FFT engine of one fixed power-of-two length and the spectra derived from it.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dsp {

// Smallest and largest window length the time–frequency view offers.
inline constexpr std::size_t MIN_FFT_LENGTH = 4;
inline constexpr std::size_t MAX_FFT_LENGTH = 65536;
// The autocorrelation view runs its engine at twice the window length.
inline constexpr std::size_t MAX_DOUBLE_FFT_LENGTH = 2 * MAX_FFT_LENGTH;

// True when n >= 2 and n has a single bit set (1 is not a power of two here).
bool is_power_of_two(std::int64_t n) noexcept;

// The allowed window length nearest to n; ties go to the lower power of two.
std::size_t nearest_fft_length(std::int64_t n) noexcept;

// Bit-reversal permutation of 0 … n−1 over (bit length of n) − 1 bits.
std::vector<std::size_t> bit_reverse_indices(std::size_t n);

// Element-wise four-quadrant phase in degrees, in [−180, 180]; only an exact 0 + 0i gives 0.
// Throws std::invalid_argument when the two vectors differ in length.
std::vector<double> dft_phase_degrees(std::span<const double> real, std::span<const double> imag);

struct AutocorrelationResult {
    std::vector<double> lags;
    std::vector<double> values;
};

struct MagnitudeSpectrum {
    std::vector<double> bins;
    std::vector<double> magnitude;
};

struct MagnitudePhaseSpectrum {
    std::vector<double> bins;
    std::vector<double> magnitude;
    std::vector<double> phase;
};

struct PeriodogramSpectrum {
    std::vector<double> bins;
    std::vector<double> periodogram;
};

// One engine for one length n (a power of two in [MIN_FFT_LENGTH, MAX_DOUBLE_FFT_LENGTH]).
// Every table is built by the constructor; the transforms only read them, so one engine may
// serve any number of calls in any order, from any number of threads.
class FftLookupTable {
  public:
    // Throws std::invalid_argument for a length that is not a power of two or out of range.
    explicit FftLookupTable(std::int64_t n);

    std::size_t n() const noexcept { return n_; }
    // cos()[k] = cos(2πk/n), sin()[k] = −sin(2πk/n): (cos[k], sin[k]) is e^(−i2πk/n).
    const std::vector<double>& cos() const noexcept { return cos_; }
    const std::vector<double>& sin() const noexcept { return sin_; }
    const std::vector<std::size_t>& rev() const noexcept { return rev_; }

    // Unnormalised forward DFT of real input, zero-padded or cut to n values.
    std::vector<std::complex<double>> transform(std::span<const double> samples) const;
    // Inverse DFT scaled by 1/n of complex input, zero-padded or cut to n values.
    std::vector<std::complex<double>> inverse_transform(std::span<const std::complex<double>> spectrum) const;

    // Raw linear autocorrelation sums (no division) of up to n/2 samples; with remove_dc the
    // DC bin of the power spectrum is cleared, which lowers every lag by (Σx)²/n.
    AutocorrelationResult autocorrelation(std::span<const double> samples, std::int64_t lags,
                                          bool remove_dc = false) const;

    // |X[k]|/n for k = 0 … n/2 (not doubled, divided by n even when zero-padded).
    MagnitudeSpectrum magnitude_spectrum(std::span<const double> samples) const;
    MagnitudePhaseSpectrum magnitude_phase_spectrum(std::span<const double> samples) const;
    // |X[k]|² for k = 0 … n/2, unscaled.
    PeriodogramSpectrum periodogram_spectrum(std::span<const double> samples) const;

  private:
    // The transform into n values at `out`, every one of which it writes.
    void transform_into(std::span<const double> samples, std::complex<double>* out) const;
    std::vector<double> half_spectrum_bins() const;

    std::size_t n_;
    std::vector<double> cos_;
    std::vector<double> sin_;
    std::vector<std::size_t> rev_;
    // Twiddles of the stages of span 8 … n, laid out stage after stage so that each stage reads
    // its half-span factors contiguously: derived from cos_/sin_ once, here.
    std::vector<double> stage_cos_;
    std::vector<double> stage_sin_;
};

}  // namespace dsp
