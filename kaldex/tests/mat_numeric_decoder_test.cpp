// Our decoder of plain numeric and logical variables against matio's reading of the same bytes:
// every class from every stored type, complex and logical parts, every shape, both byte orders,
// compressed and not, in files laid out by hand as MATLAB lays them and in files written by scipy.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kaldex/errors.h"
#include "kaldex/mat.h"
#include "kaldex/paths.h"
#include "mat/adler32.h"
#include "mat/classic_reader.h"
#include "mat_test_support.h"
#include "test_support.h"

namespace kaldex {
namespace {

using mat::NumericDecoder;
using testing::mat_fixture;
using testing::message_of;
using testing::normal_form;
using testing::TempDir;

enum : std::uint32_t {
    MI_INT8 = 1,
    MI_UINT8 = 2,
    MI_INT16 = 3,
    MI_UINT16 = 4,
    MI_INT32 = 5,
    MI_UINT32 = 6,
    MI_SINGLE = 7,
    MI_DOUBLE = 9,
    MI_INT64 = 12,
    MI_UINT64 = 13,
    MI_MATRIX = 14,
    MI_COMPRESSED = 15,
};
constexpr std::uint32_t STORED_TYPES[] = {MI_INT8,   MI_UINT8,  MI_INT16,  MI_UINT16, MI_INT32,
                                          MI_UINT32, MI_SINGLE, MI_DOUBLE, MI_INT64,  MI_UINT64};
constexpr std::uint32_t CLASS_DOUBLE = 6, CLASS_SINGLE = 7, CLASS_INT32 = 12, CLASS_UINT8 = 9, CLASS_UINT64 = 15;

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool is_signed_or_real(std::uint32_t stored) {
    return stored == MI_INT8 || stored == MI_INT16 || stored == MI_INT32 || stored == MI_INT64 || stored == MI_SINGLE ||
           stored == MI_DOUBLE;
}

/// A numeric variable as MATLAB stores it.
struct Variable {
    std::string name;
    std::uint32_t class_type = CLASS_DOUBLE;
    std::uint32_t stored = MI_DOUBLE;
    std::vector<std::int32_t> dims;
    std::vector<double> real;
    std::vector<double> imag;  // empty unless complex
    bool logical = false;
    bool global = false;
};

Variable variable(std::string name, std::uint32_t class_type, std::uint32_t stored, std::vector<std::int32_t> dims,
                  std::vector<double> real, std::vector<double> imag = {}, bool logical = false, bool global = false) {
    Variable v;
    v.name = std::move(name);
    v.class_type = class_type;
    v.stored = stored;
    v.dims = std::move(dims);
    v.real = std::move(real);
    v.imag = std::move(imag);
    v.logical = logical;
    v.global = global;
    return v;
}

/// Level-5 bytes in either byte order.
class Layout {
  public:
    explicit Layout(bool big_endian) : big_(big_endian) {}

    template <class T>
    std::string word(T v) const {
        std::string out(sizeof v, '\0');
        std::memcpy(out.data(), &v, sizeof v);
        if (big_) std::reverse(out.begin(), out.end());
        return out;
    }

    std::string header() const {
        std::string h = "MATLAB 5.0 MAT-file, laid out by the decoder test";
        h.resize(116, ' ');
        h += std::string(8, '\0');
        h += word(std::uint16_t{0x0100});
        h += big_ ? "MI" : "IM";
        return h;
    }

    std::string sub(std::uint32_t type, const std::string& data) const {
        std::string out = word(type) + word(static_cast<std::uint32_t>(data.size())) + data;
        out.resize((out.size() + 7) / 8 * 8, '\0');
        return out;
    }

    std::string samples(std::uint32_t stored, const std::vector<double>& values) const {
        std::string out;
        for (double v : values) {
            switch (stored) {
                case MI_INT8:
                    out += word(static_cast<std::int8_t>(v));
                    break;
                case MI_UINT8:
                    out += word(static_cast<std::uint8_t>(v));
                    break;
                case MI_INT16:
                    out += word(static_cast<std::int16_t>(v));
                    break;
                case MI_UINT16:
                    out += word(static_cast<std::uint16_t>(v));
                    break;
                case MI_INT32:
                    out += word(static_cast<std::int32_t>(v));
                    break;
                case MI_UINT32:
                    out += word(static_cast<std::uint32_t>(v));
                    break;
                case MI_SINGLE:
                    out += word(static_cast<float>(v));
                    break;
                case MI_INT64:
                    out += word(static_cast<std::int64_t>(v));
                    break;
                case MI_UINT64:
                    out += word(static_cast<std::uint64_t>(v));
                    break;
                default:
                    out += word(v);
                    break;
            }
        }
        return out;
    }

