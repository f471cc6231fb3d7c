/*
 * Builds any catalogued window from its key and a length. build_window looks the key up in a table
 * of generators that take the length alone, and resamples the result if its size differs from the
 * request. DftWindowCache keeps the last window built and rebuilds it only when the kind or the
 * length changes. Unknown keys never fail, but the fallbacks differ: the lookup uses the
 * rectangular window, the cache the default kind.
 */
#include "dsp/windows.h"

#include <algorithm>
#include <cmath>

#include "dsp/windows_class.h"
#include "window_length.h"

namespace dsp {

namespace {

using Generator = std::vector<double> (*)(std::int64_t);

// The generator is a plain function pointer, so the table can be constexpr; the lambdas in it
// convert because they capture nothing.
struct Builder {
    std::string_view key;
    Generator generate;
};

std::vector<double> rectangular(std::int64_t L) {
    return std::vector<double>(detail::checked_window_length(L, 1), 1.0);
}

// Every kind as a function of the length alone, in catalogue order.
constexpr std::array<Builder, 22> BUILDERS = {{
    {"rectangular", rectangular},
    {"blackman_exact", Windows_Class::Blackman_E_Win},
    {"blackman", Windows_Class::Blackman_Win},
    {"nuttall", Windows_Class::Nuttal_Win},
    {"blackman_nuttall", Windows_Class::Blackman_Nuttal_Win},
    {"blackman_harris_4", Windows_Class::Blackman_Harris_4th_Win},
    {"blackman_harris_7", Windows_Class::Blackman_Harris_7th_Win},
    {"low_side_lobe", Windows_Class::Low_Side_Lobe_Win},
    {"flat_top_iso", [](std::int64_t L) { return Windows_Class::Flat_Top_ISO_Win(L, false); }},
    {"flat_top_e_iso", [](std::int64_t L) { return Windows_Class::Flat_Top_E_ISO_Win(L, false); }},
    {"flat_top_p401", [](std::int64_t L) { return Windows_Class::Flat_Top_P401_Win(L, false); }},
    {"hft70", Windows_Class::Flat_Top_HFT70_Win},
    {"hft95", Windows_Class::Flat_Top_HFT95_Win},
    {"hft90d", Windows_Class::Flat_Top_HFT90D_Win},
    {"hft116d", Windows_Class::Flat_Top_HFT116D_Win},
    {"hft144d", Windows_Class::Flat_Top_HFT144D_Win},
    {"hft196d", Windows_Class::Flat_Top_HFT196D_Win},
    {"hft223d", Windows_Class::Flat_Top_HFT223D_Win},
    {"hft248d", Windows_Class::Flat_Top_HFT248D_Win},
    {"flat_top_zemba", _zemba_flat_top},
    {"ultraspherical_plim", _ultraspherical_plim},
    {"ultraspherical", _ultraspherical},
}};

// Compares keys position by position at compile time, so a kind added, removed or moved in only
// one of the two tables stops the build.
constexpr bool builders_follow_catalogue() {
    for (std::size_t i = 0; i < BUILDERS.size(); ++i) {
        if (BUILDERS[i].key != WINDOW_TYPES[i].key) return false;
    }
    return BUILDERS.size() == WINDOW_TYPES.size();
}
static_assert(builders_follow_catalogue(), "every catalogue kind needs its builder, in order");

Generator generator_for(std::string_view kind) {
    for (const Builder& builder : BUILDERS) {
        if (builder.key == kind) return builder.generate;
    }
    return rectangular;
}

// Interpolates the old samples at position j·(S − 1)/(L − 1) counted from the nearer end, so a
// symmetric window stays symmetric to the bit.
double interpolate_from_nearer_end(std::span<const double> v, std::size_t j, std::size_t L) {
    const std::size_t S = v.size();
    // Positions past the middle are mirrored and read from the other end. With S = 3 and L = 5, j
    // = 1 lies halfway between v[0] and v[1], and j = 3 halfway between v[2] and v[1].
    const bool upper = 2 * j > L - 1;
    const std::size_t jj = upper ? L - 1 - j : j;
    // Needs L of at least 2 for the division, and the S − 2 below needs two old samples; _resample
    // handles the shorter cases first.
    const double position = static_cast<double>(jj) * static_cast<double>(S - 1) / static_cast<double>(L - 1);
    const auto i = std::min(static_cast<std::size_t>(position), S - 2);
    const double fraction = position - static_cast<double>(i);
    const double first = upper ? v[S - 1 - i] : v[i];
    const double second = upper ? v[S - 2 - i] : v[i + 1];
    return first + (second - first) * fraction;
}

}  // namespace

bool is_window_kind(std::string_view kind) noexcept {
    return std::any_of(WINDOW_TYPES.begin(), WINDOW_TYPES.end(),
                       [kind](const WindowType& type) { return type.key == kind; });
}

// An unknown kind gets the first label. The static_assert above ties that entry to the rectangular
// key, so the label agrees with the window generator_for falls back on.
std::string_view window_label(std::string_view kind) noexcept {
    for (const WindowType& type : WINDOW_TYPES) {
        if (type.key == kind) return type.label;
    }
    return WINDOW_TYPES.front().label;
}

std::vector<double> _resample(std::span<const double> window, std::int64_t length) {
    const std::size_t L = detail::checked_window_length(length, 1);
    if (window.size() == L) return {window.begin(), window.end()};
    // Fewer than two samples give no slope to interpolate, so the result is flat. Testing this
    // before the next line also keeps front() off an empty window.
    if (window.size() < 2) return std::vector<double>(L, 1.0);
    if (L == 1) return {window.front()};
    std::vector<double> out(L);
    for (std::size_t j = 0; j < L; ++j) out[j] = interpolate_from_nearer_end(window, j, L);
    return out;
}

std::vector<double> _zemba_flat_top(std::int64_t L) {
    // K ≤ 2 leaves the design system singular (exactly for K = 1, to rounding for K = 2): use a
    // fixed five-term flat-top of the same kind, zero and smooth at both ends.
    if (L <= 6) return Windows_Class::Flat_Top_HFT90D_Win(L);
    // The design depends on K alone, so L = 7 and L = 8 both use K = 3; _resample then brings the
    // result to exactly L values.
    const std::int64_t K = std::max<std::int64_t>(1, (L - 1) / 2);
    constexpr double CENTRE_GAIN[] = {0.0};
    const EquirippleWindow design =
        Windows_Class::Flat_Top_Perfectly_Flat_Top_and_Equiripple_Win(K, 4, 2, 1, CENTRE_GAIN, false);
    return _resample(design.w, L);
}

// With alpha = 1 the exponent alpha − 0.5 is a half, so the window is the semicircle √(1 − t²):
// for L = 5 the values are 0, 0.866, 1, 0.866, 0.
std::vector<double> _ultraspherical_plim(std::int64_t L) {
    return Windows_Class::UltraSpherical_Plim_Win(L, 1.0, true);
}

// Alpha = 0 selects the Dolph–Chebyshev case in closed form; 60 dB asks for a main lobe 10^(60/20)
// = 1000 times the side-lobe height.
std::vector<double> _ultraspherical(std::int64_t L) {
    return Windows_Class::UltraSpherical_Win(L, 60.0, 0.0);
}

// Lengths below 1 are raised to 1, so zero or a negative length yields a single value.
std::vector<double> build_window(std::string_view kind, std::int64_t length) {
    const std::int64_t count = std::max<std::int64_t>(1, length);
    std::vector<double> built = generator_for(kind)(count);
    if (built.size() == static_cast<std::size_t>(count)) return built;
    return _resample(built, count);
}

// The name is resolved before the comparison, so an unknown name while the default is active keeps
// the samples already built.
void DftWindowCache::set_kind(std::string_view kind) {
    const std::string_view known = is_window_kind(kind) ? kind : DEFAULT_WINDOW_KIND;
    if (known == kind_) return;
    kind_ = std::string(known);
    samples_.reset();
}

// The size of the stored vector serves as the cache key for the length, with the same lower limit
// of 1 as build_window. The returned reference refers to the cache's own storage: a later call
// with another length, or a change of kind, invalidates its contents.
const std::vector<double>& DftWindowCache::samples(std::int64_t length) {
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(1, length));
    if (!samples_ || samples_->size() != count) samples_ = build_window(kind_, length);
    return *samples_;
}

}  // namespace dsp
