/*
 * Turns a loaded signal file into a flat list of plottable channels, each with its samples, name
 * and sampling rate. A value is walked through structs, generic arrays and lists down to its
 * sample arrays, and a matrix with a clear channel axis is split into rows or columns. Names grow
 * on the way down, with dots for fields and brackets for indices. The rate finder later takes
 * those same names apart to find the scopes a channel lies in, so the name format is shared
 * between the two.
 */
#include "signals/plot_channels.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "signals/sampling_rate.h"
#include "signals/signal_kinds.h"

namespace tavrel {

using kaldex::Array;
using kaldex::DType;
using kaldex::Value;

// Reduces a key to its last path segment in lower case: " /rec/Sample-Rate/ " becomes
// "sample_rate". Trailing slashes must go before the last slash is searched for, or "a/b/" would
// end up empty. Dots are kept, and a blank key gives an empty string.
std::string normalize_key(std::string_view key) {
    const auto first = key.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string_view::npos) return "";
    const auto last = key.find_last_not_of(" \t\n\r\f\v");
    std::string s(key.substr(first, last - first + 1));
    std::replace(s.begin(), s.end(), '\\', '/');
    while (!s.empty() && s.back() == '/') s.pop_back();
    if (const auto slash = s.rfind('/'); slash != std::string::npos) s.erase(0, slash + 1);
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '-' || c == ' ') c = '_';
    }
    return s;
}

// The whole normalised key is tried first, then the part after its last dot, so rec.t matches
// whenever t is in TIMESTAMP_KEYS.
bool is_timestamp_name(std::string_view name) {
    const std::string key = normalize_key(name);
    const auto is_key = [](std::string_view k) {
        return std::find(TIMESTAMP_KEYS.begin(), TIMESTAMP_KEYS.end(), k) != TIMESTAMP_KEYS.end();
    };
    if (is_key(key)) return true;
    const auto dot = key.rfind('.');
    return dot != std::string::npos && is_key(std::string_view(key).substr(dot + 1));
}

// Compared as written, without normalize_key, so letter case counts.
bool is_metadata_name(std::string_view name) {
    return std::find(MAT_METADATA_KEYS.begin(), MAT_METADATA_KEYS.end(), name) != MAT_METADATA_KEYS.end();
}

