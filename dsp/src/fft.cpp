#include "dsp/fft.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

#include "fft_kernels.h"

namespace dsp {

bool is_power_of_two(std::int64_t n) noexcept {
    return n >= 2 && (n & (n - 1)) == 0;
}

std::size_t nearest_fft_length(std::int64_t n) noexcept {
    const auto lowest = static_cast<std::int64_t>(MIN_FFT_LENGTH);
    const auto highest = static_cast<std::int64_t>(MAX_FFT_LENGTH);
    if (n <= lowest) return MIN_FFT_LENGTH;
    if (n >= highest) return MAX_FFT_LENGTH;
    const auto lower = static_cast<std::int64_t>(std::bit_floor(static_cast<std::uint64_t>(n)));
    const std::int64_t upper = 2 * lower;
    const std::int64_t chosen = (n - lower <= upper - n) ? std::max(lowest, lower) : std::min(highest, upper);
    return static_cast<std::size_t>(chosen);
}

std::vector<std::size_t> bit_reverse_indices(std::size_t n) {
    const int bits = n == 0 ? 0 : static_cast<int>(std::bit_width(n)) - 1;
    std::vector<std::size_t> rev(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t mirrored = 0;
        for (int b = 0; b < bits; ++b) mirrored |= ((i >> b) & 1U) << (bits - 1 - b);
        rev[i] = mirrored;
    }
    return rev;
}

namespace {

double phase_degrees(double re, double im) {
    // NaN fails every comparison below and would come out as a made-up ±180.
    if (std::isnan(re) || std::isnan(im)) return std::numeric_limits<double>::quiet_NaN();
    const double a = std::fabs(re);
    const double b = std::fabs(im);
    double beta = 0.0;
    if (a > 0.0) {
        beta = std::atan(b / a) * (180.0 / std::numbers::pi);
    } else if (b > 0.0) {
        beta = 90.0;
    }
    // A negative zero counts as ≥ 0, hence comparisons rather than signbit.
    if (re >= 0.0) return im >= 0.0 ? beta : -beta;
    return im >= 0.0 ? 180.0 - beta : beta - 180.0;
}

}  // namespace

std::vector<double> dft_phase_degrees(std::span<const double> real, std::span<const double> imag) {
    if (real.size() != imag.size()) {
        throw std::invalid_argument("dft_phase_degrees: real and imaginary parts differ in length (" +
                                    std::to_string(real.size()) + " and " + std::to_string(imag.size()) + ").");
    }
    std::vector<double> phase(real.size());
    for (std::size_t k = 0; k < real.size(); ++k) phase[k] = phase_degrees(real[k], imag[k]);
    return phase;
}

FftLookupTable::FftLookupTable(std::int64_t n) {
    if (!is_power_of_two(n)) {
        throw std::invalid_argument("FFT length must be a power of 2, got " + std::to_string(n) + ".");
    }
    if (n < static_cast<std::int64_t>(MIN_FFT_LENGTH) || n > static_cast<std::int64_t>(MAX_DOUBLE_FFT_LENGTH)) {
        throw std::invalid_argument("FFT length must be between " + std::to_string(MIN_FFT_LENGTH) + " and " +
                                    std::to_string(MAX_DOUBLE_FFT_LENGTH) + ".");
    }
    n_ = static_cast<std::size_t>(n);
    cos_.resize(n_);
    sin_.resize(n_);
    for (std::size_t k = 0; k < n_; ++k) {
        const double theta = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n_);
        cos_[k] = std::cos(theta);
        sin_[k] = -std::sin(theta);
    }
    rev_ = bit_reverse_indices(n_);
    for (std::size_t span = 8; span <= n_; span *= 2) {
        const std::size_t step = n_ / span;
        for (std::size_t j = 0; j < span / 2; ++j) {
            stage_cos_.push_back(cos_[j * step]);
            stage_sin_.push_back(sin_[j * step]);
        }
    }
}

namespace {

using Complex = std::complex<double>;

// The DFT of four real values by the radix-2 butterflies themselves.
void four_point_transform(std::span<const double> x, Complex* out) {
    const auto at = [&](std::size_t i) { return i < x.size() ? x[i] : 0.0; };
    const double p0 = at(0) + at(2), p1 = at(0) - at(2), p2 = at(1) + at(3), p3 = at(1) - at(3);
    out[0] = p0 + p2;
    out[1] = {p1, -p3};
    out[2] = p0 - p2;
    out[3] = {p1, p3};
}

}  // namespace

void FftLookupTable::transform_into(std::span<const double> samples, std::complex<double>* out) const {
    const std::span<const double> used = samples.first(std::min(samples.size(), n_));
    if (n_ == MIN_FFT_LENGTH) {
        four_point_transform(used, out);
        return;
    }
    detail::packed_real_transform(used.data(), used.size(), rev_.data(), n_, stage_cos_.data(), stage_sin_.data(),
                                  cos_.data(), sin_.data(), out);
}

std::vector<std::complex<double>> FftLookupTable::transform(std::span<const double> samples) const {
    std::vector<std::complex<double>> out(n_);
    transform_into(samples, out.data());
    return out;
}

