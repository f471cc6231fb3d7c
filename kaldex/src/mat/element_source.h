#pragma once
// Sequential byte sources over one level-5 data element: the file itself for plain elements,
// an inflating stream for compressed ones. Both know how many bytes can still come, so that a
// declared length is checked before anything is sized by it.

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace kaldex::mat {

class ElementSource {
  public:
    virtual ~ElementSource() = default;
    /// Reads exactly count bytes; false when the element ends first.
    virtual bool read(void* out, std::size_t count) = 0;
    /// Reads exactly count bytes that are samples as they stay, into out, which is a whole
    /// allocation of that size; false when the element ends first.
    virtual bool read_samples(void* out, std::size_t count) { return read(out, count); }
    /// Skips count bytes; false when the element ends first.
    virtual bool skip(std::uint64_t count) = 0;
    /// The most bytes that can still come (exact for plain elements, a bound for compressed ones).
    virtual std::uint64_t remaining_bound() const = 0;
};

/// Bytes [offset, offset + length) of an open file.
class FileElementSource final : public ElementSource {
  public:
    /// fd: the same file, for samples read through the installed contiguous fill.
    FileElementSource(std::ifstream& in, int fd, std::uint64_t offset, std::uint64_t length);
    bool read(void* out, std::size_t count) override;
    bool read_samples(void* out, std::size_t count) override;
    bool skip(std::uint64_t count) override;
    std::uint64_t remaining_bound() const override { return remaining_; }

  private:
    std::ifstream& in_;
    int fd_;
    std::uint64_t position_;
    std::uint64_t remaining_;
};

/// The inflated bytes of a compressed element of compressed_length bytes at offset.
class InflatedElementSource final : public ElementSource {
  public:
    InflatedElementSource(std::ifstream& in, std::uint64_t offset, std::uint64_t compressed_length);
    ~InflatedElementSource() override;
    InflatedElementSource(const InflatedElementSource&) = delete;
    InflatedElementSource& operator=(const InflatedElementSource&) = delete;

    bool read(void* out, std::size_t count) override;
    bool skip(std::uint64_t count) override;
    /// Deflate expands at most 1032 to 1, so the compressed bytes bound what can come out.
    std::uint64_t remaining_bound() const override;
    /// Inflates the rest of the stream; true when it ends with its checksum right.
    bool drain();
    /// The bytes inflated so far.
    std::uint64_t produced() const noexcept { return produced_; }
    /// Inflates the whole stream once more, in one go (much faster than the stream), into exactly
    /// out_bytes at out, and ends this source: true when the stream holds exactly that many bytes
    /// and its checksum is right. Otherwise false, with this source as it was, so that reading on
    /// finds what is wrong and says it in zlib's words. Holds the compressed bytes meanwhile.
    bool inflate_whole(unsigned char* out, std::size_t out_bytes);
    /// zlib's message when the stream was damaged (empty otherwise).
    const std::string& error() const noexcept { return error_; }

  private:
    bool fill_input();
    /// One call of inflate; the output it gives goes into the checksum, and at the stream's end
    /// the checksum is compared with the stream's own (zlib's slower check is off).
    int inflate_step();
    void remember_consumed(const unsigned char* begin, const unsigned char* end);

    std::ifstream& in_;
    std::uint64_t offset_;
    std::uint64_t compressed_length_;
    std::uint64_t input_position_;
    std::uint64_t input_remaining_;
    std::uint64_t produced_ = 0;
    z_stream stream_{};
    bool initialised_ = false;
    bool finished_ = false;
    std::string error_;
    std::uint32_t adler_ = 1;
    unsigned char last_in_[4] = {};  // the last bytes inflate consumed, which end with the checksum
    unsigned char input_[16384];
};

}  // namespace kaldex::mat
