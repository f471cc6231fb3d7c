/*
 * Decodes one Parquet column chunk into levels and values. read_column_chunk() checks the chunk's
 * declared place and counts, reads its bytes in one go and hands them page by page to a
 * ChunkDecoder. A dictionary page is kept for the data pages after it, while each data page
 * appends its levels and then its non-null values to the same output. The loop runs until the
 * entries, nulls included, reach the declared number. Sizes and counts from the file are checked
 * before they are used to allocate or subtract.
 */
#include "parquet/column_chunk_reader.h"

#include <algorithm>

#include "kaldex/errors.h"
#include "parquet/compression.h"
#include "parquet/rle_hybrid.h"
#include "parquet/value_decoders.h"

namespace kaldex::detail {

namespace {

// A chunk cannot describe more entries than this per byte of its data: even a run of nulls
// needs a page header per page. The bound stops tiny hostile files from claiming billions.
constexpr std::uint64_t MAX_ENTRIES_PER_BYTE = 1u << 16;
// Upper bound of 1 GiB on a page's declared uncompressed size, tested in page() before a buffer of
// that size is made.
constexpr std::size_t MAX_PAGE_BYTES = std::size_t{1} << 30;

// State carried from page to page of one chunk. out.num_levels counts entries with nulls, whereas
// out.values holds the non-null ones alone, so the two may differ. out.rep and out.def stay empty
// when their maximum is 0.
struct ChunkDecoder {
    const ColumnMetaData& meta;
    LeafType type;
    int max_def;
    int max_rep;
    LeafChunk out;
    std::optional<PhysicalValues> dictionary;
    std::vector<std::uint8_t>& scratch;  // decompressed pages, one after another

    // Appends count levels to target. The range check is needed because the bit width can hold
    // more than the maximum: with a maximum of 2, two bits can also hold 3.
    void levels(ByteCursor in, int max_level, std::size_t count, std::vector<std::uint8_t>& target) {
        const std::size_t base = target.size();
        target.resize(base + count);
        decode_rle_hybrid(in, bit_width_of(static_cast<std::uint64_t>(max_level)), count, target.data() + base);
        const auto top = static_cast<std::uint8_t>(max_level);
        if (std::any_of(target.begin() + static_cast<std::ptrdiff_t>(base), target.end(),
                        [top](std::uint8_t l) { return l > top; }))
            corrupt("a level exceeds the column's maximum");
    }

    /// Levels of a v1 page: a four-byte length, then the RLE runs (or, in old files, plain
    /// bit-packed levels without a length).
    void prefixed_levels(ByteCursor& in, Encoding encoding, int max_level, std::size_t count,
                         std::vector<std::uint8_t>& target) {
        if (max_level == 0) return;
        const std::size_t base = target.size();
        if (encoding == Encoding::BitPacked) {
            target.resize(base + count);
            const int width = bit_width_of(static_cast<std::uint64_t>(max_level));
            // The decoder works on a span and leaves the cursor where it was; the number of bytes
            // it used moves the cursor on to the next section.
            const std::size_t used =
                decode_msb_bit_packed(std::span(in.position(), in.remaining()), width, count, target.data() + base);
            in.skip(used, "levels");
            if (std::any_of(target.begin() + static_cast<std::ptrdiff_t>(base), target.end(),
                            [max_level](std::uint8_t l) { return l > max_level; }))
                corrupt("a level exceeds the column's maximum");
            return;
        }
        if (encoding != Encoding::Rle) corrupt("levels use an encoding levels cannot have");
        // Taking the whole declared length puts the cursor at the next section, however many of
        // those bytes the runs really need.
        const std::uint32_t length = in.fixed<std::uint32_t>("a level length");
        levels(ByteCursor(in.take(length, "levels")), max_level, count, target);
    }

    // An entry has a value when its definition level equals the maximum: with max_def 2, levels 2,
    // 0, 1, 2 mean two values. The count runs to the end of out.def, so the page's levels must
    // already be appended and be the last ones there.
    std::size_t non_null(std::size_t first_level, std::size_t count) const {
        if (max_def == 0) return count;
        return static_cast<std::size_t>(std::count(out.def.begin() + static_cast<std::ptrdiff_t>(first_level),
                                                   out.def.end(), static_cast<std::uint8_t>(max_def)));
    }

    void values(Encoding encoding, ByteCursor in, std::size_t count) {
        decode_values(encoding, in, type, dictionary ? &*dictionary : nullptr, count, out.values);
    }

