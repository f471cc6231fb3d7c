/*
 * Turns page bytes into their compressed form and back through the codec libraries, one codec
 * chosen per call. When reading, decompress_into refuses implausible sizes, then passes the page
 * to the codec's helper, and output that is not exactly the expected size ends as corrupt. Gzip
 * and Zstd try a single pass first and fall back to a streaming loop, Brotli streams from the
 * start, and Snappy and LZ4 decode into a buffer already sized. When writing, compress trims its
 * result to the real length, while compress_into leaves the caller's buffer at its larger size.
 */
#include "parquet/compression.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <lz4.h>
#include <snappy-c.h>
#include <zlib.h>
#include <zstd.h>

#include "common/whole_inflate.h"
#include "kaldex/errors.h"

namespace kaldex::detail {

namespace {

// Does not return, so the decoders need no error value and the code after a call may rely on the
// tested condition.
[[noreturn]] void bad_page(Codec codec, const std::string& why) {
    corrupt("a " + codec_name(codec) + " page " + why);
}

// Too few bytes are refused just as too many are: 999 bytes for a declared 1000 would otherwise
// leave a page with a missing end.
void check_size(Codec codec, std::size_t got, std::size_t expected) {
    if (got != expected) bad_page(codec, "does not decompress to its declared size");
}

// out must already have the expected size, because its length is both the room for the result and
// the value checked.
void snappy_into(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
    const char* src = reinterpret_cast<const char*>(in.data());
    std::size_t length = 0;
    if (snappy_uncompressed_length(src, in.size(), &length) != SNAPPY_OK) bad_page(Codec::Snappy, "is damaged");
    // The length in the stream's header is compared before decoding, so a page of another size is
    // refused before out is written.
    check_size(Codec::Snappy, length, out.size());
    if (snappy_uncompress(src, in.size(), reinterpret_cast<char*>(out.data()), &length) != SNAPPY_OK)
        bad_page(Codec::Snappy, "is damaged");
    // length went in as the room available and came back as the bytes written, hence the second
    // check.
    check_size(Codec::Snappy, length, out.size());
}

/// Output that grows only as the decoder really produces bytes, up to the declared size, so a
/// stream that declares far more than it holds never gets its declared size allocated.
class GrowingOutput {
  public:
    // The first guess is raised to at least 4096 and capped at the limit. With a limit of 10000
    // and a guess of 2000 the buffer goes 4096, 8192, 10000.
    GrowingOutput(std::size_t limit, std::size_t first_guess) : limit_(limit) {
        buffer_.resize(std::min(limit, std::max<std::size_t>(first_guess, 4096)));
    }
    /// More room; false when the declared size is reached.
    bool grow() {
        if (buffer_.size() >= limit_) return false;
        // Resizing can move the storage, so a pointer taken from at() before this is stale; the
        // decode loops fetch a new one each round.
        buffer_.resize(std::min(limit_, buffer_.size() * 2));
        return true;
    }
    std::uint8_t* at(std::size_t produced) { return buffer_.data() + produced; }
    // room(0) is the whole buffer's size, which unbrotli uses to work out its total.
    std::size_t room(std::size_t produced) const { return buffer_.size() - produced; }
    // Cuts off the unused tail and moves the buffer out, so the object must not be used for
    // decoding afterwards.
    std::vector<std::uint8_t> take(std::size_t produced) {
        buffer_.resize(produced);
        return std::move(buffer_);
    }

