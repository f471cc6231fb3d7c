#!/usr/bin/python3
"""Writes the expected window values of the catalogue tests from independent formulas.

Cosine sums straight from their defining sum, the equiripple flat-top from numpy's dense
solver, the weight-function window from numpy, and the Dolph–Chebyshev window from scipy.
Run with the Debian interpreter: /usr/bin/python3 make_window_values.py > ../window_values.inc
"""
import numpy as np
from scipy.signal import windows

COSINE_SUMS = {
    "blackman_exact": [7938 / 18608, 9240 / 18608, 1430 / 18608],
    "blackman": [0.42659, 0.49656, 0.076849],
    "nuttall": [0.355768, 0.487396, 0.144232, 0.012604],
    "blackman_nuttall": [0.3635819, 0.4891775, 0.1365995, 0.0106411],
    "blackman_harris_4": [0.35875, 0.48829, 0.14128, 0.01168],
    "blackman_harris_7": [0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
                          0.01081174209837, 0.00077658482522, 1.388721735e-05],
    "low_side_lobe": [0.323215218, 0.471492057, 0.17553428, 0.028497078, 0.001261367],
    "flat_top_iso": [1.0, 1.933, 1.286, 0.388, 0.0322],
    "flat_top_e_iso": [1.0, 1.93293488969227, 1.28349769674027, 0.38130801681619, 0.02929730258511],
    "flat_top_p401": [1.0, 1.93774046310203, 1.32530734987255, 0.43206975880342, 0.04359135851569,
                      0.00015175580171],
    "hft70": [1.0, 1.90796, 1.07349, 0.18199],
    "hft95": [1.0, 1.9383379, 1.3045202, 0.402827, 0.0350665],
    "hft90d": [1.0, 1.942604, 1.340318, 0.440811, 0.043097],
    "hft116d": [1.0, 1.9575375, 1.4780705, 0.6367431, 0.1228389, 0.0066288],
    "hft144d": [1.0, 1.96760033, 1.57983607, 0.81123644, 0.22583558, 0.02773848, 0.0009036],
    "hft196d": [1.0, 1.97928042, 1.710288951, 1.081629853, 0.448734314, 0.112376628, 0.015122992,
                0.000871252, 1.1896e-05],
    "hft223d": [1.0, 1.98298997309, 1.75556083063, 1.19037717712, 0.56155440797, 0.17296769663,
                0.03233247087, 0.00324954578, 0.0001380104, 1.32725e-06],
    "hft248d": [1.0, 1.985844164102, 1.791176438506, 1.282075284005, 0.667777530266, 0.240160796576,
                0.056656381764, 0.008134974479, 0.00062454465, 1.9808998e-05, 1.32974e-07],
}


def cosine_sum(L, a):
    n = np.arange(L)
    return sum((-1) ** k * ak * np.cos(k * 2 * np.pi * n / (L - 1)) for k, ak in enumerate(a))


def equiripple(N, M=4, D0=2, DN=1, delt=(0.0,)):
    n = np.arange(-N, N + 1).astype(float)
    m = np.arange(M + 1)
    c = np.cos(np.outer(m, n) * np.pi / N)
    rows, b = [], []
    for d in delt:
        rows.append((c * np.cos(d * 2 * np.pi / (2 * N + 1) * n)).sum(1))
        b.append(2 * N + 1)
    rows.append((-1.0) ** m)
    b.append(0)
    for r in range(1, D0 + 1):
        rows.append((c * n ** (2 * r)).sum(1))
        b.append(0)
    for r in range(1, DN + 1):
        rows.append((-1.0) ** m * m ** (2 * r))
        b.append(0)
    a = np.linalg.solve(np.array(rows), np.array(b, float))
    return a @ c, a


def zemba(L):
    if L <= 6:  # the fallback: HFT90D at L
        return cosine_sum(L, COSINE_SUMS["hft90d"])
    K = max(1, (L - 1) // 2)
    w, _ = equiripple(K)
    return np.interp(np.linspace(0, 1, L), np.linspace(0, 1, 2 * K + 1), w)


def plim(L):
    h = (L - 1) / 2
    t = (np.arange(L) - h) / h
    w = np.sqrt(np.clip(1 - t * t, 0, None))
    return w / w.max() if w.max() != 0 else w


def window(kind, L):
    if kind == "rectangular":
        return np.ones(L)
    if kind in COSINE_SUMS:
        return cosine_sum(L, COSINE_SUMS[kind])
    if kind == "flat_top_zemba":
        return zemba(L)
    if kind == "ultraspherical_plim":
        return plim(L)
    return windows.chebwin(L, 60)


def cpp(values):
    return "{" + ", ".join(repr(float(v)) for v in values) + "}"


KINDS = ["rectangular"] + list(COSINE_SUMS) + ["flat_top_zemba", "ultraspherical_plim", "ultraspherical"]
print("// Written by reference/make_window_values.py; do not edit by hand.")
print("// {kind, values at L = 5, values at L = 8}")
print("const std::vector<WindowRow> WINDOW_ROWS = {")
for kind in KINDS:
    print(f'    {{"{kind}", {cpp(window(kind, 5))},\n     {cpp(window(kind, 8))}}},')
print("};")
w, a = equiripple(511)
print(f"const std::vector<double> EQUIRIPPLE_511_COEFFICIENTS = {cpp(a)};")
print(f"const double EQUIRIPPLE_511_CENTRE = {w[511]!r};")
for L in (4096, 65536):
    ref = windows.chebwin(L, 60)
    idx = [0, 1, L // 7, L // 3, L // 2 - 1]
    print(f"const std::vector<std::pair<std::size_t, double>> CHEBYSHEV_{L} = {{" +
          ", ".join(f"{{{i}, {ref[i]!r}}}" for i in idx) + "};")
