#pragma once
// The signal-processing library: FFT engine and DFT windows.

namespace dsp {

const char* library_name() noexcept;

}  // namespace dsp