std::vector<std::complex<double>> FftLookupTable::inverse_transform(
    std::span<const std::complex<double>> spectrum) const {
    // The inverse is the forward transform of the conjugate, conjugated: the butterflies are the
    // exact mirror images of those with conjugated twiddles.
    std::vector<std::complex<double>> out(n_);
    detail::load_conjugate_first_stages(spectrum.data(), std::min(spectrum.size(), n_), rev_.data(), n_, out.data());
    detail::radix2_stages(out.data(), n_, stage_cos_.data(), stage_sin_.data(), 1.0 / static_cast<double>(n_), -1.0);
    return out;
}

AutocorrelationResult FftLookupTable::autocorrelation(std::span<const double> samples, std::int64_t lags,
                                                      bool remove_dc) const {
    std::vector<std::complex<double>> spectrum(n_);
    transform_into(samples, spectrum.data());
    std::vector<double> power(n_);
    for (std::size_t k = 0; k < n_; ++k) {
        power[k] = spectrum[k].real() * spectrum[k].real() + spectrum[k].imag() * spectrum[k].imag();
    }
    if (remove_dc) power[0] = 0.0;
    // The power spectrum of real samples is real and even (power[n − k] = power[k] exactly, the
    // upper half being conjugates), so its inverse DFT equals its forward DFT divided by n, and
    // the fast real-input transform serves; the spectrum's buffer takes the result.
    transform_into(power, spectrum.data());
    const double scale = 1.0 / static_cast<double>(n_);
    const auto count = static_cast<std::size_t>(std::clamp<std::int64_t>(lags, 0, static_cast<std::int64_t>(n_)));
    AutocorrelationResult result;
    result.lags.resize(count);
    result.values.resize(count);
    for (std::size_t m = 0; m < count; ++m) {
        result.lags[m] = static_cast<double>(m);
        result.values[m] = spectrum[m].real() * scale;
    }
    return result;
}

std::vector<double> FftLookupTable::half_spectrum_bins() const {
    std::vector<double> bins(n_ / 2 + 1);
    for (std::size_t k = 0; k < bins.size(); ++k) bins[k] = static_cast<double>(k);
    return bins;
}

namespace {

// Whether re² + im² left the normal range: the squares overflow beyond about 1e154 and lose
// precision or vanish below about 1e-154. Exact zeros and NaN do not count.
[[gnu::always_inline]] inline bool squares_out_of_range(double re, double im, double squares) {
    return ((squares < DBL_MIN) & ((re != 0.0) | (im != 0.0))) | (squares > DBL_MAX);
}

// magnitude[k] = |x[k]| / n for the interleaved parts x, by the plain root of the squared sum:
// unlike hypot it vectorises, and is several times faster. Returns how many bins' squares
// were out of range, whose results are off.
[[gnu::target_clones("default", "arch=x86-64-v3")]] std::size_t root_magnitudes(const double* x, double* magnitude,
                                                                                std::size_t count, double n) {
    std::size_t out_of_range = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const double re = x[2 * k], im = x[2 * k + 1];
        const double squares = re * re + im * im;
        out_of_range += squares_out_of_range(re, im, squares);
        magnitude[k] = std::sqrt(squares) / n;
    }
    return out_of_range;
}

void magnitudes_into(const std::vector<std::complex<double>>& x, std::vector<double>& magnitude, double n) {
    if (root_magnitudes(reinterpret_cast<const double*>(x.data()), magnitude.data(), magnitude.size(), n) == 0) {
        return;
    }
    // hypot scales instead of squaring; only the bins out of range pay for it.
    for (std::size_t k = 0; k < magnitude.size(); ++k) {
        const double re = x[k].real(), im = x[k].imag();
        if (squares_out_of_range(re, im, re * re + im * im)) magnitude[k] = std::hypot(re, im) / n;
    }
}

}  // namespace

MagnitudeSpectrum FftLookupTable::magnitude_spectrum(std::span<const double> samples) const {
    const auto x = transform(samples);
    MagnitudeSpectrum result{half_spectrum_bins(), std::vector<double>(n_ / 2 + 1)};
    magnitudes_into(x, result.magnitude, static_cast<double>(n_));
    return result;
}

MagnitudePhaseSpectrum FftLookupTable::magnitude_phase_spectrum(std::span<const double> samples) const {
    const auto x = transform(samples);
    const std::size_t count = n_ / 2 + 1;
    MagnitudePhaseSpectrum result{half_spectrum_bins(), std::vector<double>(count), std::vector<double>(count)};
    magnitudes_into(x, result.magnitude, static_cast<double>(n_));
    for (std::size_t k = 0; k < count; ++k) result.phase[k] = phase_degrees(x[k].real(), x[k].imag());
    return result;
}

PeriodogramSpectrum FftLookupTable::periodogram_spectrum(std::span<const double> samples) const {
    const auto x = transform(samples);
    PeriodogramSpectrum result{half_spectrum_bins(), std::vector<double>(n_ / 2 + 1)};
    for (std::size_t k = 0; k < result.periodogram.size(); ++k) {
        result.periodogram[k] = x[k].real() * x[k].real() + x[k].imag() * x[k].imag();
    }
    return result;
}

}  // namespace dsp
