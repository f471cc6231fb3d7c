/*
 * Works out the sampling rate of a channel from what its file offers: named rate or period
 * parameters first, then the spacing of timestamps. The free functions turn one mapping, scalar or
 * timestamp array into an optional rate, where an empty result tells the caller to go on looking.
 * SamplingRateFinder applies them to a loaded record, picks the places to search by the rate rule
 * of the record's kind, and remembers results so that channels sharing a scope do not repeat the
 * work. It remembers them by address, so the record must stay in place and unchanged while a
 * finder is in use.
 */
#include "signals/sampling_rate.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <span>

#include "kaldex/datetime.h"
#include "kaldex/raw.h"
#include "kaldex/task_runner.h"
#include "signals/plot_channels.h"
#include "signals/signal_kinds.h"

namespace tavrel {

using kaldex::Array;
using kaldex::DType;
using kaldex::Value;

namespace {

std::optional<double> usable_or_none(double x) {
    return kaldex::is_usable_rate(x) ? std::optional<double>(x) : std::nullopt;
}

// This pair of overloads lets the templates below run over maps of values and maps of arrays
// alike.
const Value& value_of(const Value& v) {
    return v;
}
Value value_of(const Array& a) {
    return Value(a);
}

/// Items of a mapping under normalised keys; a later key that normalises alike wins.
template <class Map>
std::unordered_map<std::string, Value> normalised_items(const Map& map) {
    std::unordered_map<std::string, Value> items;
    for (const auto& [key, value] : map) items.insert_or_assign(normalize_key(key), value_of(value));
    return items;
}

// Rates go before periods, and within each group the order of the key list decides. An entry that
// is not a usable scalar is passed over in favour of the next key.
template <class Map>
std::optional<double> rate_from_map(const Map& map) {
    if (map.empty()) return std::nullopt;
    const auto items = normalised_items(map);
    for (std::string_view key : FS_KEYS) {
        if (auto it = items.find(std::string(key)); it != items.end()) {
            if (auto rate = positive_scalar(it->second)) return rate;
        }
    }
    for (std::string_view key : DT_KEYS) {
        if (auto it = items.find(std::string(key)); it != items.end()) {
            // A period of 0.002 gives 500. The first period found settles the matter, even if its
            // inverse is not usable.
            if (auto period = positive_scalar(it->second)) return usable_or_none(1.0 / *period);
        }
    }
    return std::nullopt;
}

/// The value taken as a flat array, a one-element cell unwrapped; nothing for non-arrays.
std::optional<Array> flat_timestamps(const Value& value) {
    Array a;
    if (value.is_array())
        a = value.as_array();
    else if (value.is_list())
        a = Array::from_values(value.as_list());
    else
        return std::nullopt;
    // A single cell around the timestamps is opened once; what lies deeper is left as it is.
    if (kaldex::is_generic(a.dtype()) && a.size() == 1) {
        const Value inner = a.at(0);
        if (inner.is_array())
            a = inner.as_array();
        else if (inner.is_list())
            a = Array::from_values(inner.as_list());
        else
            return std::nullopt;
    }
    // A spacing needs two elements.
    if (a.size() < 2) return std::nullopt;
    return a.flat_slice(0, a.size());
}

std::optional<std::int64_t> element_datetime(const Value& v) {
    if (v.kind() == kaldex::ValueKind::DateTime) {
        const auto ns = v.as_datetime().ns;
        // An empty entry counts as not convertible, so generic_datetimes gives up on a column that
        // holds one.
        return ns == kaldex::NOT_A_TIME ? std::nullopt : std::optional<std::int64_t>(ns);
    }
    if (v.is_text()) return kaldex::parse_iso_datetime(v.as_text());
    return std::nullopt;
}

/// One generic element as a date-time; a text is read where it lies, not copied into a value.
std::optional<std::int64_t> datetime_at(const Array& a, std::size_t i) {
    std::string_view text;
    if (a.text_at(i, text)) return kaldex::parse_iso_datetime(text);
    return element_datetime(a.at(i));
}

/// Nanoseconds of every element when all convert to date-times.
std::optional<std::vector<std::int64_t>> generic_datetimes(const Array& a) {
    std::vector<std::int64_t> out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto ns = datetime_at(a, i);
        // One element that does not convert rejects the whole array, which lets raw_seconds try it
        // as numbers instead.
        if (!ns) return std::nullopt;
        out[i] = *ns;
    }
    return out;
}

std::optional<double> element_real(const Value& v) {
    if (v.kind() == kaldex::ValueKind::Int || v.kind() == kaldex::ValueKind::UInt ||
        v.kind() == kaldex::ValueKind::Real || v.kind() == kaldex::ValueKind::Bool)
        return v.to_double();
    if (v.is_text()) {
        const std::string& t = v.as_text();
        double x = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), x);
        // The whole text must be a number: "12.5" passes, "12.5s" and an empty text do not.
        if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return x;
    }
    return std::nullopt;
}