    /// A part of at most 4 bytes in the small form (length and type in one word), as MATLAB writes it.
    std::string part(std::uint32_t stored, const std::vector<double>& values) const {
        const std::string data = samples(stored, values);
        if (data.empty() || data.size() > 4) return sub(stored, data);
        std::string out = word((static_cast<std::uint32_t>(data.size()) << 16) | stored) + data;
        out.resize(8, '\0');
        return out;
    }

    std::string matrix(const Variable& v) const {
        const std::uint32_t flags =
            v.class_type | (v.imag.empty() ? 0 : 0x800) | (v.global ? 0x400 : 0) | (v.logical ? 0x200 : 0);
        std::string dims;
        for (std::int32_t d : v.dims) dims += word(d);
        std::string content = sub(MI_UINT32, word(flags) + word(std::uint32_t{0})) + sub(MI_INT32, dims) +
                              sub(MI_INT8, v.name) + part(v.stored, v.real);
        if (!v.imag.empty()) content += part(v.stored, v.imag);
        return word(MI_MATRIX) + word(static_cast<std::uint32_t>(content.size())) + content;
    }

    std::string element(const Variable& v, bool compressed) const {
        return compressed ? compressed_element(matrix(v)) : matrix(v);
    }

    /// A compressed element holding plain in its stream.
    std::string compressed_element(const std::string& plain) const {
        uLongf size = compressBound(plain.size());
        std::string z(size, '\0');
        compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(plain.data()), plain.size());
        z.resize(size);
        return word(MI_COMPRESSED) + word(static_cast<std::uint32_t>(z.size())) + z;
    }

