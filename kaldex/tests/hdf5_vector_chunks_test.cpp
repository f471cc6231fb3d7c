// Compressed vectors whose chunks are read from the file and decoded on several threads: every
// shape of a vector, the filters as declared, a part chunk at the end, a user block before the
// data, and damage that must end in HDF5's own error rather than in wrong samples.
#include <gtest/gtest.h>
#include <hdf5.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "hdf5/direct_read.h"
#include "hdf5_test_support.h"
#include "kaldex/hdf5.h"
#include "kaldex/task_runner.h"

namespace kaldex {
namespace {

using testing::hdf5_fixture;
using testing::message_of;

// Compares the library's own chunk decoding with HDF5's reading of the same datasets, then checks
// the public reader's values, shapes and thread use. A plan is made first with make_chunk_plan and
// carried out by read_planned_chunks; a dataset that gets no plan is left to HDF5. Damaged chunks
// must make the planned read return false, and the public reader must then report HDF5's error. N
// is the length of each vector; being prime, it leaves a part chunk at the end for any chunk
// length from 2 up to N - 1.
constexpr std::size_t N = 10007;

/// One dataset of vectors.h5 (see make_fixtures.py) opened through HDF5 itself.
class RawDataset {
  public:
    RawDataset(const std::string& file, const std::string& name)
        : file_(H5Fopen(hdf5_fixture(file).c_str(), H5F_ACC_RDONLY, H5P_DEFAULT)),
          dataset_(H5Dopen2(file_, name.c_str(), H5P_DEFAULT)),
          type_(H5Dget_type(dataset_)) {}
    // Closes the handles in reverse order of opening.
    ~RawDataset() {
        H5Tclose(type_);
        H5Dclose(dataset_);
        H5Fclose(file_);
    }
    // The object owns its three handles, and a copy would close them a second time.
    RawDataset(const RawDataset&) = delete;
    RawDataset& operator=(const RawDataset&) = delete;
    hid_t id() const { return dataset_; }
    hid_t type() const { return type_; }
    /// Every element's bytes as HDF5 reads them.
    std::vector<unsigned char> through_hdf5() const {
        // Reading with the dataset's own stored type makes HDF5 do no conversion, so the bytes can
        // be compared directly with our decoded ones.
        std::vector<unsigned char> bytes(N * H5Tget_size(type_));
        EXPECT_GE(H5Dread(dataset_, type_, H5S_ALL, H5S_ALL, H5P_DEFAULT, bytes.data()), 0);
        return bytes;
    }