std::optional<std::vector<double>> generic_reals(const Array& a) {
    std::vector<double> out(a.size());
    std::size_t finite = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = element_real(a.at(i));
        if (!x) return std::nullopt;
        out[i] = *x;
        finite += std::isfinite(*x) ? 1 : 0;
    }
    // Non-finite numbers stay in their places, but with fewer than two finite ones there is no
    // spacing to measure.
    if (finite < 2) return std::nullopt;
    return out;
}

/// The spacing of two date-times when it is positive; empty entries have none.
std::optional<std::int64_t> positive_spacing(std::int64_t earlier, std::int64_t later) {
    if (earlier == kaldex::NOT_A_TIME || later == kaldex::NOT_A_TIME) return std::nullopt;
    // Integer differences: instants near 2e18 ns lose whole microseconds as doubles.
    std::int64_t diff = 0;
    // Instants too far apart for 64 bits are treated like a missing spacing, as are repeated and
    // descending ones.
    if (__builtin_sub_overflow(later, earlier, &diff) || diff <= 0) return std::nullopt;
    return diff;
}

/// The first positive spacing of date-times, skipping empty entries; nothing without one.
std::optional<double> rate_from_nanoseconds(std::span<const std::int64_t> ns) {
    // Pairs are taken in stored order: a first positive spacing of 4,000,000 ns gives 250. If that
    // spacing leads to no usable rate, later ones are not tried.
    for (std::size_t i = 1; i < ns.size(); ++i) {
        if (const auto diff = positive_spacing(ns[i - 1], ns[i]))
            return usable_or_none(1e9 / static_cast<double>(*diff));
    }
    return std::nullopt;
}

/// Whether every generic element converts to a date-time, checked block by block on all cores.
bool all_datetimes(const Array& a) {
    constexpr std::size_t BLOCK = std::size_t{1} << 16;
    std::atomic<bool> all{true};
    // Rounded up so that a partial block at the end is covered: 150000 elements make three blocks
    // of up to 65536.
    kaldex::parallel_for((a.size() + BLOCK - 1) / BLOCK, [&](std::size_t block) {
        const std::size_t end = std::min(a.size(), (block + 1) * BLOCK);
        // The flag only lets blocks stop early, so a relaxed read is enough; a stale one costs a
        // few more checks.
        for (std::size_t i = block * BLOCK; i < end && all.load(std::memory_order_relaxed); ++i) {
            if (!datetime_at(a, i)) all = false;
        }
    });
    return all;
}

/// The rate from generic elements that all convert to date-times, or nothing (also when one
/// does not convert). The rate needs the elements up to the first positive spacing only; that
/// all the others are date-times is checked without converting them into a vector.
std::optional<double> rate_from_generic_datetimes(const Array& a) {
    std::int64_t previous = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto ns = datetime_at(a, i);
        if (!ns) return std::nullopt;
        if (i > 0) {
            // The check of the remaining elements waits until a spacing is found, so a column
            // without one is read only once here.
            if (const auto diff = positive_spacing(previous, *ns))
                return all_datetimes(a) ? usable_or_none(1e9 / static_cast<double>(*diff)) : std::nullopt;
        }
        previous = *ns;
    }
    return std::nullopt;
}

