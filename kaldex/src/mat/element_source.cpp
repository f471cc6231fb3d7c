/*
 * Hands out one element's bytes in order, keeping its own file position so that the shared stream
 * may be moved between calls. The plain source counts down a byte range; the inflating one refills
 * a buffer whenever zlib has used it up and adds each run of output to its own checksum. That
 * checksum is compared only at the stream's end, which a successful read may not have reached, so
 * drain must follow to verify it.
 */
#include "mat/element_source.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "common/whole_inflate.h"
#include "kaldex/file_range.h"
#include "mat/adler32.h"

namespace kaldex::mat {

FileElementSource::FileElementSource(std::ifstream& in, int fd, std::uint64_t offset, std::uint64_t length)
    : in_(in), fd_(fd), position_(offset), remaining_(length) {}

bool FileElementSource::read_samples(void* out, std::size_t count) {
    // A negative fd, as check_element passes, sends samples through the stream instead; both ways
    // advance the same position_.
    if (fd_ < 0) return read(out, count);
    if (count > remaining_ || !fill_contiguous(fd_, position_, out, count)) return false;
    position_ += count;
    remaining_ -= count;
    return true;
}

bool FileElementSource::read(void* out, std::size_t count) {
    if (count > remaining_) return false;
    // An earlier failed read leaves the stream's error flags set, and seekg would then fail.
    // Position and remainder change only after success.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(position_));
    in_.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
    if (!in_) return false;
    position_ += count;
    remaining_ -= count;
    return true;
}

bool FileElementSource::skip(std::uint64_t count) {
    if (count > remaining_) return false;
    position_ += count;
    remaining_ -= count;
    return true;
}

InflatedElementSource::InflatedElementSource(std::ifstream& in, std::uint64_t offset, std::uint64_t compressed_length)
    : in_(in),
      offset_(offset),
      compressed_length_(compressed_length),
      input_position_(offset),
      input_remaining_(compressed_length) {
    initialised_ = inflateInit(&stream_) == Z_OK && inflateValidate(&stream_, 0) == Z_OK;
    if (!initialised_) error_ = "cannot start zlib";
}

InflatedElementSource::~InflatedElementSource() {
    if (initialised_) inflateEnd(&stream_);
}

std::uint64_t InflatedElementSource::remaining_bound() const {
    // Counts compressed bytes both unread and buffered: with 100 left in all, the bound is 100 *
    // 1032 + 64 = 103264.
    const std::uint64_t bound = (input_remaining_ + stream_.avail_in) * 1032 + 64;
    return finished_ ? 0 : bound;
}

void InflatedElementSource::remember_consumed(const unsigned char* begin, const unsigned char* end) {
    const std::size_t n = static_cast<std::size_t>(end - begin);
    if (n >= 4) {
        std::memcpy(last_in_, end - 4, 4);
        return;
    }
    // Fewer than 4 new bytes shift the older ones left: with n = 1, a b c d becomes b c d e. This
    // keeps a checksum split across two input buffers whole.
    std::memmove(last_in_, last_in_ + n, 4 - n);
    std::memcpy(last_in_ + 4 - n, begin, n);
}

int InflatedElementSource::inflate_step() {
    const unsigned char* out = stream_.next_out;
    int status = inflate(&stream_, Z_NO_FLUSH);
    adler_ = adler32_update(adler_, out, static_cast<std::size_t>(stream_.next_out - out));
    if (status == Z_STREAM_END) {
        finished_ = true;
        remember_consumed(input_, stream_.next_in);
        // The stream ends with its Adler-32 in big-endian order, whatever the machine's.
        const std::uint32_t stored = std::uint32_t{last_in_[0]} << 24 | std::uint32_t{last_in_[1]} << 16 |
                                     std::uint32_t{last_in_[2]} << 8 | last_in_[3];
        if (stored != adler_) {
            error_ = "incorrect data check";
            status = Z_DATA_ERROR;
        }
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
        error_ = stream_.msg ? stream_.msg : "damaged compressed data";
    }
    return status;
}

bool InflatedElementSource::fill_input() {
    if (input_remaining_ == 0) return false;
    // The old buffer's tail must be saved before the read below overwrites it; on the first call
    // next_in is null, so nothing is added.
    remember_consumed(input_, stream_.next_in ? stream_.next_in : input_);
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof input_, input_remaining_));
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(input_position_));
    in_.read(reinterpret_cast<char*>(input_), static_cast<std::streamsize>(n));
    if (!in_) return false;
    input_position_ += n;
    input_remaining_ -= n;
    stream_.next_in = input_;
    stream_.avail_in = static_cast<uInt>(n);
    return true;
}

bool InflatedElementSource::read(void* out, std::size_t count) {
    if (!initialised_) return false;
    stream_.next_out = static_cast<Bytef*>(out);
    stream_.avail_out = static_cast<uInt>(count);
    while (stream_.avail_out > 0) {
        if (finished_) return false;
        // When input runs out error_ stays empty, which check_element reports as truncation.
        if (stream_.avail_in == 0 && !fill_input()) return false;
        const int status = inflate_step();
        if (status != Z_OK && status != Z_STREAM_END) {
            if (error_.empty()) error_ = stream_.msg ? stream_.msg : "damaged compressed data";
            return false;
        }
    }
    produced_ += count;
    return true;
}

bool InflatedElementSource::drain() {
    unsigned char scratch[1 << 16];
    while (!finished_) {
        if (!initialised_) return false;
        stream_.next_out = scratch;
        stream_.avail_out = sizeof scratch;
        if (stream_.avail_in == 0 && !fill_input()) return false;
        const int status = inflate_step();
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return false;
    }
    return true;
}

bool InflatedElementSource::inflate_whole(unsigned char* out, std::size_t out_bytes) {
    if (!initialised_ || finished_ || compressed_length_ > std::numeric_limits<std::size_t>::max()) return false;
    const auto length = static_cast<std::size_t>(compressed_length_);
    const std::unique_ptr<unsigned char[]> compressed(new (std::nothrow) unsigned char[length]);
    if (!compressed) return false;
    in_.clear();
    // Starts at the element's beginning, so out also receives bytes that read already gave.
    // stream_ and its counters stay untouched until success, and fill_input seeks for itself, so a
    // failure here leaves sequential reading intact.
    in_.seekg(static_cast<std::streamoff>(offset_));
    in_.read(reinterpret_cast<char*>(compressed.get()), static_cast<std::streamsize>(length));
    std::size_t consumed = 0;
    // Bytes after the stream are left unread, as the stream leaves them.
    if (!in_ || !detail::WholeInflater().zlib_prefix({compressed.get(), length}, out, out_bytes, consumed))
        return false;
    finished_ = true;
    // Replaced, not added to, because out_bytes includes what was read before.
    produced_ = out_bytes;
    return true;
}

bool InflatedElementSource::skip(std::uint64_t count) {
    // A deflate stream cannot be jumped over, so skipped bytes are inflated and dropped, at most
    // 65536 at a time: 100000 goes as 65536 and 34464.
    std::vector<unsigned char> scratch(static_cast<std::size_t>(std::min<std::uint64_t>(count, 1 << 16)));
    while (count > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, scratch.size()));
        if (!read(scratch.data(), n)) return false;
        count -= n;
    }
    return true;
}

}  // namespace kaldex::mat