  private:
    bool big_;
};

/// Every numeric class from every stored type, then complex, logical, global and odd shapes.
std::vector<Variable> variables() {
    std::vector<Variable> out;
    for (std::uint32_t c = CLASS_DOUBLE; c <= CLASS_UINT64; ++c) {
        const bool class_signed = c <= CLASS_SINGLE || c % 2 == 0;  // int8, int16, int32, int64 are even
        for (std::uint32_t stored : STORED_TYPES) {
            std::vector<double> values = {0, 1, 2, 100, 120};
            if (stored == MI_SINGLE || stored == MI_DOUBLE) values.push_back(2.5);  // cut towards zero
            if (class_signed && is_signed_or_real(stored)) values.push_back(-3);
            out.push_back(variable("c" + std::to_string(c) + "_s" + std::to_string(stored), c, stored,
                                   {1, static_cast<std::int32_t>(values.size())}, values));
        }
    }
    out.push_back(variable("z_double", CLASS_DOUBLE, MI_INT16, {2, 2}, {1, -2, 3, 4}, {0, 5, -6, 7}));
    out.push_back(variable("z_single", CLASS_SINGLE, MI_SINGLE, {1, 3}, {1.5, 2, 3}, {-1, 0, 0.25}));
    out.push_back(variable("z_int32", CLASS_INT32, MI_INT8, {3, 1}, {1, 2, 3}, {4, 5, -6}));
    out.push_back(variable("z_scalar", CLASS_DOUBLE, MI_UINT8, {1, 1}, {9}, {4}));
    out.push_back(variable("flags", CLASS_UINT8, MI_UINT8, {1, 4}, {1, 0, 2, 1}, {}, true));
    out.push_back(variable("flag_grid", CLASS_DOUBLE, MI_UINT8, {2, 3}, {1, 0, 0, 1, 1, 0}, {}, true));
    out.push_back(variable("kept", CLASS_DOUBLE, MI_DOUBLE, {1, 2}, {7, 8}, {}, false, true));
    out.push_back(variable("column", CLASS_DOUBLE, MI_UINT16, {4, 1}, {1, 2, 3, 4}));
    out.push_back(variable("grid", CLASS_DOUBLE, MI_DOUBLE, {2, 3}, {0, 1, 2, 3, 4, 5}));
    out.push_back(variable("cube", CLASS_INT32, MI_INT16, {2, 3, 2}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    out.push_back(variable("unit_dims", CLASS_SINGLE, MI_INT8, {1, 3, 1, 2}, {1, 2, 3, 4, 5, 6}));
    out.push_back(variable("scalar", CLASS_DOUBLE, MI_UINT8, {1, 1}, {42}));
    out.push_back(variable("single_scalar", CLASS_SINGLE, MI_SINGLE, {1, 1}, {0.1}));
    out.push_back(variable("int_pair", CLASS_INT32, MI_INT16, {1, 2}, {-7, 7}));
    out.push_back(variable("empty", CLASS_DOUBLE, MI_DOUBLE, {0, 0}, {}));
    out.push_back(variable("empty_rows", CLASS_UINT8, MI_UINT8, {0, 3}, {}));
    return out;
}

std::string laid_out_file(bool big_endian, bool compressed) {
    const Layout layout(big_endian);
    std::string bytes = layout.header();
    for (const Variable& v : variables()) bytes += layout.element(v, compressed);
    return bytes;
}

void expect_same_records(const MatFile& ours, const MatFile& matio) {
    ASSERT_EQ(ours.variable_names(), matio.variable_names());
    for (const auto& [name, value] : matio.variables) {
        SCOPED_TRACE(name);
        EXPECT_EQ(normal_form(ours.variables.at(name)), normal_form(value));
    }
    EXPECT_EQ(ours.meta.keys(), matio.meta.keys());
    for (const auto& [name, value] : matio.meta) EXPECT_EQ(normal_form(ours.meta.at(name)), normal_form(value)) << name;
}

TEST(MatNumericDecoder, LaidOutFilesDecodeAsMatioDecodesThem) {
    TempDir dir;
    for (const bool big_endian : {false, true}) {
        for (const bool compressed : {false, true}) {
            SCOPED_TRACE(std::string(big_endian ? "big-endian" : "little-endian") + (compressed ? ", compressed" : ""));
            const auto path = dir.write("laid_out.mat", laid_out_file(big_endian, compressed));
            expect_same_records(mat::load_classic(path), mat::load_classic(path, NumericDecoder::Matio));
        }
    }
}

// A few outcomes spelled out, so that a fault shared with matio's path would show too.
TEST(MatNumericDecoder, ClassDecidesTheTypeAndStoredTypeTheBytes) {
    TempDir dir;
    const MatFile file = mat::load_classic(dir.write("laid_out.mat", laid_out_file(true, true)));
    const Array& doubles = file.variables.at("c6_s2").as_array();  // double class from uint8 bytes
    EXPECT_EQ(doubles.dtype(), DType::Float64);
    EXPECT_EQ(std::vector<double>(doubles.values<double>().begin(), doubles.values<double>().end()),
              (std::vector<double>{0, 1, 2, 100, 120}));
    const Array& ints = file.variables.at("c8_s9").as_array();  // int8 class from double bytes
    EXPECT_EQ(ints.dtype(), DType::Int8);
    EXPECT_EQ(ints.real_at(5), 2.0);
    EXPECT_EQ(ints.real_at(6), -3.0);
    EXPECT_EQ(file.variables.at("z_int32").as_array().dtype(), DType::Complex128);
    EXPECT_EQ(file.variables.at("flags").as_array().dtype(), DType::Bool);
    EXPECT_EQ(file.variables.at("grid").as_array().real_at(1 * 3 + 2), 5.0);  // element (1, 2)
    EXPECT_EQ(file.variables.at("scalar"), Value(42.0));
    EXPECT_EQ(file.meta.at("__globals__"), Value(List{Value("kept")}));
}

// Files of more than 16 MB read their variables on several threads; ours and matio's then
// share them, and every class still lands in its place.
TEST(MatNumericDecoder, LargeFilesMixingClassesDecodeAsMatioDecodesThem) {
    TempDir dir;
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        const Layout layout(false);
        std::vector<double> wave(std::size_t{1} << 21);
        for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<double>(i % 1000) / 8;
        std::string bytes = layout.header();
        int k = 0;
        for (const char* fixture : {"text_v5z.mat", "nested_v5.mat", "numeric_v5z.mat", "nested_v5z.mat"}) {
            bytes += layout.element(variable("wave" + std::to_string(k++), CLASS_DOUBLE, MI_DOUBLE,
                                             {1, static_cast<std::int32_t>(wave.size())}, wave),
                                    compressed);
            bytes += file_bytes(mat_fixture(fixture)).substr(128);
        }
        const auto path = dir.write("large.mat", bytes);
        expect_same_records(mat::load_classic(path), mat::load_classic(path, NumericDecoder::Matio));
    }
}

// The fixtures: written by scipy, or laid out by the generator and read back by scipy.
TEST(MatNumericDecoder, FixturesDecodeAsMatioDecodesThem) {
    for (const char* name :
         {"numeric_v5.mat", "numeric_v5z.mat", "nested_v5.mat", "nested_v5z.mat", "text_v5z.mat", "object_v5z.mat",
          "opaque_v5.mat", "level4.mat", "laid_out/stored_types_le.mat", "laid_out/stored_types_lez.mat",
          "laid_out/stored_types_be.mat", "laid_out/stored_types_bez.mat"}) {
        SCOPED_TRACE(name);
        expect_same_records(mat::load_classic(mat_fixture(name)),
                            mat::load_classic(mat_fixture(name), NumericDecoder::Matio));
    }
    // What scipy.io.loadmat(mat_dtype=True) read back when the generator checked the file.
    const MatFile file = mat::load_classic(mat_fixture("laid_out/stored_types_bez.mat"));
    const Array& from_i16 = file.variables.at("from_i16").as_array();
    EXPECT_EQ(from_i16.dtype(), DType::Float64);
    EXPECT_EQ(from_i16.real_at(1), 5.0);  // element (0, 1) of [[-3, 5], [4, -6]]
    EXPECT_EQ(file.variables.at("int32_from_double").as_array().dtype(), DType::Int32);
}

/// A file of one variable, plain or compressed, for damaging.
std::string one_variable(const Variable& v, bool compressed) {
    const Layout layout(false);
    return layout.header() + layout.element(v, compressed);
}

std::string with_word(std::string bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
}

// Truncated streams and lying lengths inside the data our decoder reads: each gives the one-line
// message of a damaged file, naming the element or variable.
TEST(MatNumericDecoder, DamagedDataFailsClearly) {
    TempDir dir;
    std::vector<double> samples(64);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<double>(i * i % 17);
    const Variable wave = variable("wave", CLASS_DOUBLE, MI_DOUBLE, {1, 64}, samples);
    const std::string plain = one_variable(wave, false), packed = one_variable(wave, true);
    // Plain layout: tag at 128, flags at 136, dimensions at 152, name at 168, real part's tag at 184.
    std::string cut_stream = packed;
    cut_stream.resize(cut_stream.size() - 20);
    const auto cut_length = static_cast<std::uint32_t>(cut_stream.size() - 136);
    std::string garbled_stream = packed;
    for (std::size_t i = packed.size() - 30; i < packed.size() - 10; ++i)
        garbled_stream[i] = static_cast<char>(garbled_stream[i] ^ 0x5A);
    std::string wrong_check = packed;
    wrong_check.back() = static_cast<char>(wrong_check.back() ^ 1);  // the stream's Adler-32
    const Variable short_imaginary = variable("z", CLASS_DOUBLE, MI_DOUBLE, {1, 4}, {1, 2, 3, 4}, {1, 2, 3});
    const struct {
        const char* what;
        std::string bytes;
        const char* message_part;
    } cases[] = {
        {"part longer than the variable", with_word(plain, 188, 1u << 20),
         "data element 1 at byte 128: the real part declares 1048576 bytes"},
        {"dimensions beyond the part", with_word(plain, 164, 65), "holds 512 bytes for 65 elements"},
        {"negative dimension", with_word(plain, 164, 0x80000000u), "negative dimension"},
        {"compressed imaginary part short", one_variable(short_imaginary, true),
         "variable 1: the imaginary part holds 24 bytes for 4 elements"},
        {"plain imaginary part short", one_variable(short_imaginary, false), "the imaginary part holds 24 bytes"},
        {"stream cut short", with_word(cut_stream, 132, cut_length), "variable 1: compressed data end early"},
        {"stream garbled", garbled_stream, "variable 1: compressed data"},
        {"checksum wrong", wrong_check, "variable 1: compressed data damaged (incorrect data check)"},
    };
    // Alone, a compressed variable inflates as a stream; followed by another, in one go first.
    const std::string sound = Layout(false).element(wave, true);
    for (const auto& c : cases) {
        for (const std::string& after : {std::string(), sound}) {
            SCOPED_TRACE(std::string(c.what) + (after.empty() ? "" : ", another variable after it"));
            const auto path = dir.write("damaged.mat", c.bytes + after);
            const std::string message = message_of([&] { read_mat_file(path, false); });
            EXPECT_EQ(message.rfind("Cannot read MAT file " + path_text(path) + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

// A compressed variable (not the last) inflates in one go only to exactly its own length; a
// stream that goes on past the variable reads as before, by the stream.
TEST(MatNumericDecoder, AStreamHoldingMoreThanItsVariableStillReads) {
    TempDir dir;
    const Layout layout(false);
    std::vector<double> samples(1000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<double>(i % 7) - 3;
    const Variable wave = variable("wave", CLASS_DOUBLE, MI_DOUBLE, {1, 1000}, samples);
    const std::string longer = layout.compressed_element(layout.matrix(wave) + std::string(16, '\0'));
    // The variable after it, four times as long, brings more compressed bytes to come than it holds.
    std::vector<double> four_times;
    for (int k = 0; k < 4; ++k) four_times.insert(four_times.end(), samples.begin(), samples.end());
    const std::string after = layout.element(variable("next", CLASS_DOUBLE, MI_DOUBLE, {1, 4000}, four_times), true);
    const auto path = dir.write("longer.mat", layout.header() + longer + after);
    const MatFile file = mat::load_classic(path);
    EXPECT_EQ(normal_form(file.variables.at("wave")), normal_form(Value(Array::from_doubles(samples))));
}

// Every prefix and many single-byte corruptions of laid-out files in both byte orders: each read
// gives a record or a Kaldex error, never a crash (the sanitizer build checks the memory side).
TEST(MatNumericDecoder, TruncatedAndCorruptedFilesNeverCrash) {
    TempDir dir;
    for (const bool big_endian : {false, true}) {
        for (const bool compressed : {false, true}) {
            const Layout layout(big_endian);
            std::string bytes = layout.header();
            for (const Variable& v : variables())
                if (v.name == "z_double" || v.name == "c8_s9" || v.name == "flags" || v.name == "scalar")
                    bytes += layout.element(v, compressed);
            const auto path = dir / "damaged.mat";
            auto survives = [&](const std::string& damaged) {
                dir.write("damaged.mat", damaged);
                try {
                    read_mat_file(path, false);
                } catch (const Error&) {}
            };
            for (std::size_t n = 0; n < bytes.size(); n += 5) survives(bytes.substr(0, n));
            for (std::size_t i = 128; i < bytes.size(); i += 3) {
                std::string damaged = bytes;
                damaged[i] = static_cast<char>(damaged[i] ^ 0xA5);
                survives(damaged);
            }
        }
    }
}

// Our checksum of inflated data against zlib's: lengths around the vector width and the block
// where the sums are reduced, every start within a vector, bytes that make the sums largest,
// and a checksum carried on from an earlier part.
TEST(MatAdler32, AgreesWithZlib) {
    std::vector<unsigned char> bytes(3 * 5552 + 100);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>((i * 131 + i / 7) & 0xFF);
    const std::vector<unsigned char> full(bytes.size(), 0xFF);
    for (const std::vector<unsigned char>* data : {&std::as_const(bytes), &full}) {
        for (const std::size_t length : {0, 1, 31, 32, 33, 64, 5535, 5536, 5552, 5553, 11104, 16000}) {
            for (std::size_t start = 0; start < 32; start += 5) {
                const unsigned char* p = data->data() + start;
                const std::uint32_t zlib = static_cast<std::uint32_t>(adler32(1, p, static_cast<uInt>(length)));
                EXPECT_EQ(mat::adler32_update(1, p, length), zlib) << length << " from " << start;
                const std::uint32_t carried =
                    static_cast<std::uint32_t>(adler32(0x12345678 % 65521, p, static_cast<uInt>(length)));
                EXPECT_EQ(mat::adler32_update(0x12345678 % 65521, p, length), carried) << length << " carried";
            }
        }
    }
}

}  // namespace
}  // namespace kaldex