  private:
    std::size_t limit_;
    std::vector<std::uint8_t> buffer_;
};

struct InflateStream {
    z_stream z{};
    // Set only after inflateInit2 succeeds, so the destructor ends an initialised stream on every
    // way out of gunzip and leaves an uninitialised one alone.
    bool open = false;
    ~InflateStream() {
        if (open) inflateEnd(&z);
    }
};

std::vector<std::uint8_t> gunzip(std::span<const std::uint8_t> in, std::size_t expected) {
    InflateStream s;
    // 15 + 32: accept both gzip and zlib headers, as writers differ.
    if (inflateInit2(&s.z, 15 + 32) != Z_OK) bad_page(Codec::Gzip, "cannot be inflated");
    s.open = true;
    // Four times the input is only a starting size; a wrong guess costs some regrowth or spare
    // room, not correctness.
    GrowingOutput out(expected, in.size() * 4);
    std::size_t produced = 0, consumed = 0;
    bool ended = in.empty();  // as zlib takes no bytes for no bytes
    for (;;) {
        if (out.room(produced) == 0 && !out.grow()) break;
        // The positions are set anew each round from consumed and produced, because zlib's
        // counters are 32 bits wide: a longer input goes in as slices of at most UINT32_MAX bytes,
        // and the buffer may have moved.
        s.z.next_in = const_cast<Bytef*>(in.data() + consumed);
        s.z.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size() - consumed, UINT32_MAX));
        s.z.next_out = out.at(produced);
        s.z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.room(produced), UINT32_MAX));
        const std::size_t in_before = s.z.avail_in, out_before = s.z.avail_out;
        const int rc = inflate(&s.z, Z_NO_FLUSH);
        consumed += in_before - s.z.avail_in;
        produced += out_before - s.z.avail_out;
        if (rc == Z_STREAM_END) {
            // The end of a member is the end of the page only when no input is left. With members
            // of 60 and 40 bytes, consumed is 60 after the first, so the stream is reset and the
            // second appends its output after the first's.
            ended = consumed >= in.size();
            if (ended) break;
            // Concatenated gzip members are legal.
            if (inflateReset(&s.z) != Z_OK) bad_page(Codec::Gzip, "cannot be inflated");
            continue;
        }
        // Z_BUF_ERROR only says that this call could not advance, so it is left to the progress
        // test below instead of being reported as damage.
        if (rc != Z_OK && rc != Z_BUF_ERROR) bad_page(Codec::Gzip, "is damaged");
        // Truncated input ends here: nothing is left to read, room remains, and without this test
        // the loop would never finish.
        if (in_before == s.z.avail_in && out_before == s.z.avail_out) break;  // no progress
    }
    // A stream that goes on past the declared size, or lacks its end, is not of that size either.
    if (!ended) bad_page(Codec::Gzip, "does not decompress to its declared size");
    check_size(Codec::Gzip, produced, expected);
    return out.take(produced);
}

/// A frame that states its size, and the right one, decoded in one go into out; false when
/// the frame does not state its size.
bool unzstd_known_size(std::span<const std::uint8_t> in, std::size_t expected, std::vector<std::uint8_t>& out) {
    // Reads the size from the frame header alone, before any data is decoded.
    const unsigned long long declared = ZSTD_getFrameContentSize(in.data(), in.size());
    if (declared == ZSTD_CONTENTSIZE_ERROR) bad_page(Codec::Zstd, "is damaged");
    if (declared == ZSTD_CONTENTSIZE_UNKNOWN) return false;
    if (declared != expected) bad_page(Codec::Zstd, "does not decompress to its declared size");
    // out is sized only once the header agrees with the page's declared size.
    out.resize(expected);
    const std::size_t rc = ZSTD_decompress(out.data(), out.size(), in.data(), in.size());
    if (ZSTD_isError(rc)) bad_page(Codec::Zstd, std::string("is damaged (") + ZSTD_getErrorName(rc) + ")");
    // The header is only a claim, so the number of bytes really decoded is checked too.
    check_size(Codec::Zstd, rc, expected);
    return true;
}

/// A frame that does not state its size, grown as it decodes.
std::vector<std::uint8_t> unzstd(std::span<const std::uint8_t> in, std::size_t expected) {
    // The deleter frees the context on every exit, including the error paths in the loop.
    std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> ctx(ZSTD_createDCtx(), ZSTD_freeDCtx);
    if (!ctx) fail(ErrorKind::IO, "zstd decompression could not start");
    GrowingOutput out(expected, in.size() * 4);
    ZSTD_inBuffer src{in.data(), in.size(), 0};
    std::size_t produced = 0;
    bool ended = false;
    for (;;) {
        // At the declared size the decoder still runs once with no room, to reach the frame's end.
        const bool full = out.room(produced) == 0 && !out.grow();
        // dst starts at position 0 each round and covers just the free room, so dst.pos is this
        // round's output; src keeps its position across rounds.
        ZSTD_outBuffer dst{out.at(produced), out.room(produced), 0};
        const std::size_t in_before = src.pos;
        const std::size_t rc = ZSTD_decompressStream(ctx.get(), &dst, &src);
        if (ZSTD_isError(rc)) bad_page(Codec::Zstd, std::string("is damaged (") + ZSTD_getErrorName(rc) + ")");
        produced += dst.pos;
        // ZSTD_decompressStream returns 0 only when a frame is fully decoded and flushed; other
        // results that are not errors mean there is more to do.
        ended = rc == 0;
        // Besides the frame's end, the loop stops after the pass with no room, when neither side
        // moved, or when the input is used up and room is left over, as no further output can come
        // then.
        if (ended || full || (src.pos == in_before && dst.pos == 0) || (src.pos == src.size && dst.pos < dst.size))
            break;
    }
    // A frame that goes on past the declared size, or lacks its end, is not of that size either.
    if (!ended) bad_page(Codec::Zstd, "does not decompress to its declared size");
    check_size(Codec::Zstd, produced, expected);
    return out.take(produced);
}