    /// The page's bytes after decompression; uncompressed pages are used where they lie.
    std::span<const std::uint8_t> unpacked(std::span<const std::uint8_t> body, std::size_t size) {
        // The result points either into the chunk's bytes or into scratch, which the next
        // decompressed page overwrites, so a page must be decoded before another is unpacked.
        if (meta.codec == Codec::Uncompressed) {
            if (body.size() != size) corrupt("an uncompressed page's sizes disagree");
            return body;
        }
        decompress_into(meta.codec, body, size, scratch);
        return scratch;
    }

    void dictionary_page(const PageHeader& h, std::span<const std::uint8_t> body) {
        if (!h.dictionary) corrupt("a dictionary page has no dictionary header");
        if (dictionary) corrupt("a column chunk holds two dictionary pages");
        if (h.dictionary->num_values < 0) corrupt("a dictionary page gives a negative count");
        const auto page = unpacked(body, static_cast<std::size_t>(h.uncompressed_page_size));
        PhysicalValues dict = empty_values(type.type);
        ByteCursor in(page);
        decode_plain(in, type, static_cast<std::size_t>(h.dictionary->num_values), dict);
        // The dictionary is decoded into storage of its own, since data pages will reuse scratch.
        dictionary = std::move(dict);
    }

    void data_page_v1(const PageHeader& h, std::span<const std::uint8_t> body, std::size_t count) {
        const auto page = unpacked(body, static_cast<std::size_t>(h.uncompressed_page_size));
        ByteCursor in(page);
        // Taken before this page's levels are appended, so that non_null() counts from its first
        // entry and not from the chunk's.
        const std::size_t first = out.def.size();
        if (max_rep > 0) prefixed_levels(in, h.data->repetition_level_encoding, max_rep, count, out.rep);
        if (max_def > 0) prefixed_levels(in, h.data->definition_level_encoding, max_def, count, out.def);
        values(h.data->encoding, in, non_null(first, count));
    }

    // In a v2 page the levels lie uncompressed before the values, with their lengths in the
    // header, so the values alone are unpacked. A page of 1000 bytes with 40 and 60 bytes of
    // levels has 900 bytes of values after decompression.
    void data_page_v2(const PageHeader& h, std::span<const std::uint8_t> body, std::size_t count) {
        const auto& d = *h.data_v2;
        if (d.repetition_levels_byte_length < 0 || d.definition_levels_byte_length < 0)
            corrupt("a page gives a negative level length");
        ByteCursor in(body);
        // Both level sections are taken even when a maximum is 0, because the values start after
        // them.
        const auto rep_bytes = in.take(static_cast<std::size_t>(d.repetition_levels_byte_length), "repetition levels");
        const auto def_bytes = in.take(static_cast<std::size_t>(d.definition_levels_byte_length), "definition levels");
        const std::size_t first = out.def.size();
        if (max_rep > 0) levels(ByteCursor(rep_bytes), max_rep, count, out.rep);
        if (max_def > 0) levels(ByteCursor(def_bytes), max_def, count, out.def);
        const std::size_t level_bytes = rep_bytes.size() + def_bytes.size();
        // Must come before the subtraction below, which would otherwise wrap to a huge size.
        if (static_cast<std::size_t>(h.uncompressed_page_size) < level_bytes) corrupt("a page's sizes disagree");
        const auto rest = in.take(in.remaining(), "page values");
        if (d.is_compressed) {
            const auto page = unpacked(rest, static_cast<std::size_t>(h.uncompressed_page_size) - level_bytes);
            values(d.encoding, ByteCursor(page), non_null(first, count));
        } else {
            values(d.encoding, ByteCursor(rest), non_null(first, count));
        }
    }

