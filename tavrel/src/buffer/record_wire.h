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

#include "buffer/shared_image.h"
#include "buffer/signal_file.h"
#include "kaldex/errors.h"

namespace tavrel::wire {

/// Samples to be copied into the image at offset.
struct Segment {
    const void* data;
    std::size_t bytes;
    std::uint64_t offset;
};

/// An answer laid out for the image: samples first, then the encoded blob at blob_offset().
/// Segments point into the encoded record, which must outlive the image's writing.
struct EncodedAnswer {
    std::vector<Segment> segments;
    std::uint64_t samples_size = 0;
    std::string blob;
    std::uint64_t blob_offset() const noexcept;
};

/// A failure as the reader caught it: kaldex errors keep their kind.
struct ReadFailure {
    bool has_kind = false;
    kaldex::ErrorKind kind = kaldex::ErrorKind::Format;
    std::string message;
};

EncodedAnswer encode_record(const SignalRecord& record);
EncodedAnswer encode_failure(const ReadFailure& failure);

/// Decodes the blob inside image (fixed-width arrays point into image); throws
/// std::runtime_error when the bytes are not a well-formed answer.
std::variant<SignalRecord, ReadFailure> decode_answer(const std::shared_ptr<const SharedImage>& image,
                                                      std::uint64_t blob_offset, std::uint64_t blob_size);

}  // namespace tavrel::wire