std::vector<std::uint8_t> unbrotli(std::span<const std::uint8_t> in, std::size_t expected) {
    std::unique_ptr<BrotliDecoderState, void (*)(BrotliDecoderState*)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    if (!state) fail(ErrorKind::IO, "brotli decompression could not start");
    GrowingOutput out(expected, in.size() * 4);
    std::size_t produced = 0, avail_in = in.size();
    const std::uint8_t* next_in = in.data();
    for (;;) {
        // At the declared size the decoder still runs once with no room, to reach the stream's end.
        const bool full = out.room(produced) == 0 && !out.grow();
        // The decoder moves next_in and avail_in itself, so only the output side is set again each
        // round.
        std::size_t avail_out = out.room(produced);
        std::uint8_t* next_out = out.at(produced);
        const auto rc = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        // The whole buffer less the room left is the total so far: 4096 bytes with 96 still free
        // gives 4000.
        produced = out.room(0) - avail_out;
        if (rc == BROTLI_DECODER_RESULT_SUCCESS) break;
        if (rc == BROTLI_DECODER_RESULT_ERROR) bad_page(Codec::Brotli, "is damaged");
        if (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) bad_page(Codec::Brotli, "is truncated");
        // The remaining result asks for more output, which is fine while the buffer can grow but
        // means an oversized stream once it is full.
        if (full) bad_page(Codec::Brotli, "does not decompress to its declared size");
    }
    check_size(Codec::Brotli, produced, expected);
    return out.take(produced);
}

// Succeeds only when the block fills out_size exactly; a false return may leave part of out
// written.
bool lz4_block(std::span<const std::uint8_t> in, std::uint8_t* out, std::size_t out_size) {
    // The LZ4 interface takes int sizes, so larger ones are refused before the casts below could
    // change them.
    if (in.size() > INT32_MAX || out_size > INT32_MAX) return false;
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(in.data()), reinterpret_cast<char*>(out),
                                      static_cast<int>(in.size()), static_cast<int>(out_size));
    return n >= 0 && static_cast<std::size_t>(n) == out_size;
}

// Builds the value byte by byte, so neither the machine's byte order nor alignment matters: 00 00
// 01 02 gives 258.
std::uint32_t load_be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

/// The legacy LZ4 codec: Hadoop framing (big-endian sizes before each block); some writers put
/// a bare block there instead, so that is tried when the framing does not fit.
bool lz4_hadoop(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
    std::size_t pos = 0, produced = 0;
    while (pos < in.size()) {
        // The 8 bytes are the two sizes, uncompressed first; testing for them here also keeps the
        // reads within the input.
        if (in.size() - pos < 8) return false;
        const std::size_t raw = load_be32(in.data() + pos), packed = load_be32(in.data() + pos + 4);
        pos += 8;
        // Both sizes are compared with what remains, so no subtraction wraps. In a 28-byte input,
        // a first block with raw 100 and packed 20 just fits: 20 bytes follow its header, and out
        // must hold at least 100.
        if (packed > in.size() - pos || raw > out.size() - produced) return false;
        if (!lz4_block(in.subspan(pos, packed), out.data() + produced, raw)) return false;
        pos += packed;
        produced += raw;
    }
    // Blocks that fit but fall short of the page's size count as a mismatch, which lets the caller
    // try the bare block.
    return produced == out.size();
}

// The top quality is far too slow for large tables; 5 keeps most of the gain.
constexpr int BROTLI_WRITE_QUALITY = 5;

