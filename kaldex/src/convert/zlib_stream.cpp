/*
 * Compresses input spans into a single zlib stream, using several cores. The input is cut into
 * pieces, and a window of them at a time is deflated in parallel, each by its own RawDeflater. The
 * calling thread then hands the results to the sink in input order and folds the piece checksums
 * into one. Since the pieces are raw deflate data, the stream's header and checksum trailer are
 * written separately around them.
 */
#include "convert/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "common/parallel_for.h"
#include "kaldex/errors.h"

namespace kaldex::convert {

namespace {

// Large enough that a fresh dictionary per piece costs nothing measurable, small enough that a
// window of them per core stays a few tens of megabytes.
constexpr std::size_t PIECE_BYTES = std::size_t{1} << 20;
constexpr std::size_t PIECES_PER_WORKER = 2;

// One slot per piece of the window, written by a single task, so no lock is needed. length counts
// the bytes before compression, which adler32_combine requires.
struct Deflated {
    std::vector<std::byte> bytes;
    uLong adler = 0;
    std::size_t length = 0;
};

class RawDeflater {
  public:
    explicit RawDeflater(int level) {
        // Negative window bits select raw deflate, without a header or checksum per piece that
        // would break up the joined stream.
        if (deflateInit2(&z_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            fail(ErrorKind::IO, "zlib could not start a compressor");
    }
    ~RawDeflater() { deflateEnd(&z_); }
    // A copy would share zlib's internal state, and deflateEnd would then run on it twice.
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;

    std::vector<std::byte> run(std::span<const std::byte> piece, bool last) {
        std::vector<std::byte> out(deflateBound(&z_, piece.size()) + 16);
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(piece.data()));
        z_.avail_in = static_cast<uInt>(piece.size());
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        std::size_t used = 0;
        for (;;) {
            if (used == out.size()) out.resize(out.size() * 2);
            z_.next_out = reinterpret_cast<Bytef*>(out.data() + used);
            z_.avail_out = static_cast<uInt>(out.size() - used);
            const int status = deflate(&z_, flush);
            used = out.size() - z_.avail_out;
            if (status == Z_STREAM_ERROR) fail(ErrorKind::IO, "zlib could not compress");
            // The last piece is complete only at Z_STREAM_END. For the others, unused output space
            // shows that the flush has finished; a full buffer may hide more output, so the loop
            // doubles it and calls again.
            if (last ? status == Z_STREAM_END : z_.avail_out != 0) break;
        }
        out.resize(used);
        return out;
    }

  private:
    z_stream z_{};
};

/// The input cut at piece boundaries, never across two spans.
std::vector<std::span<const std::byte>> cut(const ByteSpans& input) {
    std::vector<std::span<const std::byte>> pieces;
    for (std::span<const std::byte> span : input) {
        // A span of 2.5 MiB gives pieces of 1, 1 and 0.5 MiB, and an empty span gives none.
        for (std::size_t at = 0; at < span.size(); at += PIECE_BYTES)
            pieces.push_back(span.subspan(at, std::min(PIECE_BYTES, span.size() - at)));
    }
    if (pieces.empty()) pieces.emplace_back();  // an empty stream still has its final block
    return pieces;
}

}  // namespace

std::uint64_t deflate_in_parallel(const ByteSpans& input, int level,
                                  const std::function<void(std::span<const std::byte>)>& sink) {
    const std::vector<std::span<const std::byte>> pieces = cut(input);
    constexpr std::array<std::byte, 2> header{std::byte{0x78}, std::byte{0x9C}};
    sink(header);
    std::uint64_t length = header.size();
    uLong adler = adler32(0, nullptr, 0);
    const std::size_t window = PIECES_PER_WORKER * detail::worker_count();
    std::vector<Deflated> done(std::min(window, pieces.size()));
    for (std::size_t first = 0; first < pieces.size(); first += window) {
        const std::size_t count = std::min(window, pieces.size() - first);
        detail::parallel_for(count, [&](std::size_t k) {
            const std::span<const std::byte> piece = pieces[first + k];
            RawDeflater deflater(level);
            // The index counts over the whole input and not the window, so exactly one piece
            // carries the final block.
            done[k].bytes = deflater.run(piece, first + k + 1 == pieces.size());
            done[k].adler = adler32(1, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size()));
            done[k].length = piece.size();
        });
        for (std::size_t k = 0; k < count; ++k) {
            sink(done[k].bytes);
            length += done[k].bytes.size();
            // The combination depends on order, so it follows the order of the sink calls.
            adler = adler32_combine(adler, done[k].adler, static_cast<z_off_t>(done[k].length));
            done[k].bytes = {};
        }
    }
    // The zlib format stores the checksum with its most significant byte first: 0x11E60398 is sent
    // as 11 E6 03 98.
    const std::array<std::byte, 4> trailer{std::byte(adler >> 24), std::byte(adler >> 16), std::byte(adler >> 8),
                                           std::byte(adler)};
    sink(trailer);
    return length + trailer.size();
}

}  // namespace kaldex::convert