namespace {

bool is_waveform(const Value& value) {
    if (!value.is_array()) return false;  // a lone scalar has one element
    const Array& a = value.as_array();
    const DType d = a.dtype();
    return a.size() > 1 && (d == DType::Bool || kaldex::is_numeric(d) || d == DType::TimeDelta);
}

/// The channels of a matrix whose short side (at most 16) counts them.
std::vector<NamedVector> expand_matrix(const std::string& name, const Array& a) {
    const std::size_t rows = a.shape()[0], cols = a.shape()[1];
    const std::size_t short_side = std::min(rows, cols), long_side = std::max(rows, cols);
    // A square matrix or one with a wide short side has no clear channel axis and stays one
    // vector. 1000x4 gives four channels of 1000 samples, while 32x1000 gives a single one of
    // 32000.
    if (short_side > 16 || long_side == short_side) return {{name, a.flat_slice(0, a.size())}};
    std::vector<NamedVector> out;
    if (cols <= rows) {
        // A single column keeps the plain name, with no index suffix.
        if (cols == 1) return {{name, a.flat_slice(0, a.size())}};
        for (std::size_t j = 0; j < cols; ++j) out.push_back({name + "[:," + std::to_string(j) + "]", a.column(j)});
    } else {
        if (rows == 1) return {{name, a.flat_slice(0, a.size())}};
        for (std::size_t i = 0; i < rows; ++i) out.push_back({name + "[" + std::to_string(i) + ",:]", a.row(i)});
    }
    return out;
}

// Gives x for a.b.x, and the whole name when there is no dot.
std::string last_dotted_part(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

/// A walk over one MAT value that enters each struct and cell list once. The v7.3 reader hands out
/// one shared value for every object reached again at the same depth, so an object that holds
/// itself twice is a chain of shared values down to the reader's depth marker (a text, where the
/// walk ends): walked once per node it costs its depth, walked once per path 2^depth.
class ValueWalk {
  public:
    std::vector<NamedVector> collect(const std::string& name, const Value& value) {
        if (value.is_struct() && !value.as_struct().empty()) {
            // A node reached by a second path gives nothing, so its channels are listed only under
            // the name that got there first.
            if (!first_visit(&value.as_struct())) return {};
            return collect_struct(name, value.as_struct());
        }
        if (value.is_array() && kaldex::is_generic(value.as_array().dtype()) && !value.as_array().empty()) {
            const Array& cells = value.as_array();
            // A lone cell is unwrapped without an index: a struct in cell c gives c.x, not c[0].x.
            if (cells.size() == 1) return collect(name, cells.at(0));
            return collect_elements(name, cells.size(), [&](std::size_t k) { return cells.at(k); });
        }
        if (value.is_list()) {
            if (!first_visit(&value.as_list())) return {};
            const kaldex::List& items = value.as_list();
            return collect_elements(name, items.size(), [&](std::size_t k) { return items[k]; });
        }
        return expand(name, value);
    }

  private:
    bool first_visit(const void* node) { return visited_.insert(node).second; }

    std::vector<NamedVector> collect_struct(const std::string& name, const kaldex::Struct& fields) {
        std::vector<NamedVector> out;
        for (const auto& [field, value] : fields) {
            // The filter works on field names only; the name handed to collect from outside is not
            // tested.
            if (is_metadata_name(field) || is_timestamp_name(field)) continue;
            auto sub = collect(name.empty() ? field : name + "." + field, value);
            std::move(sub.begin(), sub.end(), std::back_inserter(out));
        }
        // A struct x whose only waveform is its field x is the channel x, not x.x.
        if (!name.empty() && out.size() == 1 && out[0].name == name + "." + last_dotted_part(name)) out[0].name = name;
        return out;
    }

    template <class GetElement>
    std::vector<NamedVector> collect_elements(const std::string& name, std::size_t count, GetElement element) {
        std::vector<NamedVector> out;
        for (std::size_t k = 0; k < count; ++k) {
            auto sub = collect(name + "[" + std::to_string(k) + "]", element(k));
            std::move(sub.begin(), sub.end(), std::back_inserter(out));
        }
        return out;
    }

    std::unordered_set<const void*> visited_;
};

}  // namespace

// Arrays of one dimension, or of three and more, become a single flattened channel. The waveform
// test has already turned away empty and one-element arrays.
std::vector<NamedVector> expand(const std::string& name, const Value& value) {
    if (!is_waveform(value)) return {};
    const Array& a = value.as_array();
    if (a.ndim() == 2) return expand_matrix(name, a);
    return {{name, a.flat_slice(0, a.size())}};
}

std::vector<NamedVector> collect(const std::string& name, const Value& value) {
    // Each call starts with a fresh set of visited nodes, so a struct shared by two top-level
    // values is listed under both.
    return ValueWalk().collect(name, value);
}

std::vector<PlotChannel> list_plot_channels(const LoadedSignal& loaded) {
    std::vector<PlotChannel> channels;
    const std::string file_name = loaded.path.filename().string();
    // One finder serves the whole list, so rates it has remembered are reused from channel to
    // channel.
    const SamplingRateFinder rates(loaded);
    std::vector<NamedVector> pairs;
    kind_of(loaded.data).list_channels(loaded.data, pairs);
    for (auto& pair : pairs) {
        PlotChannel ch;
        ch.path = loaded.path;
        ch.file_name = file_name;
        ch.n_samples = pair.array.size();
        ch.dtype = pair.array.dtype_name();
        ch.fs = rates.rate_for(pair.name);
        // The name and array are moved out last, because the lines above still read them.
        ch.name = std::move(pair.name);
        ch.array = std::move(pair.array);
        channels.push_back(std::move(ch));
    }
    return channels;
}

}  // namespace tavrel