/// Sizes that no input of this length could produce (compression bombs) are refused before the
/// output is allocated. LZ4 expands at most about 255 times; deflate about 1032 times.
void check_plausible(Codec codec, std::size_t in_size, std::size_t expected) {
    // Brotli and Zstd keep this maximum, so no size is refused for them here. For 100 input bytes
    // the others allow 25564 (LZ4), 103264 (gzip) and 6464 (Snappy); the added 64 gives very short
    // inputs some slack.
    std::size_t limit = SIZE_MAX;
    if (codec == Codec::Lz4 || codec == Codec::Lz4Raw) limit = in_size * 255 + 64;
    if (codec == Codec::Gzip) limit = in_size * 1032 + 64;
    if (codec == Codec::Snappy) limit = in_size * 64 + 64;
    if (expected > limit) bad_page(codec, "declares a size its compressed bytes cannot hold");
}

}  // namespace

std::vector<std::uint8_t> decompress(Codec codec, std::span<const std::uint8_t> input, std::size_t expected) {
    std::vector<std::uint8_t> out;
    decompress_into(codec, input, expected, out);
    return out;
}

void decompress_into(Codec codec, std::span<const std::uint8_t> input, std::size_t expected,
                     std::vector<std::uint8_t>& out) {
    if (codec == Codec::Uncompressed) {
        if (input.size() != expected) corrupt("an uncompressed page's sizes disagree");
        out.assign(input.begin(), input.end());
        return;
    }
    // Has to come before the resizes below, which allocate whatever size the page declares.
    check_plausible(codec, input.size(), expected);
    if (codec == Codec::Gzip) {
        // The common form in one go; zlib headers, and damage with its message, take the stream.
        out.resize(expected);
        if (!WholeInflater().gzip_exactly(input, out.data(), expected)) out = gunzip(input, expected);
        return;
    }
    if (codec == Codec::Zstd) {
        // A false return means only that the frame states no size; damage and a wrong size have
        // already been reported by then.
        if (!unzstd_known_size(input, expected, out)) out = unzstd(input, expected);
        return;
    }
    if (codec == Codec::Brotli) {
        out = unbrotli(input, expected);
        return;
    }
    out.resize(expected);
    switch (codec) {
        case Codec::Snappy:
            snappy_into(input, out);
            break;
        case Codec::Lz4Raw:
            if (!lz4_block(input, out.data(), out.size())) bad_page(codec, "is damaged");
            break;
        case Codec::Lz4:
            // The framed form goes first. If it fails midway, the second attempt writes again from
            // the start of out and counts only if it fills all of it, so no leftovers survive.
            if (!lz4_hadoop(input, out) && !lz4_block(input, out.data(), out.size())) bad_page(codec, "is damaged");
            break;
        default:
            fail(ErrorKind::Unsupported, "Parquet compression " + codec_name(codec) + " is not supported.");
    }
}

// Only the returned number of bytes at the front of out is valid; what follows is left from
// earlier pages or spare room.
std::size_t compress_into(Codec codec, std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
    if (codec == Codec::Snappy) {
        // Snappy needs its worst-case room up front, then n is replaced by the real length.
        std::size_t n = snappy_max_compressed_length(in.size());
        if (out.size() < n) out.resize(n);
        if (snappy_compress(reinterpret_cast<const char*>(in.data()), in.size(), reinterpret_cast<char*>(out.data()),
                            &n) != SNAPPY_OK)
            fail(ErrorKind::IO, "snappy compression failed");
        return n;
    }
    // The other codecs go through a buffer of their own and are copied, so only Snappy writes
    // straight into out.
    const std::vector<std::uint8_t> packed = compress(codec, in);
    if (out.size() < packed.size()) out.resize(packed.size());
    std::copy(packed.begin(), packed.end(), out.begin());
    return packed.size();
}

