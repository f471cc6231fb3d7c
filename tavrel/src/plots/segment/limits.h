#pragma once
// The numbers that bound navigation in the time-domain window.

namespace tavrel {

inline constexpr long long MIN_WINDOW_LENGTH = 2;
inline constexpr long long MAX_WINDOW_LENGTH = 50'000'000;
inline constexpr int MIN_SLIDE_INTERVAL_MS = 5;

/// Hop in samples: N × advance percent / 100, rounded half to even, at least one sample.
long long hop_samples(long long n, int advance_percent);
/// Sliding timer interval: 1000 / hops per second, rounded half to even, at least 5 ms.
int sliding_interval_ms(int hops_per_second);

}  // namespace tavrel