    void page(const PageHeader& h, std::span<const std::uint8_t> body) {
        // A negative size turns into a huge one in the cast and fails the same test, so the page
        // functions can cast it freely. A chunk total of 0 or less sets no limit.
        if (static_cast<std::size_t>(h.uncompressed_page_size) > MAX_PAGE_BYTES ||
            (meta.total_uncompressed_size > 0 && h.uncompressed_page_size > meta.total_uncompressed_size))
            corrupt("a page declares a size beyond its column chunk");
        if (h.type == PageType::Dictionary) return dictionary_page(h, body);
        if (h.type != PageType::Data && h.type != PageType::DataV2) return;  // index pages carry no values
        // A missing header of the matching kind counts as -1, so one test catches both that and a
        // negative count.
        const std::int32_t n =
            h.type == PageType::Data ? (h.data ? h.data->num_values : -1) : (h.data_v2 ? h.data_v2->num_values : -1);
        if (n < 0) corrupt("a data page has no valid header");
        const std::size_t count = static_cast<std::size_t>(n);
        // The subtraction cannot wrap: num_values was checked to be non-negative, and this test
        // keeps num_levels from passing it.
        if (count > static_cast<std::uint64_t>(meta.num_values) - out.num_levels)
            corrupt("a page holds more values than its column chunk declares");
        if (h.type == PageType::Data)
            data_page_v1(h, body, count);
        else
            data_page_v2(h, body, count);
        out.num_levels += count;
    }
};

/// Empty values of the type, in the storage of the spare ones when they are of that type.
PhysicalValues reused_values(PhysicalType type, std::optional<PhysicalValues>& spare) {
    // The fresh value fixes which alternative the type needs; the spare is taken over only if it
    // holds the same one. Clearing its vectors keeps their capacity, which is the point of the
    // reuse.
    PhysicalValues out = empty_values(type);
    if (spare && spare->index() == out.index()) {
        out = std::move(*spare);
        std::visit(
            [](auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, ByteArrays>) {
                    v.bytes.clear();
                    v.ends.clear();
                } else {
                    v.clear();
                }
            },
            out);
    }
    spare.reset();
    return out;
}

/// Room for the chunk's values up front, so pages append without regrowing; the guess is
/// capped by what the chunk's bytes could plausibly expand to.
void reserve_values(PhysicalValues& values, std::size_t declared, std::size_t chunk_bytes) {
    std::visit(
        [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (!std::is_same_v<T, ByteArrays>) {
                // For a chunk of 1000 bytes and eight-byte values the cap is 16 * 1000 / 8 + 1024
                // = 3024, even if a million are declared. It limits the reservation only; the
                // vector can still grow past it.
                v.reserve(std::min(declared, 16 * chunk_bytes / sizeof(typename T::value_type) + 1024));
            }
        },
        values);
}

}  // namespace

LeafChunk read_column_chunk(FileSource& file, std::uint64_t data_end, const ColumnChunk& chunk, const SchemaNode& leaf,
                            ChunkBuffers& buffers) {
    const ColumnMetaData& meta = chunk.meta;
    if (chunk.file_path && !chunk.file_path->empty())
        fail(ErrorKind::Unsupported, "Parquet column chunks in other files are not supported.");
    if (meta.type != *leaf.element.type) corrupt("a column chunk's type differs from its schema");
    // The chunk starts at its dictionary page if one is given before the data pages. An offset of
    // 0, or one not below the data offset, is ignored.
    std::int64_t start = meta.data_page_offset;
    if (meta.dictionary_page_offset && *meta.dictionary_page_offset > 0 && *meta.dictionary_page_offset < start)
        start = *meta.dictionary_page_offset;
    // The order matters: negative numbers are ruled out before the casts, and start is compared
    // with data_end before it is subtracted from it.
    if (start < 4 || meta.total_compressed_size < 0 || meta.num_values < 0 ||
        static_cast<std::uint64_t>(start) > data_end ||
        static_cast<std::uint64_t>(meta.total_compressed_size) > data_end - static_cast<std::uint64_t>(start))
        corrupt("a column chunk lies outside the file");
    // The added one lets a chunk of no bytes pass this test with up to 65536 entries; 100 bytes
    // allow 101 * 65536 = 6619136.
    if (static_cast<std::uint64_t>(meta.num_values) >
        (static_cast<std::uint64_t>(meta.total_compressed_size) + 1) * MAX_ENTRIES_PER_BYTE)
        corrupt("a column chunk declares more values than its bytes can hold");

    auto& bytes = buffers.bytes;
    file.read_into(static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(meta.total_compressed_size), bytes);
    ChunkDecoder d{meta,        LeafType{meta.type, leaf.element.type_length}, leaf.def_level, leaf.rep_level, {}, {},
                   buffers.page};
    d.out.values = reused_values(meta.type, buffers.spare);
    reserve_values(d.out.values, static_cast<std::size_t>(meta.num_values), bytes.size());
    // The cursor and the page bodies point into buffers.bytes, which must not be resized until the
    // loop is done.
    ByteCursor in(bytes);
    // The count ends the loop, not the bytes: a chunk that declares no values parses no page, and
    // bytes after the last needed page are ignored.
    while (d.out.num_levels < static_cast<std::uint64_t>(meta.num_values)) {
        if (in.at_end()) corrupt("a column chunk ends before all its values");
        const PageHeader h = parse_page_header(in);
        // A negative compressed size becomes a huge one in the cast, which take() refuses.
        d.page(h, in.take(static_cast<std::size_t>(h.compressed_page_size), "a page"));
    }
    // A member of a local object is not moved on return by itself; without the move the levels and
    // values would be copied.
    return std::move(d.out);
}

}  // namespace kaldex::detail
