/*
 * Decodes MATLAB v7.3 (HDF5) fixtures with read_mat_file and pins the values, shapes, metadata and
 * errors that come out. The fixture object decodes signals_v73.mat anew for each test and passes
 * false, so that read registers nothing in the global DATA_VECTORS. SetUp and TearDown empty that
 * registry, because the registration test and the truncation test look at its whole content. The
 * nesting tests walk down the decoded values to the level where the marker text replaces further
 * decoding.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "kaldex/errors.h"
#include "kaldex/mat.h"
#include "kaldex/store.h"
#include "mat_test_support.h"
#include "test_support.h"

namespace kaldex {
namespace {

using testing::mat_fixture;
using testing::message_of;

class MatV73 : public ::testing::Test {
  protected:
    void SetUp() override { clear_data_vectors(); }
    void TearDown() override { clear_data_vectors(); }
    // Written by hdf5storage with MATLAB's conventions (512-byte header, then HDF5).
    const MatFile file = read_mat_file(mat_fixture("signals_v73.mat"), false);
};

Array doubles(std::vector<double> v) {
    return Array::from_doubles(std::move(v));
}

TEST_F(MatV73, DecodesMatlabClassesAsMatlabSeesThem) {
    EXPECT_EQ(file.format, "v7.3");
    const auto& v = file.variables;
    EXPECT_EQ(v.at("dt"), Value(Array::scalar(DType::Float64, 0.001)));  // 1×1 is a zero-dimensional array
    EXPECT_EQ(v.at("fs32"), Value(Array::scalar(DType::Float32, 0.1f)));
    EXPECT_EQ(v.at("name"), Value("abc"));
    EXPECT_EQ(v.at("accents"), Value("héllo €"));
    EXPECT_EQ(v.at("mask"), Value(Array::from_vector(DType::UInt8, std::vector<std::uint8_t>{1, 0, 1})));
    EXPECT_EQ(v.at("cplx"),
              Value(Array::from_vector(DType::Complex128, std::vector<std::complex<double>>{{1, 2}, {-3.5, -0.5}})));
    EXPECT_EQ(v.at("empty"), Value(Array()));
    EXPECT_EQ(v.at("solo"), Value(doubles({0, 1, 2, 3, 4})));  // a cell of one element is that element
    EXPECT_EQ(v.at("pair"), Value(List{Value(doubles({0, 1, 2})), Value(doubles({0, 1, 2, 3}))}));
    // Stored as 3×1000 (h5py's view); MATLAB's 1000×3 with element (i, j) = 3i + j.
    const Array& mat = v.at("mat").as_array();
    EXPECT_EQ(mat.shape(), (Shape{1000, 3}));
    // The flat index is row-major, so 5 * 3 + 2 is row 5, column 2, where 3i + j gives 17. Data
    // left in the stored 3×1000 order would have another value there.
    EXPECT_EQ(mat.real_at(5 * 3 + 2), 17.0);
    const Struct& rec = v.at("rec").as_struct();
    EXPECT_EQ(rec.keys(), (std::vector<std::string>{"fs", "label", "signal"}));
    EXPECT_EQ(rec.at("label"), Value("run 1"));
    // Only one-element numbers count as parameters: the text, the lists and the longer arrays stay
    // out. The next check shows that dt arrives as the plain number 0.001, no longer as an array.
    EXPECT_EQ(file.scalar_parameters().keys(), (std::vector<std::string>{"dt", "fs32"}));
    EXPECT_EQ(file.scalar_parameters().at("dt"), Value(0.001));
}

TEST_F(MatV73, MetaHoldsRootAttributesAndInternalGroups) {
    EXPECT_EQ(file.meta.keys(), (std::vector<std::string>{"__v73__", "__root_attrs__", "#refs#"}));
    EXPECT_EQ(file.meta.at("__v73__"), Value(true));
    // rfind with position 0 matches only at the start, so this is a prefix test and the rest of
    // the key list stays open.
    EXPECT_EQ(file.meta.at("#refs#").as_text().rfind("internal group with keys=['a', ", 0), 0u);

    const MatFile plain = read_mat_file(mat_fixture("plain_hdf5.mat"), false);  // no MATLAB header
    EXPECT_EQ(plain.format, "v7.3");
    EXPECT_EQ(plain.meta.at("__root_attrs__"), Value(Struct{{"origin", Value("h5py")}}));
    EXPECT_EQ(plain.meta.at("#refs#"), Value("internal group with keys=['a']"));
    // h5py's 2×3 of 0..5 is MATLAB's 3×2.
    EXPECT_EQ(plain.variables.at("x"),
              Value(Array::from_vector(DType::Float64, std::vector<double>{0, 3, 1, 4, 2, 5}, Shape{3, 2})));
}

TEST_F(MatV73, DeepNestingEndsInTheMarker) {
    std::string path = "deep";
    // "deep" plus 32 times ".down" names the 33rd nested struct, the last one that is still
    // decoded. One more step meets the marker text in place of a struct.
    for (int level = 1; level <= 32; ++level) path += ".down";
    EXPECT_TRUE(file.get(path).is_struct());
    EXPECT_EQ(file.get(path + ".down"), Value("<max recursion depth>"));
}

// Each element of "loop" is "loop" itself: 2^33 paths down to the marker, decoded in linear time.
TEST_F(MatV73, SelfReferencesEndAtTheDepthLimit) {
    const MatFile looped = read_mat_file(mat_fixture("cycle_v73.mat"), false);
    Value value = looped.variables.at("loop");
    // Depths 0 to 32 make 33 lists of two elements, hence the 2^33 paths. ASSERT ends the test
    // before as_list is called on something that is no list.
    for (int depth = 0; depth <= 32; ++depth) {
        ASSERT_TRUE(value.is_list()) << depth;
        ASSERT_EQ(value.as_list().size(), 2u);
        value = value.as_list().back();
    }
    EXPECT_EQ(value, Value("<max recursion depth>"));
}

TEST_F(MatV73, RegistersArraysIncludingZeroDimensionalOnes) {
    // Without the second argument the read registers its arrays under the file's stem. Text, lists
    // and structs such as name, pair and rec are absent from the expected keys.
    read_mat_file(mat_fixture("signals_v73.mat"));
    EXPECT_EQ(DATA_VECTORS().at("signals_v73").keys(),
              (std::vector<std::string>{"cplx", "dt", "empty", "fs32", "mask", "mat", "solo", "wave"}));
}

// Truncation only: corrupted HDF5 metadata can make the HDF5 library itself read freed memory,
// which no check of ours can stand in front of.
TEST_F(MatV73, TruncatedFilesFailWithTheLibrarysError) {
    testing::TempDir dir;
    std::ifstream in(mat_fixture("signals_v73.mat"), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string whole = bytes.str();
    // 520 bytes keep the 512-byte header and only 8 bytes of HDF5; the last cut loses just the
    // final 100 bytes.
    for (std::size_t cut : {std::size_t{520}, whole.size() / 3, whole.size() / 2, whole.size() - 100}) {
        const auto path = dir.write("cut.mat", whole.substr(0, cut));
        EXPECT_NE(message_of([&] { read_mat_file(path); }), "(no error)") << cut;
    }
    // These reads were allowed to register, so an empty registry shows that a failed read leaves
    // no partial entry behind.
    EXPECT_TRUE(DATA_VECTORS().empty());
}

}  // namespace
}  // namespace kaldex