  private:
    // The declaration order is the order of initialization: the dataset needs the open file and
    // the type needs the open dataset.
    hid_t file_, dataset_, type_;
};

struct VectorCase {
    const char* name;
    bool planned;  // read by our own decoding, else left to HDF5
    Shape shape;
    // The expected value at flat index i, whatever the shape.
    std::function<double(std::size_t)> value;
};

const std::vector<VectorCase>& vector_cases() {
    static const std::vector<VectorCase> cases = {
        {"column", true, {N, 1}, [](std::size_t i) { return static_cast<double>(i) * 0.25 - 7; }},
        {"row", true, {1, N}, [](std::size_t i) { return static_cast<double>(i % 2000) - 1000; }},
        {"deep", true, {1, N, 1}, [](std::size_t i) { return static_cast<double>(i) * 0.5; }},
        {"vector", true, {N}, [](std::size_t i) { return static_cast<double>(i % 251); }},
        {"wide_chunks", false, {N, 1}, [](std::size_t i) { return static_cast<double>(i) * 2.0; }},
    };
    return cases;
}

TEST(Hdf5VectorChunks, DecodesEveryVectorShapeByteForByteAsHdf5Does) {
    for (const VectorCase& c : vector_cases()) {
        SCOPED_TRACE(c.name);
        const RawDataset dataset("vectors.h5", c.name);
        h5::ChunkPlan plan;
        ASSERT_EQ(h5::make_chunk_plan(dataset.id(), dataset.type(), plan), c.planned);
        if (!c.planned) continue;
        EXPECT_EQ(plan.elements, N);
        std::vector<unsigned char> ours(N * plan.pipeline.element_size);
        ASSERT_TRUE(h5::read_planned_chunks(plan, ours.data()));
        EXPECT_EQ(ours, dataset.through_hdf5());
    }
}

TEST(Hdf5VectorChunks, TheReaderGivesEveryVectorWholeInItsShapeOnSeveralThreads) {
    for (const VectorCase& c : vector_cases()) {
        SCOPED_TRACE(c.name);
        // A new probe for each case, so that threads seen in an earlier read do not count for this
        // one.
        ThreadCountProbe probe;
        const Hdf5Contents contents =
            read_hdf5_quantities(hdf5_fixture("vectors.h5"), std::vector<std::string>{c.name}, false);
        const Array& a = contents.get(c.name).as_array();
        EXPECT_EQ(a.shape(), c.shape);
        std::size_t wrong = 0;
        // Mismatches are counted and checked once, which avoids up to 10007 separate failure
        // messages.
        for (std::size_t i = 0; i < N; ++i) wrong += a.real_at(i) != c.value(i);
        EXPECT_EQ(wrong, 0u);
        // More than one thread can be expected only where the chunks are decoded by our own code
        // and at least two workers exist.
        if (c.planned && worker_count() >= 2) {
            EXPECT_GT(probe.most_threads(), 1u);
        }
    }
}

TEST(Hdf5VectorChunks, ADamagedChunkEndsInHdf5sOwnError) {
    struct Damage {
        const char* name;
        const char* cause;
    };
    // The checksum finds the first; the second has none, and its deflate stream no longer decodes.
    for (const Damage& d : {Damage{"column", "Fletcher32 checksum"}, Damage{"row", "inflate() failed"}}) {
        SCOPED_TRACE(d.name);
        const RawDataset dataset("damaged_chunk.h5", d.name);
        h5::ChunkPlan plan;
        // The plan still succeeds, because the damage lies in the chunk data and shows only when
        // the chunks are read.
        ASSERT_TRUE(h5::make_chunk_plan(dataset.id(), dataset.type(), plan));
        std::vector<unsigned char> ours(N * plan.pipeline.element_size);
        EXPECT_FALSE(h5::read_planned_chunks(plan, ours.data()));
    }
    const std::string message =
        message_of([] { read_hdf5_quantities(hdf5_fixture("damaged_chunk.h5"), std::nullopt, false); });
    // A search from position 0 that must return 0 checks that the message begins with this text.
    EXPECT_EQ(message.rfind("Unable to read dataset 'column' (", 0), 0u) << message;
    EXPECT_NE(message.find("Fletcher32 checksum"), std::string::npos) << message;
}

TEST(Hdf5VectorChunks, OnlyADeflateStreamOfExactlyTheChunkAndNothingAfterItDecodes) {
    // Chunks of 512 elements of 8 bytes, 4096 bytes in all, with deflate as the single filter.
    const h5::ChunkPipeline pipeline{{h5::ChunkFilter::Deflate}, 8, 512};
    const std::size_t chunk = pipeline.chunk_bytes();
    // One byte more than a chunk, so that the case that is a byte over has real data to compress.
    std::vector<unsigned char> bytes(chunk + 1);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 13 % 251);
    const auto deflated = [&](std::size_t n) {
        // compressBound gives the worst-case size; the buffer is cut to the real size afterwards,
        // since leftover bytes would count as data after the stream.
        std::vector<unsigned char> out(compressBound(static_cast<uLong>(n)));
        uLongf size = static_cast<uLongf>(out.size());
        EXPECT_EQ(compress2(out.data(), &size, bytes.data(), static_cast<uLong>(n), 6), Z_OK);
        out.resize(size);
        return out;
    };
    auto trailing = deflated(chunk), wrong_check = deflated(chunk), wrong_header = deflated(chunk);
    trailing.push_back(0);
    // A zlib stream ends with its Adler-32, so this flips a checksum bit and leaves the compressed
    // data intact.
    wrong_check.back() ^= 1;
    // The top bit of the first byte belongs to the window size, and setting it gives a size that
    // zlib does not allow.
    wrong_header[0] ^= 0x80;
    struct Case {
        const char* what;
        std::vector<unsigned char> stored;
        bool decodes;
    };
    const Case cases[] = {{"exact", deflated(chunk), true},
                          {"a byte short", deflated(chunk - 1), false},
                          {"a byte over", deflated(chunk + 1), false},
                          {"a byte after the stream", trailing, false},
                          {"wrong Adler-32", wrong_check, false},
                          {"wrong header", wrong_header, false}};
    // One workspace serves all the cases, so a failed decode must not spoil the next one.
    h5::ChunkWorkspace work;
    for (const Case& c : cases) {
        // The whole chunk inflates in place; the last, part chunk through the workspace.
        for (const std::size_t keep : {pipeline.chunk_elements, std::size_t{100}}) {
            SCOPED_TRACE(std::string(c.what) + ", keeping " + std::to_string(keep));
            std::vector<unsigned char> out(chunk);
            // The verdict must not depend on keep: even when just 100 elements (800 bytes) are
            // wanted, the stream has to be exactly one whole chunk.
            ASSERT_EQ(h5::decode_chunk(pipeline, c.stored, 0, keep, out.data(), work), c.decodes);
            if (c.decodes) {
                EXPECT_TRUE(
                    std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep * 8), out.begin()));
            }
        }
    }
}

}  // namespace
}  // namespace kaldex
