#include "inverse_dft.h"

#include <fftw3.h>

#include <memory>
#include <stdexcept>

namespace dsp::detail {

namespace {

struct PlanDestroy {
    void operator()(fftw_plan_s* plan) const { fftw_destroy_plan(plan); }
};

}  // namespace

std::vector<std::complex<double>> inverse_dft(const std::vector<std::complex<double>>& spectrum) {
    const std::size_t length = spectrum.size();
    if (length == 0) return {};
    std::vector<std::complex<double>> in = spectrum;
    std::vector<std::complex<double>> out(length);
    // std::complex<double> is layout-compatible with fftw_complex, as FFTW documents.
    auto* in_data = reinterpret_cast<fftw_complex*>(in.data());
    auto* out_data = reinterpret_cast<fftw_complex*>(out.data());
    // FFTW_ESTIMATE plans without touching the arrays and costs little for a one-off transform.
    const std::unique_ptr<fftw_plan_s, PlanDestroy> plan(
        fftw_plan_dft_1d(static_cast<int>(length), in_data, out_data, FFTW_BACKWARD, FFTW_ESTIMATE));
    if (!plan) throw std::runtime_error("inverse DFT: FFTW could not plan a transform of this length");
    fftw_execute(plan.get());
    const double scale = 1.0 / static_cast<double>(length);
    for (auto& v : out) v *= scale;
    return out;
}

}  // namespace dsp::detail
