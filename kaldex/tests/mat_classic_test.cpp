#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "kaldex/errors.h"
#include "kaldex/mat.h"
#include "kaldex/paths.h"
#include "kaldex/store.h"
#include "mat_test_support.h"
#include "test_support.h"

namespace kaldex {
namespace {

using testing::mat_fixture;
using testing::message_of;
using testing::TempDir;

class MatClassic : public ::testing::Test {
  protected:
    void SetUp() override { clear_data_vectors(); }
    void TearDown() override { clear_data_vectors(); }
};

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every classic fixture against what scipy.io.loadmat(squeeze_me=True) reported when the fixture
// was written (with our documented differences applied by the generator).
TEST_F(MatClassic, VariablesMatchWhatScipyReads) {
    const auto expected = testing::expected_mat_values();
    for (const auto& [file_name, facts] : expected.items()) {
        SCOPED_TRACE(file_name);
        const MatFile file = read_mat_file(mat_fixture(file_name), false);
        EXPECT_EQ(file.format, "classic");
        auto wanted = facts["variables"];
        // matio reads MATLAB objects only as a header: such a variable is described by its class.
        if (wanted.contains("thing")) wanted["thing"] = {{"kind", "text"}, {"value", "<MATLAB object>"}};
        std::vector<std::string> names;
        for (const auto& [name, value] : wanted.items()) names.push_back(name);
        EXPECT_EQ(file.variable_names(), names);
        for (const auto& [name, value] : file.variables) {
            SCOPED_TRACE(name);
            EXPECT_EQ(testing::normal_form(value), wanted[name]);
        }
    }
}

TEST_F(MatClassic, HeaderEntriesGoToMeta) {
    const auto expected = testing::expected_mat_values();
    const MatFile file = read_mat_file(mat_fixture("numeric_v5z.mat"), false);
    ASSERT_EQ(file.meta.keys(), (std::vector<std::string>{"__header__", "__version__", "__globals__"}));
    EXPECT_EQ(file.meta.at("__header__"), Value(expected["numeric_v5z.mat"]["header"].get<std::string>()));
    EXPECT_EQ(file.meta.at("__version__"), Value("1.0"));
    EXPECT_EQ(file.meta.at("__globals__"), Value(List{}));
    EXPECT_TRUE(read_mat_file(mat_fixture("level4.mat"), false).meta.empty());
}

TEST_F(MatClassic, RegistersArraysAndNumbersOnly) {
    read_mat_file(mat_fixture("nested_v5.mat"), true, std::string("run"));
    read_mat_file(mat_fixture("text_v5.mat"));
    read_mat_file(mat_fixture("numeric_v5.mat"));
    // Texts, structs and lists stay out; cell arrays held as arrays go in.
    EXPECT_EQ(DATA_VECTORS().at("run").keys(),
              (std::vector<std::string>{"mixed", "single", "grid", "sparse", "sparse_bool"}));
    EXPECT_EQ(DATA_VECTORS().at("text_v5").keys(), (std::vector<std::string>{"rows", "nothing"}));
    const StoreEntry& numeric = DATA_VECTORS().at("numeric_v5");
    EXPECT_EQ(numeric.at("dt"), Value(Array::scalar(DType::Float64, 0.001)));
    EXPECT_EQ(numeric.at("count"), Value(Array::scalar(DType::Int64, std::int64_t{-32768})));
    EXPECT_EQ(numeric.at("fs32"), Value(Array::scalar(DType::Float32, 0.1f)));
    EXPECT_EQ(numeric.size(), 24u);
}

// A MATLAB string object (opaque class, hand-laid as MATLAB writes it): kept under its stored name,
// described by its class, and the variables around it read on; scipy agrees on the layout.
TEST_F(MatClassic, UndecodedClassesKeepTheirNames) {
    const MatFile file = read_mat_file(mat_fixture("opaque_v5.mat"), false);
    EXPECT_EQ(file.variable_names(), (std::vector<std::string>{"before", "label", "after"}));
    EXPECT_EQ(file.variables.at("label"), Value("<MATLAB opaque object>"));
    EXPECT_EQ(file.variables.at("after"), Value(2.0));
    EXPECT_TRUE(file.meta.contains("__function_workspace__"));  // the unnamed subsystem data
}

TEST_F(MatClassic, VectorsShareOrKeepMatlabIndexOrder) {
    const MatFile file = read_mat_file(mat_fixture("numeric_v5.mat"), false);
    const Array& mat = file.variables.at("mat").as_array();  // MATLAB's 3×4 of 0..11 by rows
    EXPECT_EQ(mat.shape(), (Shape{3, 4}));
    EXPECT_EQ(mat.real_at(1 * 4 + 2), 6.0);  // element (1, 2)
    const Array& cube = file.variables.at("cube").as_array();
    EXPECT_EQ(cube.shape(), (Shape{2, 3, 4}));
    EXPECT_EQ(cube.real_at(1 * 12 + 2 * 4 + 3), 23.0);  // element (1, 2, 3)
}

TEST_F(MatClassic, PathChecks) {
    TempDir dir;
    const std::string bytes = file_bytes(mat_fixture("numeric_v5.mat"));
    EXPECT_EQ(read_mat_file(dir.write("RUN.MAT", bytes), false).n_variables(), 24u);
    const auto txt = dir.write("run.txt", bytes);
    EXPECT_EQ(message_of([&] { read_mat_file(txt); }), "Expected a .mat file, got: " + path_text(txt));
    std::filesystem::create_directories(dir / "folder.mat");
    EXPECT_EQ(message_of([&] { read_mat_file(dir / "folder.mat"); }), "Not a file: " + path_text(dir / "folder.mat"));
    EXPECT_EQ(message_of([&] { read_mat_file(dir / "missing.mat"); }),
              "Path not found: " + path_text(dir / "missing.mat"));
}

// The last byte of the first compressed variable belongs to its stream's checksum, which matio
// never reads: the values decode, yet they are not the ones written.
std::string with_wrong_checksum(std::string bytes) {
    std::uint32_t first_length = 0;
    std::memcpy(&first_length, bytes.data() + 132, 4);
    bytes[136 + first_length - 1] = static_cast<char>(bytes[136 + first_length - 1] ^ 0x01);
    return bytes;
}

TEST_F(MatClassic, DamagedFilesFailClearly) {
    TempDir dir;
    const std::string v5 = file_bytes(mat_fixture("numeric_v5.mat"));
    const struct {
        const char* name;
        std::string bytes;
        const char* message_part;
    } cases[] = {
        {"empty.mat", "", "the file is empty"},
        {"text.mat", "hello, this is not a MAT file at all", "not a level 4 or level 5 MAT file"},
        {"half.mat", v5.substr(0, v5.size() / 2), "declares"},
        {"tag.mat", v5.substr(0, 132), "truncated tag of data element 1 at byte 128"},
        {"type.mat", v5.substr(0, 128) + std::string("\x07\0\0\0\x08\0\0\0", 8) + std::string(8, '\0'),
         "unexpected type 7"},
        {"checksum.mat", with_wrong_checksum(file_bytes(mat_fixture("numeric_v5z.mat"))),
         "variable 1: compressed data damaged (incorrect data check)"},
    };
    for (const auto& c : cases) {
        const auto path = dir.write(c.name, c.bytes);
        const std::string message = message_of([&] { read_mat_file(path); });
        EXPECT_NE(message.find("Cannot read MAT file " + path_text(path) + ": "), std::string::npos) << message;
        EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
    }
    EXPECT_TRUE(DATA_VECTORS().empty());
}

// Inputs that the fuzzer found: a field-name length read past its buffer, a struct array of a
// billion fieldless elements, sparse indices beyond the columns or of no integer type, a sparse
// matrix whose dense form would take gigabytes, a field of unknown class whose dimensions matio
// sizes by a damaged tag, a level-4 sparse matrix of a billion rows and no columns, a compressed
// variable of no bytes whose header matio reads anyway, sizing its buffers by garbage dimensions.
TEST_F(MatClassic, FuzzerFindingsFailClearly) {
    const std::filesystem::path folder = mat_fixture("damaged");
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string message = message_of([&] { read_mat_file(entry.path()); });
        EXPECT_TRUE(message.rfind("Cannot read MAT ", 0) == 0) << message;
    }
    EXPECT_TRUE(DATA_VECTORS().empty());
}

// Every prefix and many single-byte corruptions of the classic fixtures: each read gives a record
// or a Kaldex error, never a crash (the sanitizer build checks the memory side).
TEST_F(MatClassic, TruncatedAndCorruptedFilesNeverCrash) {
    TempDir dir;
    for (const char* name :
         {"numeric_v5.mat", "numeric_v5z.mat", "nested_v5.mat", "nested_v5z.mat", "text_v5z.mat", "level4.mat"}) {
        const std::string bytes = file_bytes(mat_fixture(name));
        const auto path = dir / "damaged.mat";
        auto survives = [&](const std::string& damaged) {
            dir.write("damaged.mat", damaged);
            try {
                read_mat_file(path, false);
            } catch (const Error&) {}
        };
        for (std::size_t n = 0; n < bytes.size(); n += 13) survives(bytes.substr(0, n));
        for (std::size_t i = 0; i < bytes.size(); i += 7) {
            std::string damaged = bytes;
            damaged[i] = static_cast<char>(damaged[i] ^ 0xA5);
            survives(damaged);
        }
    }
}

}  // namespace
}  // namespace kaldex
