#pragma once
// The reader process's answer as bytes: a record (or a failure) encoded exactly, with the samples
// of fixed-width arrays laid out separately so that they travel in shared memory uncopied.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kaldex/errors.h"
#include "signals/shared_image.h"
#include "signals/signal_file.h"

namespace tavrel::wire {

/// Where a run of samples travels: in the answer image, or left in the file that was read (the
/// stored bytes of a contiguous dataset read unconverted), for the receiver to read itself.
enum class SampleSource : std::uint8_t { Image, File };

struct Placement {
    SampleSource source = SampleSource::Image;
    std::uint64_t offset = 0;
};

/// Decides where each run of samples goes, and returns its place there.
class SamplePlacer {
  public:
    virtual ~SamplePlacer() = default;
    virtual Placement place(const void* data, std::size_t bytes) = 0;
};

/// The receiver's side of runs left in the file: reads one into a buffer of its own, after
/// checking that the file holds it; throws std::runtime_error when it does not.
class FileSamples {
  public:
    virtual ~FileSamples() = default;
    virtual std::shared_ptr<const kaldex::ElementStore> read(std::uint64_t offset, std::uint64_t bytes,
                                                             std::size_t count) = 0;
};

/// Where a placer must put fixed-width samples: offsets on this boundary suit every element type.
inline constexpr std::uint64_t SAMPLE_ALIGNMENT = 64;

/// A failure as the reader caught it: kaldex errors keep their kind.
struct ReadFailure {
    bool has_kind = false;
    kaldex::ErrorKind kind = kaldex::ErrorKind::Format;
    std::string message;
};

/// The encoded blob of a record; the placer is asked where each array's samples go (once per
/// run of samples, however many arrays share it).
std::string encode_record(const SignalRecord& record, SamplePlacer& placer);
std::string encode_failure(const ReadFailure& failure);

/// Decodes the blob inside image (fixed-width arrays point into image, or are read through file
/// when they were left there); throws std::runtime_error when the bytes are not a well-formed answer.
std::variant<SignalRecord, ReadFailure> decode_answer(const std::shared_ptr<const SharedImage>& image,
                                                      std::uint64_t blob_offset, std::uint64_t blob_size,
                                                      FileSamples* file = nullptr);

}  // namespace tavrel::wire