double duration_ns_factor(kaldex::TimeUnit unit) {
    switch (unit) {
        case kaldex::TimeUnit::Seconds:
            return 1e9;
        case kaldex::TimeUnit::Milliseconds:
            return 1e6;
        case kaldex::TimeUnit::Microseconds:
            return 1e3;
        case kaldex::TimeUnit::Nanoseconds:
            return 1.0;
    }
    return 1.0;
}

std::optional<std::vector<double>> raw_seconds(const Array& a) {
    const DType d = a.dtype();
    if (d == DType::DateTime || d == DType::TimeDelta) {
        // Date-times already count nanoseconds and need no factor. A duration of 5 milliseconds
        // becomes 5 * 1e6 / 1e9 = 0.005 seconds.
        const double factor = d == DType::TimeDelta ? duration_ns_factor(a.unit()) : 1.0;
        std::vector<double> s = a.to_float64();  // not-a-time becomes NaN
        for (double& x : s) x = x * factor / 1e9;
        return s;
    }
    if (kaldex::is_generic(d)) {
        // Date-times come first; a column of plain numbers fails on its first element and goes on
        // to the numeric reading.
        if (auto ns = generic_datetimes(a)) {
            std::vector<double> s(ns->size());
            for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<double>((*ns)[i]) / 1e9;
            return s;
        }
        if (auto reals = generic_reals(a)) return scale_numeric_timestamps(std::move(*reals));
        return std::nullopt;
    }
    if (kaldex::is_integer(d) || kaldex::is_floating(d)) return scale_numeric_timestamps(a.to_float64());
    return std::nullopt;
}

// Takes its own copy to sort. The input must not be empty, as the even case reads the element
// before the middle; 1, 2, 3, 4 gives 2.5.
double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

}  // namespace

std::optional<double> rate_from_parameters(const kaldex::ValueMap& map) {
    return rate_from_map(map);
}
std::optional<double> rate_from_parameters(const kaldex::VectorMap& map) {
    return rate_from_map(map);
}

