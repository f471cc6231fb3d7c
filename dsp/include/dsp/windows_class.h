#pragma once
// The window generators. Each takes the length as an integer and returns a flat vector of
// doubles; the names keep the generators' own style (capitalised words ending in _Win).

#include <cstdint>
#include <span>
#include <vector>

namespace dsp {

// Longest window any generator builds: a guard against lengths that would exhaust memory.
inline constexpr std::int64_t MAX_WINDOW_LENGTH = std::int64_t{1} << 24;

// Symmetric cosine sum w[n] = Σ (−1)^k a_k cos(k·2πn/(L−1)); L < 2 gives max(L, 1) ones.
std::vector<double> _cosine_window(std::int64_t length, std::span<const double> coefficients);

// Divides by the largest value unless that value is 0 (then the window is returned unscaled).
std::vector<double> _scale_to_peak(std::vector<double> window);

struct EquirippleWindow {
    std::vector<double> w;  // 2N + 1 values
    std::vector<double> n;  // positions −N … N
    std::vector<double> a;  // M + 1 cosine coefficients
};

class Windows_Class {
  public:
    Windows_Class() = delete;

    static std::vector<double> Blackman_E_Win(std::int64_t L);
    static std::vector<double> Blackman_Win(std::int64_t L);
    static std::vector<double> Nuttal_Win(std::int64_t L);
    static std::vector<double> Blackman_Nuttal_Win(std::int64_t L);
    static std::vector<double> Blackman_Harris_4th_Win(std::int64_t L);
    static std::vector<double> Blackman_Harris_7th_Win(std::int64_t L);
    static std::vector<double> Low_Side_Lobe_Win(std::int64_t L);
    // normwin divides by the largest sample so that the peak becomes 1.
    static std::vector<double> Flat_Top_ISO_Win(std::int64_t L, bool normwin = false);
    static std::vector<double> Flat_Top_E_ISO_Win(std::int64_t L, bool normwin = false);
    static std::vector<double> Flat_Top_P401_Win(std::int64_t L, bool normwin = false);
    static std::vector<double> Flat_Top_HFT70_Win(std::int64_t L);
    static std::vector<double> Flat_Top_HFT95_Win(std::int64_t L);
    static std::vector<double> Flat_Top_HFT90D_Win(std::int64_t L);
    static std::vector<double> Flat_Top_HFT116D_Win(std::int64_t L);
    static std::vector<double> Flat_Top_HFT144D_Win(std::int64_t L);
    static std::vector<double> Flat_Top_HFT196D_Win(std::int64_t L);
    static std::vector<double> Flat_Top_HFT223D_Win(std::int64_t L);
    static std::vector<double> Flat_Top_HFT248D_Win(std::int64_t L);

    // Equiripple flat-top of 2N + 1 points with M + 1 cosine terms: unit gain at the frequencies
    // delt (in DFT bins), zero ends, D0 flat-top and DN end conditions. The system must be
    // square (delt.size() + 1 + D0 + DN = M + 1); a singular system throws "Singular matrix".
    // normwin is accepted and has no effect.
    static EquirippleWindow Flat_Top_Perfectly_Flat_Top_and_Equiripple_Win(std::int64_t N, int M, int D0, int DN,
                                                                           std::span<const double> delt,
                                                                           bool normwin = false);

    // The Gegenbauer weight (1 − t²)^(alpha − ½) sampled across N points (alpha ≥ ½ keeps the
    // ends finite).
    static std::vector<double> UltraSpherical_Plim_Win(std::int64_t N, double alpha, bool normwin = true);

    // Ultraspherical window of N points with side lobes RdB below the main lobe, peak 1; with
    // alpha = 0 the Dolph–Chebyshev window. N = 1 gives 1.0 and N = 2 gives 1, 1 (no side lobe
    // to place). Uses FFTW's planner: call from one thread at a time.
    static std::vector<double> UltraSpherical_Win(std::int64_t N, double RdB, double alpha);
    static double UltraSphericalx0(double RdB, std::int64_t M, double alpha);
    static double EstZero(std::int64_t k, std::int64_t M, double alpha);

    // Degree-M Gegenbauer polynomial C_M^alpha(x), or (2/M)·T_M(x) for alpha = 0, by recurrence.
    static double UltraSphericalPoly(double x, std::int64_t M, double alpha);
    static std::vector<double> UltraSphericalPoly(std::span<const double> x, std::int64_t M, double alpha);
    // UltraSphericalPoly, negated when alpha < 0.
    static double USP(double x, std::int64_t M, double alpha);
    static std::vector<double> USP(std::span<const double> x, std::int64_t M, double alpha);
    static double USP_R(double x, std::int64_t M, double alpha, double RM);
    static std::vector<double> USP_R(std::span<const double> x, std::int64_t M, double alpha, double RM);
};

}  // namespace dsp
