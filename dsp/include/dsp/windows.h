#pragma once
// The DFT window catalogue: kinds, labels, the builder for a length, and the window cache.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dsp {

struct WindowType {
    std::string_view key;
    std::string_view label;
};

inline constexpr std::string_view DEFAULT_WINDOW_KIND = "rectangular";

// In the order every list and menu offers them.
inline constexpr std::array<WindowType, 22> WINDOW_TYPES = {{
    {"rectangular", "Rectangular"},
    {"blackman_exact", "Exact Blackman"},
    {"blackman", "Blackman"},
    {"nuttall", "Nuttall"},
    {"blackman_nuttall", "Blackman\u2013Nuttall"},
    {"blackman_harris_4", "4-term Blackman\u2013Harris"},
    {"blackman_harris_7", "7-term Blackman\u2013Harris"},
    {"low_side_lobe", "Low side-lobe"},
    {"flat_top_iso", "ISO flat-top"},
    {"flat_top_e_iso", "Enhanced ISO (E-ISO) flat-top"},
    {"flat_top_p401", "HP P401 flat-top"},
    {"hft70", "HFT70 flat-top"},
    {"hft95", "HFT95 flat-top"},
    {"hft90d", "HFT90D flat-top"},
    {"hft116d", "HFT116D flat-top"},
    {"hft144d", "HFT144D flat-top"},
    {"hft196d", "HFT196D flat-top"},
    {"hft223d", "HFT223D flat-top"},
    {"hft248d", "HFT248D flat-top"},
    {"flat_top_zemba", "Perfectly flat-top / equiripple"},
    {"ultraspherical_plim", "Ultraspherical (Plim)"},
    {"ultraspherical", "Ultraspherical"},
}};

// True for a key of WINDOW_TYPES.
bool is_window_kind(std::string_view kind) noexcept;

// The label of a known key; "Rectangular" for anything else.
std::string_view window_label(std::string_view kind) noexcept;

// Piecewise-linear resampling of `window` onto `length` equally spaced positions spanning the
// same interval (ends kept); a window of fewer than two values resamples to ones.
std::vector<double> _resample(std::span<const double> window, std::int64_t length);

// The catalogue's equiripple flat-top: computed at 2K + 1 points, K = max(1, ⌊(L − 1)/2⌋), and
// resampled to L. For L ≤ 6 the design system is singular; those lengths get HFT90D.
std::vector<double> _zemba_flat_top(std::int64_t L);
std::vector<double> _ultraspherical_plim(std::int64_t L);
std::vector<double> _ultraspherical(std::int64_t L);

// The window of a kind at a length, exactly max(1, length) values; unknown kinds are rectangular.
std::vector<double> build_window(std::string_view kind, std::int64_t length);

// Holds the window of the kind in use at the last length asked for, so that a sliding view
// does not rebuild its taper every frame.
class DftWindowCache {
  public:
    const std::string& kind() const noexcept { return kind_; }
    // An unknown key means "rectangular"; changing the kind drops the stored samples.
    void set_kind(std::string_view kind);
    // max(1, length) values; the reference stays valid until the next set_kind or samples call.
    const std::vector<double>& samples(std::int64_t length);

  private:
    std::string kind_{DEFAULT_WINDOW_KIND};
    std::optional<std::vector<double>> samples_;
};

}  // namespace dsp