// Accepts a number or an array of one element, and opens nested one-element generic arrays at any
// depth. Booleans and texts held as plain values give nothing.
std::optional<double> positive_scalar(const Value& value) {
    switch (value.kind()) {
        case kaldex::ValueKind::Int:
        case kaldex::ValueKind::UInt:
        case kaldex::ValueKind::Real:
            return usable_or_none(value.to_double());
        case kaldex::ValueKind::Array: {
            const Array& a = value.as_array();
            if (a.size() != 1) return std::nullopt;
            if (kaldex::is_integer(a.dtype()) || kaldex::is_floating(a.dtype())) return usable_or_none(a.real_at(0));
            if (kaldex::is_generic(a.dtype())) return positive_scalar(a.at(0));
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// Guesses the unit from the size of the values and scales them to seconds. A median of 1.7e18,
// 1.7e15 or 1.7e12 is brought to 1.7e9 in each case, and 1.7e9 itself is left alone. Values around
// 45000 are taken as days, so 45000 becomes 3888000000.
std::vector<double> scale_numeric_timestamps(std::vector<double> values) {
    std::vector<double> head;
    for (double x : values) {
        if (head.size() == 64) break;
        // Magnitudes are used so that negative times are judged alike, and a median so that one
        // stray value does not choose the unit.
        if (std::isfinite(x)) head.push_back(std::fabs(x));
    }
    if (head.empty()) return values;
    const double s = median_of(std::move(head));
    double factor = 1.0;
    if (s >= 1e17)
        factor = 1e-9;
    else if (s >= 1e14)
        factor = 1e-6;
    else if (s >= 1e11)
        factor = 1e-3;
    else if (s >= 20000 && s < 3000000)
        factor = 86400.0;
    if (factor != 1.0) {
        for (double& x : values) x *= factor;
    }
    return values;
}

std::optional<std::vector<double>> timestamps_to_seconds(const Value& value) {
    const auto flat = flat_timestamps(value);
    if (!flat) return std::nullopt;
    auto seconds = raw_seconds(*flat);
    if (!seconds) return std::nullopt;
    std::vector<double> finite;
    finite.reserve(seconds->size());
    for (double x : *seconds) {
        // Dropping gaps makes their neighbours adjacent: 0, NaN, 2 becomes 0, 2 and leads to a
        // rate of 0.5. The integer path differs, as it skips pairs that touch an empty entry.
        if (std::isfinite(x)) finite.push_back(x);
    }
    if (finite.size() < 2) return std::nullopt;
    return finite;
}

std::optional<double> rate_from_timestamps(const Value& value) {
    const auto flat = flat_timestamps(value);
    if (!flat) return std::nullopt;
    // Date-times stay in integers here, because as doubles they would lose the precision that
    // short spacings need.
    if (flat->dtype() == DType::DateTime) {
        return rate_from_nanoseconds(flat->values<std::int64_t>());
    }
    if (kaldex::is_generic(flat->dtype())) {
        // No result is not final: numeric columns, and date-times without a usable rate, go on to
        // the reading in seconds.
        if (auto rate = rate_from_generic_datetimes(*flat)) return rate;
    }
    const auto seconds = timestamps_to_seconds(Value(*flat));
    if (!seconds) return std::nullopt;
    // Repeated and descending times are stepped over: 0, 0, 0.01 gives 100.
    for (std::size_t i = 1; i < seconds->size(); ++i) {
        const double diff = (*seconds)[i] - (*seconds)[i - 1];
        if (std::isfinite(diff) && diff > 0) return usable_or_none(1.0 / diff);
    }
    return std::nullopt;
}

namespace {

template <class Compute>
std::optional<double> remembered(std::unordered_map<const void*, std::optional<double>>& cache, const void* key,
                                 Compute compute) {
    // The entry is made before compute runs, so an empty result is remembered too and not searched
    // for again. compute must not add to the same cache, since a rehash would invalidate the
    // iterator.
    const auto [it, fresh] = cache.try_emplace(key);
    if (fresh) it->second = compute();
    return it->second;
}

}  // namespace

// The rate of the whole file is looked up once, here, and serves as the starting point for each
// channel.
SamplingRateFinder::SamplingRateFinder(const LoadedSignal& loaded)
    : loaded_(loaded), file_rate_(kind_of(loaded.data).file_rate(loaded.data)) {}

template <class Map>
std::optional<double> SamplingRateFinder::mapping_rate(const Map& map) const {
    return remembered(mapping_rates_, &map, [&] { return rate_from_map(map); });
}

std::optional<double> SamplingRateFinder::timestamp_rate(const Value& value) const {
    return remembered(timestamp_rates_, &value, [&] { return rate_from_timestamps(value); });
}

template <class Map>
std::optional<double> SamplingRateFinder::timestamp_mapping_rate(const Map& map) const {
    // The lambda names its return type because its two returns have different types.
    return remembered(timestamp_mapping_rates_, &map, [&]() -> std::optional<double> {
        for (const auto& [key, value] : map) {
            // The first entry with a timestamp name decides, even when it yields no rate.
            if (is_timestamp_name(key)) return rate_from_timestamps(value_of(value));
        }
        return std::nullopt;
    });
}

std::optional<double> SamplingRateFinder::rate_for(const std::string& name) const {
    const SignalRecord& record = loaded_.data;
    switch (kind_of(record).rate_rule) {
        case ChannelRateRule::StructScopes:
            return mat_rate(std::get<kaldex::MatFile>(record), name);
        case ChannelRateRule::GroupPath:
            return hdf5_rate(std::get<kaldex::Hdf5Contents>(record), name);
        case ChannelRateRule::TimestampColumn: {
            // A rate for the whole file wins; the timestamp column is consulted only without one.
            if (file_rate_) return file_rate_;
            const auto* csv = std::get_if<kaldex::CsvDataFile>(&record);
            // This rule expects a CSV or Parquet record; std::get throws for another type.
            return timestamp_mapping_rate(csv ? csv->variables : std::get<kaldex::ParquetDataFile>(record).variables);
        }
        case ChannelRateRule::FileOnly:
            return file_rate_;
    }
    return file_rate_;
}

namespace {

/// rec.a[0].b gives rec, a, b.
std::vector<std::string> mat_name_parts(const std::string& name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        const auto dot = name.find('.', start);
        std::string piece = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Cuts the index off, so x[:,2] gives x; a piece that was only an index becomes empty and
        // is dropped.
        piece = piece.substr(0, piece.find('['));
        if (!piece.empty()) parts.push_back(std::move(piece));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

}  // namespace

// Parameters are read from the outside in, and a deeper struct overrides a shallower one: with
// 1000 in rec and 250 in rec.a, the channel rec.a.x gets 250. Timestamps are tried only when no
// parameter gave a rate.
std::optional<double> SamplingRateFinder::mat_rate(const kaldex::MatFile& mat, const std::string& name) const {
    std::optional<double> f = file_rate_;
    std::vector<const Value*> scopes;  // the values stepped into, shallow to deep
    const kaldex::ValueMap* scope = &mat.variables;
    for (const std::string& part : mat_name_parts(name)) {
        const Value* next = scope ? scope->find(part) : nullptr;
        // The path ends at the first part that cannot be found, which includes anything below a
        // value that is not a struct, such as a cell list.
        if (!next) break;
        scopes.push_back(next);
        scope = next->is_struct() ? &next->as_struct() : nullptr;
        if (scope) {
            if (auto r = mapping_rate(*scope)) f = r;
        }
    }
    if (f) return f;
    // Walked backwards so that the timestamps nearest to the channel are preferred, with the
    // file's top-level variables as the last resort.
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
        if ((*it)->is_struct()) {
            if (auto r = timestamp_mapping_rate((*it)->as_struct())) return r;
        }
    }
    return timestamp_mapping_rate(mat.variables);
}

// Looks for rate attributes along the channel's path, then for timestamps beside it, at the root,
// and finally among all quantities.
std::optional<double> SamplingRateFinder::hdf5_rate(const kaldex::Hdf5Contents& tree, const std::string& name) const {
    std::optional<double> f = file_rate_;
    std::string trimmed = name;
    while (!trimmed.empty() && trimmed.front() == '/') trimmed.erase(0, 1);
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
    std::string accumulated;
    std::size_t start = 0;
    while (start <= trimmed.size()) {
        const auto slash = trimmed.find('/', start);
        const std::string part = trimmed.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) {
            accumulated = accumulated.empty() ? part : accumulated + "/" + part;
            // Each level is tried by its path so far and by its bare name, and the last hit wins.
            // For run/ch1 the order is run, then run/ch1, then ch1, so the channel's own
            // attributes override those of its group.
            for (const std::string& path : {accumulated, part}) {
                if (const auto* attrs = tree.attributes.find(path)) {
                    if (auto r = mapping_rate(*attrs)) f = r;
                }
            }
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (f) return f;

    std::string parent = name;
    std::replace(parent.begin(), parent.end(), '\\', '/');
    while (!parent.empty() && parent.back() == '/') parent.pop_back();
    const auto last = parent.rfind('/');
    // For run/ch1 this leaves run; a channel at the root has an empty parent.
    parent = last == std::string::npos ? "" : parent.substr(0, last);
    for (std::string_view t : TIMESTAMP_KEYS) {
        const Value* found = parent.empty() ? nullptr : tree.quantities.find(parent + "/" + std::string(t));
        // For each key the channel's own group comes before the root.
        if (!found) found = tree.quantities.find(std::string(t));
        if (found) {
            if (auto r = timestamp_rate(*found)) return r;
            // The first timestamps that exist end this search, even if no rate came out of them.
            break;
        }
    }
    // normalize_key drops the leading path, so this last attempt also matches timestamps that lie
    // in other groups.
    return timestamp_mapping_rate(tree.quantities);
}

}  // namespace tavrel
