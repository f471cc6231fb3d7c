#include "fft_kernels.h"

#include <bit>
#include <cstring>

namespace dsp::detail {

namespace {

constexpr std::size_t LANES = 4;

// The block holding values i … i+3 (i a multiple of LANES): 4 real parts, then 4 imaginary.
double* block_at(double* data, std::size_t i) {
    return data + 2 * i;
}

// Vector extensions that GCC (12 on) and clang share; lanes are rearranged with
// __builtin_shufflevector, which both compile alike (GCC's __builtin_shuffle is its own).
using Quad = double __attribute__((vector_size(32)));

// By reference: a 32-byte vector passed by value would change the ABI of the default clone.
[[gnu::always_inline]] inline void load_quad(Quad& v, const double* p) {
    std::memcpy(&v, p, sizeof v);
}

[[gnu::always_inline]] inline void store_quad(double* p, const Quad& v) {
    std::memcpy(p, &v, sizeof v);
}

// One block held in registers. The kernels load every block of a butterfly group once, do all
// of its butterflies in registers and store it once: working on the buffer through pointers
// instead makes the compiler store and reload between butterflies, as it cannot rule out that
// the blocks overlap.
struct Block {
    Quad re;
    Quad im;
};

[[gnu::always_inline]] inline Block load_block(const double* p) {
    Block b;
    load_quad(b.re, p);
    load_quad(b.im, p + LANES);
    return b;
}

[[gnu::always_inline]] inline void store_block(double* p, const Block& b) {
    store_quad(p, b.re);
    store_quad(p + LANES, b.im);
}

// u, x ← u + w·x, u − w·x.
[[gnu::always_inline]] inline void butterfly(Block& u, Block& x, const Quad& wr, const Quad& wi) {
    const Quad vr = x.re * wr - x.im * wi;
    const Quad vi = x.re * wi + x.im * wr;
    x.re = u.re - vr;
    x.im = u.im - vi;
    u.re = u.re + vr;
    u.im = u.im + vi;
}

// The butterfly with twiddles −i·w: v = −i·(w·x) = (Im(w·x), −Re(w·x)).
[[gnu::always_inline]] inline void butterfly_minus_i(Block& u, Block& x, const Quad& wr, const Quad& wi) {
    const Quad vr = x.re * wi + x.im * wr;
    const Quad vi = x.im * wi - x.re * wr;
    x.re = u.re - vr;
    x.im = u.im - vi;
    u.re = u.re + vr;
    u.im = u.im + vi;
}

// One span 2·half over every block of the buffer; all blocks share the twiddles.
[[gnu::target_clones("default", "arch=x86-64-v3")]] void single_stage(double* data, std::size_t n, std::size_t half,
                                                                      const double* wr, const double* wi) {
    for (std::size_t b = 0; b < n; b += 2 * half) {
        for (std::size_t j = 0; j < half; j += LANES) {
            double* p = block_at(data, b + j);
            double* q = block_at(data, b + j + half);
            Block u = load_block(p), x = load_block(q);
            Quad w_re, w_im;
            load_quad(w_re, wr + j);
            load_quad(w_im, wi + j);
            butterfly(u, x, w_re, w_im);
            store_block(p, u);
            store_block(q, x);
        }
    }
}

// Spans 2·half and 4·half in one pass, so each value is loaded and stored once for both.
[[gnu::target_clones("default", "arch=x86-64-v3")]] void double_stage(double* data, std::size_t n, std::size_t half,
                                                                      const double* w1r, const double* w1i,
                                                                      const double* w2r, const double* w2i) {
    for (std::size_t b = 0; b < n; b += 4 * half) {
        for (std::size_t j = 0; j < half; j += LANES) {
            double* p0 = block_at(data, b + j);
            double* p1 = block_at(data, b + j + half);
            double* p2 = block_at(data, b + j + 2 * half);
            double* p3 = block_at(data, b + j + 3 * half);
            Block a0 = load_block(p0), a1 = load_block(p1), a2 = load_block(p2), a3 = load_block(p3);
            Quad v_re, v_im, w_re, w_im;
            load_quad(v_re, w1r + j);
            load_quad(v_im, w1i + j);
            load_quad(w_re, w2r + j);
            load_quad(w_im, w2i + j);
            butterfly(a0, a1, v_re, v_im);
            butterfly(a2, a3, v_re, v_im);
            butterfly(a0, a2, w_re, w_im);
            // The twiddle at j + half is −i times the one at j: one complex product fewer.
            butterfly_minus_i(a1, a3, w_re, w_im);
            store_block(p0, a0);
            store_block(p1, a1);
            store_block(p2, a2);
            store_block(p3, a3);
        }
    }
}

// Spans 2·half, 4·half and 8·half in one pass over groups of eight blocks. As in the double
// stage, the twiddles of the upper half of each span are −i times those of the lower half.
// The eight blocks and their twiddles take more than AVX2's sixteen registers; the AVX-512
// clone has 32 of them (for the same 256-bit arithmetic).
[[gnu::target_clones("default", "arch=x86-64-v3", "arch=x86-64-v4")]] void triple_stage(double* data, std::size_t n,
                                                                                        std::size_t half,
                                                                                        const double* w1r,
                                                                                        const double* w1i) {
    const double* w2r = w1r + half;
    const double* w2i = w1i + half;
    const double* w3r = w2r + 2 * half;
    const double* w3i = w2i + 2 * half;
    for (std::size_t b = 0; b < n; b += 8 * half) {
        for (std::size_t j = 0; j < half; j += LANES) {
            double* p[8];
            Block a[8];
            for (std::size_t i = 0; i < 8; ++i) {
                p[i] = block_at(data, b + j + i * half);
                a[i] = load_block(p[i]);
            }
            Quad ur, ui, vr, vi;
            load_quad(ur, w1r + j);
            load_quad(ui, w1i + j);
            for (std::size_t i = 0; i < 8; i += 2) butterfly(a[i], a[i + 1], ur, ui);
            load_quad(ur, w2r + j);
            load_quad(ui, w2i + j);
            butterfly(a[0], a[2], ur, ui);
            butterfly(a[4], a[6], ur, ui);
            butterfly_minus_i(a[1], a[3], ur, ui);
            butterfly_minus_i(a[5], a[7], ur, ui);
            load_quad(ur, w3r + j);
            load_quad(ui, w3i + j);
            load_quad(vr, w3r + j + half);
            load_quad(vi, w3i + j + half);
            butterfly(a[0], a[4], ur, ui);
            butterfly(a[1], a[5], vr, vi);
            butterfly_minus_i(a[2], a[6], ur, ui);
            butterfly_minus_i(a[3], a[7], vr, vi);
            for (std::size_t i = 0; i < 8; ++i) store_block(p[i], a[i]);
        }
    }
}

// Writes one block as four interleaved complex values (scale·re, im_scale·im).
[[gnu::always_inline]] inline void store_interleaved(double* p, const Block& b, double scale, double im_scale) {
    const Quad re = b.re * scale, im = b.im * im_scale;
    store_quad(p, __builtin_shufflevector(re, im, 0, 4, 1, 5));
    store_quad(p + LANES, __builtin_shufflevector(re, im, 2, 6, 3, 7));
}

// The span-n stage; each pair of blocks is read whole before it is rewritten interleaved.
[[gnu::target_clones("default", "arch=x86-64-v3")]] void last_stage(double* data, std::size_t half, const double* wr,
                                                                    const double* wi, double scale, double imag_sign) {
    for (std::size_t j = 0; j < half; j += LANES) {
        double* p = block_at(data, j);
        double* q = block_at(data, j + half);
        Block u = load_block(p), x = load_block(q);
        Quad w_re, w_im;
        load_quad(w_re, wr + j);
        load_quad(w_im, wi + j);
        butterfly(u, x, w_re, w_im);
        store_interleaved(p, u, scale, imag_sign * scale);
        store_interleaved(q, x, scale, imag_sign * scale);
    }
}

using Pair = double __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Pair load_pair(const double* p) {
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void store_pair(double* p, Pair v) {
    std::memcpy(p, &v, sizeof v);
}

// The spans 2 and 4 of four complex values (re, im) taken in bit-reversed order, into one
// block: each of the four results is one 128-bit pair, and two unpacks per half turn the
// pairs into the block's real and imaginary rows.
[[gnu::always_inline]] inline void write_first_stages(double* block, Pair a, Pair c, Pair d, Pair e) {
    const Pair p0 = a + c, p1 = a - c, p2 = d + e, p3 = d - e;
    // p3 times −i is (p3.imag, −p3.real).
    const Pair q3 = __builtin_shufflevector(p3, p3, 1, 0) * Pair{1.0, -1.0};
    const Pair x0 = p0 + p2, x1 = p1 + q3, x2 = p0 - p2, x3 = p1 - q3;
    store_pair(block, __builtin_shufflevector(x0, x1, 0, 2));
    store_pair(block + 2, __builtin_shufflevector(x2, x3, 0, 2));
    store_pair(block + LANES, __builtin_shufflevector(x0, x1, 1, 3));
    store_pair(block + LANES + 2, __builtin_shufflevector(x2, x3, 1, 3));
}

double real_at(const double* samples, std::size_t count, std::size_t i) {
    return i < count ? samples[i] : 0.0;
}

Pair conj_at(const std::complex<double>* spectrum, std::size_t count, std::size_t i) {
    return i < count ? Pair{spectrum[i].real(), -spectrum[i].imag()} : Pair{0.0, 0.0};
}

// Without bounds checks when the input fills the transform, the usual case.
template <bool Complete>
void load_packed(const double* samples, std::size_t count, const std::size_t* rev, std::size_t half_n, double* data) {
    // z[j] = x[2j] + i·x[2j+1]; the half-length permutation is rev[2j] (the low bit is 0).
    // Only the first index of a block comes from the table: a block begins at a multiple of 4,
    // whose mirror has the two top bits clear, so the mirrors of b + 1, b + 2 and b + 3 are
    // those of b plus the mirrors of 1, 2 and 3 over log2(half_n) bits: half_n/2, half_n/4
    // and 3·half_n/4 (twice that in samples).
    const std::size_t offsets[LANES] = {0, half_n, half_n / 2, 3 * half_n / 2};
    const auto packed = [&](std::size_t first, std::size_t lane) {
        const std::size_t r = first + offsets[lane];
        if constexpr (Complete) return load_pair(samples + r);
        return Pair{real_at(samples, count, r), real_at(samples, count, r + 1)};
    };
    for (std::size_t b = 0; b < half_n; b += LANES) {
        const std::size_t first = 2 * rev[2 * b];
        write_first_stages(block_at(data, b), packed(first, 0), packed(first, 1), packed(first, 2), packed(first, 3));
    }
}

// Spans 8 … up_to in place, three per pass where possible. Returns where the next span begins.
struct NextSpan {
    std::size_t half;
    const double* wr;
    const double* wi;
};

NextSpan run_spans(double* data, std::size_t n, std::size_t up_to, const double* wr, const double* wi) {
    std::size_t half = 4;
    while (2 * half <= up_to) {
        // Three spans per pass, except that four left go as two and two (no lone single pass).
        const int left = std::countr_zero(up_to) - std::countr_zero(half);
        if (left >= 3 && left != 4) {
            triple_stage(data, n, half, wr, wi);
            wr += 7 * half;
            wi += 7 * half;
            half *= 8;
        } else if (left >= 2) {
            double_stage(data, n, half, wr, wi, wr + half, wi + half);
            wr += 3 * half;
            wi += 3 * half;
            half *= 4;
        } else {
            single_stage(data, n, half, wr, wi);
            wr += half;
            wi += half;
            half *= 2;
        }
    }
    return {half, wr, wi};
}

// X[k] for k = 0 … m−1 from the packed spectrum Z (m = n/2 values in blocks), into `x`
// interleaved: E[k] = (Z[k] + conj Z[m−k])/2 holds the even samples' DFT, O[k] =
// (Z[k] − conj Z[m−k])/2i the odd samples', and X[k] = E[k] + W^k·O[k]. Z[m−k] for four
// consecutive k straddles two blocks; one shuffle gathers and reverses it (Z[m] is Z[0]).
[[gnu::target_clones("default", "arch=x86-64-v3")]] void split_packed_spectrum(const double* blocks, std::size_t m,
                                                                               const double* cos, const double* sin,
                                                                               double* x) {
    for (std::size_t k = 0; k < m; k += LANES) {
        const double* below = blocks + 2 * (m - k - LANES);
        const double* above = blocks + 2 * ((m - k) % m);
        Quad zr, zi, below_r, below_i, above_r, above_i, c, s;
        load_quad(zr, blocks + 2 * k);
        load_quad(zi, blocks + 2 * k + LANES);
        load_quad(below_r, below);
        load_quad(below_i, below + LANES);
        load_quad(above_r, above);
        load_quad(above_i, above + LANES);
        load_quad(c, cos + k);
        load_quad(s, sin + k);
        // (above[0], below[3], below[2], below[1]) = Z[m−k], Z[m−k−1], Z[m−k−2], Z[m−k−3].
        const Quad mr = __builtin_shufflevector(below_r, above_r, 4, 3, 2, 1);
        const Quad mi = __builtin_shufflevector(below_i, above_i, 4, 3, 2, 1);
        const Quad er = 0.5 * (zr + mr), ei = 0.5 * (zi - mi);
        const Quad orr = 0.5 * (zi + mi), oi = -0.5 * (zr - mr);
        const Quad xr = er + (c * orr - s * oi);
        const Quad xi = ei + (c * oi + s * orr);
        const Quad low = __builtin_shufflevector(xr, xi, 0, 4, 1, 5);
        const Quad high = __builtin_shufflevector(xr, xi, 2, 6, 3, 7);
        store_quad(x + 2 * k, low);
        store_quad(x + 2 * k + LANES, high);
    }
}

// X[n − k] = conj X[k] for k = 1 … n/2 − 1, two complex values per 256-bit vector (the pair
// k, k + 1 lands reversed at n − k − 1, n − k) and the last one alone.
[[gnu::target_clones("default", "arch=x86-64-v3")]] void mirror_conjugates(double* x, std::size_t n) {
    constexpr Quad CONJUGATE = {1.0, -1.0, 1.0, -1.0};
    std::size_t k = 1;
    for (; k + 1 < n / 2; k += 2) {
        Quad v;
        load_quad(v, x + 2 * k);
        v *= CONJUGATE;
        store_quad(x + 2 * (n - k - 1), __builtin_shufflevector(v, v, 2, 3, 0, 1));
    }
    for (; k < n / 2; ++k) {
        x[2 * (n - k)] = x[2 * k];
        x[2 * (n - k) + 1] = -x[2 * k + 1];
    }
}

}  // namespace

void load_conjugate_first_stages(const std::complex<double>* spectrum, std::size_t count, const std::size_t* rev,
                                 std::size_t n, std::complex<double>* out) {
    auto* data = reinterpret_cast<double*>(out);
    for (std::size_t b = 0; b < n; b += LANES) {
        write_first_stages(block_at(data, b), conj_at(spectrum, count, rev[b]), conj_at(spectrum, count, rev[b + 1]),
                           conj_at(spectrum, count, rev[b + 2]), conj_at(spectrum, count, rev[b + 3]));
    }
}

void packed_real_transform(const double* samples, std::size_t count, const std::size_t* rev, std::size_t n,
                           const double* stage_cos, const double* stage_sin, const double* cos, const double* sin,
                           std::complex<double>* out) {
    auto* x = reinterpret_cast<double*>(out);
    const std::size_t m = n / 2;
    // Z lives in the upper half of the result while the lower half receives X[0 … m−1].
    double* blocks = x + n;
    if (count == n) {
        load_packed<true>(samples, count, rev, m, blocks);
    } else {
        load_packed<false>(samples, count, rev, m, blocks);
    }
    run_spans(blocks, m, m, stage_cos, stage_sin);
    const double z0r = blocks[0], z0i = blocks[LANES];
    split_packed_spectrum(blocks, m, cos, sin, x);
    out[m] = z0r - z0i;  // E[0] − O[0]
    mirror_conjugates(x, n);
}

void radix2_stages(std::complex<double>* out, std::size_t n, const double* stage_cos, const double* stage_sin,
                   double scale, double imag_sign) {
    auto* data = reinterpret_cast<double*>(out);
    if (n == LANES) {  // the loader already did every span
        store_interleaved(data, load_block(data), scale, imag_sign * scale);
        return;
    }
    const NextSpan last = run_spans(data, n, n / 2, stage_cos, stage_sin);
    last_stage(data, last.half, last.wr, last.wi, scale, imag_sign);
}

}  // namespace dsp::detail
