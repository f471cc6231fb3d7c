/*
 * Loads a headerless file of little-endian int16 or float32 samples into a RawSignalFile. The
 * path, rate, sample type and file size are checked before any samples are read, since the file
 * itself says nothing about its format. The size then gives the sample count, and the record is
 * filled with the signal and its metadata. If asked, the finished record is also registered in the
 * store.
 */
#include "kaldex/raw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>

#include "common/input_file.h"
#include "common/memory_guard.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/paths.h"
#include "kaldex/store.h"

namespace kaldex {

namespace {

// Blank text gives an empty string, and "  Float32\n" gives "float32".
std::string trim_lower(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\n\r\f\v");
    std::string out = text.substr(first, last - first + 1);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Matching ignores case and surrounding whitespace, while the error quotes the text as the caller
// wrote it.
DType resolve_text(const std::string& text) {
    static const char* const int16_names[] = {"int", "integer", "fixed",    "fixed-point", "fixed_point",
                                              "i16", "int16",   "np.int16", "numpy.int16"};
    static const char* const float32_names[] = {"float", "floating", "float-point", "floating-point", "floating_point",
                                                "f32",   "float32",  "np.float32",  "numpy.float32"};
    const std::string key = trim_lower(text);
    for (const char* n : int16_names)
        if (key == n) return DType::Int16;
    for (const char* n : float32_names)
        if (key == n) return DType::Float32;
    fail(ErrorKind::InvalidValue,
         "Unsupported raw-signal dtype '" + text + "'. Use int/int16 (fixed-point) or float/float32 (floating-point).");
}

// The count comes from a size measured earlier. If the file has shrunk since, the exact read
// fails; if it has grown, the extra bytes are left out.
template <class T>
std::vector<T> read_samples(const std::filesystem::path& path, std::size_t count) {
    const detail::FileDescriptor file = detail::open_input_file("raw signal", path);
    std::vector<T> samples(count);
    if (!detail::read_exactly(file, 0, samples.data(), count * sizeof(T)))
        fail(ErrorKind::IO, "Cannot read " + path_text(path) + ": the file ended early or could not be read");
    // Samples are stored little-endian, so a big-endian host must reverse each one: the bytes 34
    // 12 mean 0x1234.
    if constexpr (std::endian::native == std::endian::big) {
        for (auto& s : samples) {
            auto bits = std::bit_cast<std::array<unsigned char, sizeof(T)>>(s);
            std::reverse(bits.begin(), bits.end());
            s = std::bit_cast<T>(bits);
        }
    }
    return samples;
}

}  // namespace

// NaN fails the first comparison. The last test refuses tiny rates whose period overflows, such as
// 1e-309, so that dt stays finite.
bool is_usable_rate(double fs) noexcept {
    return fs > 0.0 && std::isfinite(fs) && std::isfinite(1.0 / fs);
}

DType resolve_raw_dtype(const RawSampleType& dtype) {
    if (const auto* text = std::get_if<std::string>(&dtype)) return resolve_text(*text);
    const DType d = std::get<DType>(dtype);
    if (d != DType::Int16 && d != DType::Float32)
        fail(ErrorKind::InvalidValue, "Unsupported canonical dtype name: " + dtype_name(d));
    return d;
}

// The function-level try also covers the checks, so their own failures pass through the handler at
// the end too.
RawSignalFile read_raw_signal_file(const std::filesystem::path& path, const RawReading& reading, bool register_vectors,
                                   const std::optional<std::string>& store_key) try {
    const double fs = reading.fs;
    check_path(path);
    std::error_code ec;
    // check_path lets directories through, as they exist; this stops them.
    if (!std::filesystem::is_regular_file(path, ec))
        fail(ErrorKind::NotFound, "Raw signal file not found: " + path_text(path));
    // A rate that is not a finite positive number would make every derived time meaningless.
    if (!is_usable_rate(fs)) fail(ErrorKind::InvalidValue, "fs must be positive, got " + plain(fs));
    const DType sample_type = resolve_raw_dtype(reading.dtype);
    const std::string type_name = dtype_name(sample_type);
    const std::size_t sample_size = item_size(sample_type);

    const auto n_bytes = std::filesystem::file_size(path, ec);
    if (ec) fail(ErrorKind::IO, "Cannot read " + path_text(path) + ": " + ec.message());
    // A remainder means a wrong sample type or a cut file: 10 bytes as float32 leave 2 over. An
    // empty file passes with zero samples.
    if (n_bytes % sample_size != 0)
        fail(ErrorKind::InvalidValue, "File size (" + std::to_string(n_bytes) + " bytes) is not a multiple of " +
                                          type_name + " sample size (" + std::to_string(sample_size) +
                                          " bytes): " + path_text(path));
    const std::size_t n = n_bytes / sample_size;

    RawSignalFile record;
    record.path = path;
    record.signal = sample_type == DType::Int16 ? Array::from_vector(DType::Int16, read_samples<std::int16_t>(path, n))
                                                : Array::from_vector(DType::Float32, read_samples<float>(path, n));
    record.fs = fs;
    record.dtype_name = type_name;
    record.meta.insert_or_assign("n_samples", Value(static_cast<std::int64_t>(n)));
    record.meta.insert_or_assign("n_bytes", Value(static_cast<std::int64_t>(n_bytes)));
    record.meta.insert_or_assign("dtype", Value(type_name));
    record.meta.insert_or_assign("fs", Value(fs));
    record.meta.insert_or_assign("dt", Value(1.0 / fs));
    // For 1000 samples at 250 Hz, dt is 0.004 and T is 4. RawSignalFile::T multiplies by the
    // rounded dt instead of dividing, so the two can differ in the last digit.
    record.meta.insert_or_assign("T", Value(static_cast<double>(n) / fs));
    record.meta.insert_or_assign("byteorder", Value("little"));

    // Registration comes last, so a file that fails to load leaves no entry behind.
    if (register_vectors) register_entry(store_key_for(path, store_key), store_entry(record));
    return record;
} catch (...) {
    // The parameters, unlike the locals, are still in scope here, so the path can be passed on.
    detail::rethrow_read_failure(path);
}

}  // namespace kaldex