std::vector<std::uint8_t> compress(Codec codec, std::span<const std::uint8_t> in) {
    std::vector<std::uint8_t> out;
    const char* src = reinterpret_cast<const char*>(in.data());
    switch (codec) {
        case Codec::Uncompressed:
            return {in.begin(), in.end()};
        case Codec::Snappy: {
            std::size_t n = snappy_max_compressed_length(in.size());
            out.resize(n);
            if (snappy_compress(src, in.size(), reinterpret_cast<char*>(out.data()), &n) != SNAPPY_OK)
                fail(ErrorKind::IO, "snappy compression failed");
            out.resize(n);
            return out;
        }
        case Codec::Gzip: {
            z_stream z{};
            // 15 + 16 selects the largest window with a gzip header and trailer rather than
            // zlib's.
            if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                fail(ErrorKind::IO, "gzip compression failed");
            // With deflateBound's room a single Z_FINISH call can complete the stream, so no loop
            // is needed and any result but Z_STREAM_END is a failure.
            out.resize(deflateBound(&z, static_cast<uLong>(in.size())));
            z.next_in = const_cast<Bytef*>(in.data());
            z.avail_in = static_cast<uInt>(in.size());
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            const int rc = deflate(&z, Z_FINISH);
            const std::size_t n = z.total_out;
            // Runs before the result is tested, so the stream's memory is released on failure too.
            deflateEnd(&z);
            if (rc != Z_STREAM_END) fail(ErrorKind::IO, "gzip compression failed");
            out.resize(n);
            return out;
        }
        case Codec::Zstd: {
            out.resize(ZSTD_compressBound(in.size()));
            const std::size_t n = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3);
            if (ZSTD_isError(n)) fail(ErrorKind::IO, std::string("zstd compression failed: ") + ZSTD_getErrorName(n));
            out.resize(n);
            return out;
        }
        case Codec::Lz4Raw: {
            // Tested before the casts to int, and within this limit LZ4_compressBound gives a
            // usable size.
            if (in.size() > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE)) fail(ErrorKind::IO, "page too large for LZ4");
            out.resize(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(in.size()))));
            const int n = LZ4_compress_default(src, reinterpret_cast<char*>(out.data()), static_cast<int>(in.size()),
                                               static_cast<int>(out.size()));
            if (n <= 0) fail(ErrorKind::IO, "LZ4 compression failed");
            out.resize(static_cast<std::size_t>(n));
            return out;
        }
        case Codec::Brotli: {
            std::size_t n = BrotliEncoderMaxCompressedSize(in.size());
            // The bound is 0 when brotli cannot state one; the input's size plus 1024 then serves
            // as the room, and the encoder fails if that is too little.
            out.resize(n == 0 ? in.size() + 1024 : n);
            n = out.size();
            if (!BrotliEncoderCompress(BROTLI_WRITE_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                                       in.data(), &n, out.data()))
                fail(ErrorKind::IO, "brotli compression failed");
            out.resize(n);
            return out;
        }
        // The legacy Lz4 codec ends here along with Lzo: it can be read but is not written.
        default:
            fail(ErrorKind::Unsupported, "Parquet compression " + codec_name(codec) + " is not supported.");
    }
}

Codec codec_from_name(const std::optional<std::string>& name) {
    if (!name) return Codec::Uncompressed;
    std::string n = *name;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    if (n == "snappy") return Codec::Snappy;
    if (n == "gzip") return Codec::Gzip;
    if (n == "zstd") return Codec::Zstd;
    if (n == "lz4" || n == "lz4_raw") return Codec::Lz4Raw;  // "lz4" means the raw block codec today
    if (n == "brotli") return Codec::Brotli;
    if (n == "none" || n == "uncompressed") return Codec::Uncompressed;
    // Quotes the name as the caller wrote it, not the lowercased copy.
    fail(ErrorKind::InvalidValue,
         "Unsupported Parquet compression '" + *name + "'. Supported: brotli, gzip, lz4, lz4_raw, none, snappy, zstd");
}

std::string codec_name(Codec codec) {
    switch (codec) {
        case Codec::Uncompressed:
            return "UNCOMPRESSED";
        case Codec::Snappy:
            return "SNAPPY";
        case Codec::Gzip:
            return "GZIP";
        case Codec::Lzo:
            return "LZO";
        case Codec::Brotli:
            return "BROTLI";
        case Codec::Lz4:
            return "LZ4";
        case Codec::Zstd:
            return "ZSTD";
        case Codec::Lz4Raw:
            return "LZ4_RAW";
    }
    // Reached only by a value outside the enumerators, and gives error messages something to
    // print.
    return "UNKNOWN";
}

}  // namespace kaldex::detail
