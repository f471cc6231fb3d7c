/*
 * Turns a range of rows of one array into a Parquet column chunk: its pages as bytes, and the
 * metadata that describes them. plan_write_column first picks the stored type and scans the whole
 * array for missing entries. The resulting optional flag decides both the repetition in the schema
 * and whether pages carry definition levels, so the same WriteColumn has to serve both.
 * encode_column_chunk then runs a ChunkEncoder once: texts try a dictionary before falling back to
 * PLAIN, other types are written PLAIN, and write_page compresses and appends each page while
 * keeping offsets and sizes.
 */
#include "parquet/column_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "kaldex/errors.h"
#include "kaldex/value.h"
#include "parquet/compression.h"
#include "parquet/rle_hybrid.h"

namespace kaldex::detail {

namespace {

constexpr std::size_t PAGE_BYTES = 1 << 20;  // target size of one uncompressed data page

LogicalType integer_type(int bits, bool is_signed) {
    LogicalType t;
    t.kind = LogicalType::Kind::Integer;
    t.bit_width = bits;
    t.is_signed = is_signed;
    return t;
}

/// The generic store behind a column, read row by row without going through the array each time.
class TextRows {
  public:
    // Keeps a reference to the array and a bare pointer into its store, so the array must outlive
    // this object. The store pointer is null for an array that is not generic, and text_at then
    // reports false for each row.
    explicit TextRows(const Array& a)
        : store_(is_generic(a.dtype()) ? static_cast<const GenericStore*>(a.store().get()) : nullptr),
          offset_(a.offset()),
          array_(a) {}
    // The store is indexed from its own start, hence offset_ + i; at() goes through the array and
    // takes the row as it is. False means "not a text", which covers absent entries as well as
    // other kinds of value.
    bool text_at(std::size_t i, std::string_view& out) const { return store_ && store_->text_at(offset_ + i, out); }
    Value at(std::size_t i) const { return array_.at(i); }

  private:
    const GenericStore* store_;
    std::size_t offset_;
    const Array& array_;
};

/// Whether some entry is missing. Generic entries must be texts or absent: anything else has no
/// faithful Parquet form here.
bool has_missing(const std::string& name, const Array& a) {
    // Date-times mark a missing entry with the NOT_A_TIME value, so a scan for it is enough.
    // Floating-point NaN is not treated as missing: it is stored as a value.
    if (a.dtype() == DType::DateTime) {
        const auto v = a.values<std::int64_t>();
        return std::find(v.begin(), v.end(), NOT_A_TIME) != v.end();
    }
    if (!is_generic(a.dtype())) return false;
    const TextRows rows(a);
    bool missing = false;
    std::string_view s;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Texts take the quick way out; a Value is built only for the entries that are not texts,
        // to tell absent from unsupported. The scan does not stop at the first absent entry, since
        // a later one may still have to be refused.
        if (rows.text_at(i, s)) continue;
        const Value v = rows.at(i);
        if (!v.is_absent())
            fail(ErrorKind::WrongType, "Cannot store column '" + name + "' in Parquet: entry " + std::to_string(i) +
                                           " is not a text (" + value_kind_name(v.kind()) + ").");
        missing = true;
    }
    return missing;
}

template <class T>
void append_le(std::vector<std::uint8_t>& out, T v) {
    // Copies the value's bytes as they lie in memory, which gives little-endian output on a
    // little-endian host.
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof(T));
}

std::string plain_bytes_of(const void* p, std::size_t n) {
    return std::string(static_cast<const char*>(p), n);
}

/// The values of rows [begin, end) in their stored form: fixed-width little-endian bytes or
/// texts, plus statistics in the column's order.
struct PageValues {
    std::vector<std::uint32_t> def;       // per row, when the column is optional
    std::vector<std::uint8_t> plain;      // PLAIN bytes of the present values
    std::vector<std::string_view> texts;  // present texts (BYTE_ARRAY columns)
    // Absent rows of this page alone; fixed_pages adds them to the chunk's count.
    std::size_t nulls = 0;
};

// Gathered over all pages of the chunk. min and max stay unset when no row supplies a bound, as in
// a chunk of nulls or NaNs only.
struct ChunkStats {
    std::optional<std::string> min, max;
    std::int64_t nulls = 0;
};

// Appends one page's rows to out and widens lo and hi, which the caller carries from page to page.
// Bounds are compared in the source type T, before conversion to Stored, so unsigned columns keep
// their unsigned order.
template <class Stored, class T>
void gather_fixed(std::span<const T> src, std::size_t begin, std::size_t end, bool optional, PageValues& out,
                  std::optional<T>& lo, std::optional<T>& hi) {
    if (!optional) {
        // Every row present: the values in one go, then the bounds in a loop free of branches on presence.
        out.plain.resize((end - begin) * sizeof(Stored));
        auto* dst = out.plain.data();
        // Equal types allow one block copy; narrower sources are widened one by one, so an int8 of
        // -5 becomes the four bytes of the int32 -5.
        if constexpr (std::is_same_v<Stored, T>) {
            std::memcpy(dst, src.data() + begin, (end - begin) * sizeof(T));
        } else {
            for (std::size_t i = begin; i < end; ++i, dst += sizeof(Stored)) {
                const auto v = static_cast<Stored>(src[i]);
                std::memcpy(dst, &v, sizeof v);
            }
        }
        for (std::size_t i = begin; i < end; ++i) {
            const T v = src[i];
            if constexpr (std::is_floating_point_v<T>) {
                // A NaN is stored like any other value but kept out of the bounds: as the first
                // value it would stay there, since every comparison with it is false.
                if (std::isnan(v)) continue;
            }
            if (!lo || v < *lo) lo = v;
            if (!hi || v > *hi) hi = v;
        }
        return;
    }
    for (std::size_t i = begin; i < end; ++i) {
        const T v = src[i];
        bool present = true;
        // Only 64-bit integers can hold NOT_A_TIME. Among the fixed-width types has_missing looks
        // for it in date-times alone, so a plain int64 column arrives as required and never gets
        // this test.
        if constexpr (std::is_same_v<T, std::int64_t>) present = v != NOT_A_TIME;
        out.def.push_back(present ? 1 : 0);
        if (!present) {
            ++out.nulls;
            // An absent row leaves a 0 level and no bytes: the values 7, missing, 9 give levels 1,
            // 0, 1 and 16 bytes.
            continue;
        }
        append_le(out.plain, static_cast<Stored>(v));
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(v)) continue;
        }
        if (!lo || v < *lo) lo = v;
        if (!hi || v > *hi) hi = v;
    }
}

/// Distinct texts with an id each, found by open addressing: a column of a million rows looks
/// up every row, and a node-based map spends most of that time chasing pointers.
class TextDictionary {
  public:
    // The slot count must stay a power of two, because the hash is reduced to a slot with a mask
    // of size minus one.
    TextDictionary() : slots_(1024, 0) {}

    /// The id of text, added when new.
    std::uint32_t id(std::string_view text) {
        const std::uint64_t h = hash(text);
        std::size_t i = h & (slots_.size() - 1);
        // Linear probing, wrapping at the end. It stops because at least half the slots are free
        // whenever a lookup begins.
        for (; slots_[i] != 0; i = (i + 1) & (slots_.size() - 1)) {
            const std::uint32_t e = slots_[i] - 1;
            if (hashes_[e] == h && entries_[e] == text) return e;
        }
        // Ids count up from 0 in order of first appearance, so an id is also the entry's position
        // on the dictionary page.
        const auto e = static_cast<std::uint32_t>(entries_.size());
        // Only the view is kept: the text itself must stay alive in the array's store while the
        // dictionary is in use.
        entries_.push_back(text);
        hashes_.push_back(h);
        // PLAIN puts a four-byte length before each text, so "abc" counts as 7.
        bytes_ += 4 + text.size();
        slots_[i] = e + 1;
        // Keeps the table at most half full: the 513th entry makes 1026 > 1024 and doubles the
        // slots to 2048.
        if (2 * entries_.size() > slots_.size()) grow();
        return e;
    }
    const std::vector<std::string_view>& entries() const noexcept { return entries_; }
    /// Their size in PLAIN form.
    std::size_t bytes() const noexcept { return bytes_; }

  private:
    static std::uint64_t hash(std::string_view text) noexcept {
        std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
        for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
        h ^= h >> 33;  // the low bits pick the slot: mix every byte into them
        h *= 0xff51afd7ed558ccdull;
        return h ^ (h >> 33);
    }
    void grow() {
        slots_.assign(slots_.size() * 2, 0);
        // Slots are refilled from the kept hashes, without reading the texts again. Ids do not
        // change, so those already handed out remain valid.
        for (std::uint32_t e = 0; e < entries_.size(); ++e) {
            std::size_t i = hashes_[e] & (slots_.size() - 1);
            while (slots_[i] != 0) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = e + 1;
        }
    }

    std::vector<std::uint32_t> slots_;  // an entry's id + 1; 0 for a free slot
    std::vector<std::string_view> entries_;
    std::vector<std::uint64_t> hashes_;
    std::size_t bytes_ = 0;
};

// Builds one chunk in memory. Pages are appended to bytes_ in the order they are written, and the
// offsets in meta_ count from the start of bytes_, not of the file.
class ChunkEncoder {
  public:
    ChunkEncoder(const WriteColumn& column, const Array& values, Codec codec)
        : column_(column), values_(values), codec_(codec) {
        meta_.type = column.physical;
        meta_.path_in_schema = {column.name};
        meta_.codec = codec;
    }

    EncodedChunk encode(std::size_t begin, std::size_t end) {
        // Room for the uncompressed values up front: growing by doubling would copy the chunk again and again.
        if (column_.physical != PhysicalType::ByteArray) bytes_.reserve((end - begin) * 8 + 4096);
        if (column_.physical == PhysicalType::ByteArray)
            encode_texts(begin, end);
        else
            encode_fixed(begin, end);
        // Counts rows, nulls included, as the page headers do.
        meta_.num_values = static_cast<std::int64_t>(end - begin);
        meta_.statistics.null_count = stats_.nulls;
        meta_.statistics.min_value = stats_.min;
        meta_.statistics.max_value = stats_.max;
        meta_.encodings = encodings_;
        // Moves the bytes and metadata out, so an encoder serves for one call of encode only.
        return EncodedChunk{std::move(bytes_), std::move(meta_)};
    }

  private:
    // Both lower limits matter: the inner one avoids dividing by zero, the outer one keeps the
    // step above zero so that the page loops advance. Eight-byte values give 131072 rows per page.
    std::size_t rows_per_page(std::size_t value_bytes) const {
        return std::max<std::size_t>(1, PAGE_BYTES / std::max<std::size_t>(1, value_bytes));
    }

    void add_encoding(Encoding e) {
        // Each encoding is listed once, in order of first use, however many pages use it.
        if (std::find(encodings_.begin(), encodings_.end(), e) == encodings_.end()) encodings_.push_back(e);
    }

    // num_values is the number of rows for a data page, nulls included, and the number of entries
    // for a dictionary page.
    void write_page(PageType type, std::vector<std::uint8_t> body, std::int32_t num_values, Encoding encoding) {
        PageHeader h;
        h.type = type;
        h.uncompressed_page_size = static_cast<std::int32_t>(body.size());
        std::span<const std::uint8_t> packed(body);
        if (codec_ != Codec::Uncompressed) {
            const std::size_t n = compress_into(codec_, body, packed_);  // may move packed_
            // packed_ may be longer than this page's output, so only its first n bytes count. The
            // span is taken after the call because an earlier one could point at memory since
            // released.
            packed = {packed_.data(), n};
        }
        h.compressed_page_size = static_cast<std::int32_t>(packed.size());
        if (type == PageType::Dictionary)
            h.dictionary = DictionaryPageHeader{num_values, encoding};
        else
            h.data = DataPageHeader{num_values, encoding, Encoding::Rle, Encoding::Rle};
        const auto header = serialize_page_header(h);
        // Offsets are read before the header is appended, so they point at the header. Only the
        // first data page sets data_page_offset; later pages must leave it alone.
        if (type == PageType::Dictionary)
            meta_.dictionary_page_offset = static_cast<std::int64_t>(bytes_.size());
        else if (!data_started_) {
            meta_.data_page_offset = static_cast<std::int64_t>(bytes_.size());
            data_started_ = true;
        }
        bytes_.insert(bytes_.end(), header.begin(), header.end());
        bytes_.insert(bytes_.end(), packed.begin(), packed.end());
        // Both totals include the page header, which is itself never compressed; the sizes inside
        // the header cover the body alone.
        meta_.total_uncompressed_size += static_cast<std::int64_t>(header.size() + body.size());
        meta_.total_compressed_size += static_cast<std::int64_t>(header.size() + packed.size());
        add_encoding(encoding);
    }

    /// A v1 data page body: definition levels (when optional) then the values.
    /// Takes values by value: a required column's page is its values, moved rather than copied.
    std::vector<std::uint8_t> data_body(const std::vector<std::uint32_t>& def, std::vector<std::uint8_t> values) {
        if (!column_.optional) return values;
        std::vector<std::uint8_t> body;
        const auto levels = encode_rle_hybrid(def, 1);
        body.reserve(4 + levels.size() + values.size());
        // A v1 page stores the byte length of the RLE levels in four bytes ahead of them, which
        // tells a reader where the values begin.
        append_le(body, static_cast<std::uint32_t>(levels.size()));
        body.insert(body.end(), levels.begin(), levels.end());
        add_encoding(Encoding::Rle);
        body.insert(body.end(), values.begin(), values.end());
        return body;
    }

    template <class Stored, class T>
    void fixed_pages(std::span<const T> src, std::size_t begin, std::size_t end) {
        std::optional<T> lo, hi;
        // Pages are sized by the stored width, not the source's: int8 rows take four bytes each,
        // so a page holds 262144 of them.
        const std::size_t step = rows_per_page(sizeof(Stored));
        for (std::size_t b = begin; b < end; b += step) {
            const std::size_t e = std::min(end, b + step);
            PageValues page;
            gather_fixed<Stored>(src, b, e, column_.optional, page, lo, hi);
            stats_.nulls += static_cast<std::int64_t>(page.nulls);
            write_page(PageType::Data, data_body(page.def, std::move(page.plain)), static_cast<std::int32_t>(e - b),
                       Encoding::Plain);
        }
        // lo and hi are always set together, so testing one is enough. The statistics are written
        // in the stored width, four bytes for an int8 column.
        if (lo) {
            const Stored l = static_cast<Stored>(*lo), h = static_cast<Stored>(*hi);
            stats_.min = plain_bytes_of(&l, sizeof l);
            stats_.max = plain_bytes_of(&h, sizeof h);
        }
    }

    // Packs the values eight to a byte, lowest bit first. It passes no definition levels, relying
    // on has_missing never making a Bool column optional.
    void bool_pages(std::span<const std::uint8_t> src, std::size_t begin, std::size_t end) {
        bool seen[2] = {false, false};
        // A multiple of eight rows, 8388608 of them filling one page of PAGE_BYTES.
        const std::size_t step = rows_per_page(1) * 8;
        for (std::size_t b = begin; b < end; b += step) {
            const std::size_t e = std::min(end, b + step);
            // Rounds up to whole bytes: ten rows take (10 + 7) / 8 = 2, with the unused high bits
            // left 0.
            std::vector<std::uint8_t> bits((e - b + 7) / 8, 0);
            for (std::size_t i = b; i < e; ++i) {
                const bool v = src[i] != 0;
                seen[v] = true;
                // Bits are counted from the page's first row, not the chunk's: the eleventh row of
                // a page goes to byte 1, bit 2.
                if (v) bits[(i - b) / 8] |= static_cast<std::uint8_t>(1u << ((i - b) % 8));
            }
            write_page(PageType::Data, data_body({}, std::move(bits)), static_cast<std::int32_t>(e - b),
                       Encoding::Plain);
        }
        if (seen[0] || seen[1]) {
            // False sorts below true, so a single false sets the minimum to 0 and a single true
            // sets the maximum to 1.
            stats_.min = std::string(1, seen[0] ? '\0' : '\1');
            stats_.max = std::string(1, seen[1] ? '\1' : '\0');
        }
    }

    void encode_fixed(std::size_t begin, std::size_t end) {
        const Array& a = values_;
        switch (a.dtype()) {
            case DType::Bool:
                return bool_pages(a.values<std::uint8_t>(), begin, end);
            case DType::Int8:
                return fixed_pages<std::int32_t>(a.values<std::int8_t>(), begin, end);
            case DType::Int16:
                return fixed_pages<std::int32_t>(a.values<std::int16_t>(), begin, end);
            case DType::Int32:
                return fixed_pages<std::int32_t>(a.values<std::int32_t>(), begin, end);
            case DType::UInt8:
                return fixed_pages<std::int32_t>(a.values<std::uint8_t>(), begin, end);
            case DType::UInt16:
                return fixed_pages<std::int32_t>(a.values<std::uint16_t>(), begin, end);
            // Stays unsigned while being written: the four bytes are the same as for an INT32, and
            // the integer annotation in the schema tells readers that they are unsigned.
            case DType::UInt32:
                return fixed_pages<std::uint32_t>(a.values<std::uint32_t>(), begin, end);
            case DType::UInt64:
                return fixed_pages<std::uint64_t>(a.values<std::uint64_t>(), begin, end);
            case DType::Float32:
                return fixed_pages<float>(a.values<float>(), begin, end);
            case DType::Float64:
                return fixed_pages<double>(a.values<double>(), begin, end);
            case DType::Float16: {
                // Half floats are stored as FLOAT. The whole array is widened, not just the range,
                // so that begin and end index it as they do the source.
                std::vector<float> widened(a.size());
                const auto h = a.values<Float16Bits>();
                for (std::size_t i = 0; i < widened.size(); ++i)
                    widened[i] = static_cast<float>(float16_to_double(h[i]));
                return fixed_pages<float>(std::span<const float>(widened), begin, end);
            }
            default:
                return fixed_pages<std::int64_t>(a.values<std::int64_t>(), begin, end);  // int64, date-times
        }
    }

    /// Texts: the dictionary form when it is smaller than PLAIN, else PLAIN.
    void encode_texts(std::size_t begin, std::size_t end) {
        std::vector<std::uint32_t> def;
        std::vector<std::string_view> texts;
        std::vector<std::uint32_t> ids;
        std::optional<TextDictionary> dictionary{std::in_place};
        const TextRows rows(values_);
        texts.reserve(end - begin);
        ids.reserve(end - begin);
        if (column_.optional) def.reserve(end - begin);
        std::size_t plain_size = 0;
        std::string_view s, last;
        for (std::size_t i = begin; i < end; ++i) {
            const bool present = rows.text_at(i, s);
            if (column_.optional) def.push_back(present ? 1 : 0);
            if (!present) {
                ++stats_.nulls;
                continue;
            }
            // Collected even while the dictionary is in use, because the PLAIN form needs every
            // present text if the dictionary is given up.
            texts.push_back(s);
            plain_size += 4 + s.size();
            if (!dictionary) continue;
            // A run of one text (a source name on every row) is looked up once.
            const bool again = !ids.empty() && s.data() == last.data() && s.size() == last.size();
            // The shortcut compares address and length, not contents. An equal text stored
            // elsewhere merely goes through the dictionary, which returns the same id.
            ids.push_back(again ? ids.back() : dictionary->id(s));
            last = s;
            // From here on ids stops growing and is no longer complete; without a dictionary it is
            // not used again.
            if (dictionary->bytes() > PAGE_BYTES) dictionary.reset();  // too many distinct texts to pay off
        }
        // dictionary_pages refuses before it writes a page or touches the statistics, so the PLAIN
        // form can start from an untouched chunk.
        if (!dictionary || !dictionary_pages(def, *dictionary, ids, plain_size)) {
            text_bounds(texts);
            plain_text_pages(def, texts);
        }
    }

    /// The statistics' min and max over texts (a dictionary's entries stand for all its rows).
    void text_bounds(const std::vector<std::string_view>& texts) {
        for (std::string_view t : texts) {
            // Views compare byte by byte as unsigned values, the order Parquet uses for UTF-8
            // strings. The bounds are copied because the metadata is handed out while the views
            // only borrow.
            if (!stats_.min || t < *stats_.min) stats_.min = std::string(t);
            if (!stats_.max || t > *stats_.max) stats_.max = std::string(t);
        }
    }

    void plain_text_pages(const std::vector<std::uint32_t>& def, const std::vector<std::string_view>& texts) {
        std::size_t row = 0, text = 0;
        // An optional column has one level per row; texts leaves out the nulls and would give too
        // few rows.
        const std::size_t rows = column_.optional ? def.size() : texts.size();
        while (row < rows) {
            std::vector<std::uint8_t> plain;
            std::vector<std::uint32_t> page_def;
            const std::size_t first = row;
            // Size is checked before each row, so a page may run over by its last text: two texts
            // of 600000 bytes share a page of 1200008. Nulls add no value bytes and never close a
            // page.
            while (row < rows && (plain.size() < PAGE_BYTES || row == first)) {
                const bool present = !column_.optional || def[row] == 1;
                if (column_.optional) page_def.push_back(def[row]);
                if (present) {
                    // The text cursor moves on present rows only: with levels 1, 0, 1 the third
                    // row takes texts[1].
                    const std::string_view t = texts[text++];
                    append_le(plain, static_cast<std::uint32_t>(t.size()));
                    plain.insert(plain.end(), t.begin(), t.end());
                }
                ++row;
            }
            write_page(PageType::Data, data_body(page_def, std::move(plain)), static_cast<std::int32_t>(row - first),
                       Encoding::Plain);
        }
    }

    bool dictionary_pages(const std::vector<std::uint32_t>& def, const TextDictionary& dictionary,
                          const std::vector<std::uint32_t>& ids, std::size_t plain_size) {
        const std::vector<std::string_view>& entries = dictionary.entries();
        const std::size_t dict_size = dictionary.bytes();
        // Bits needed for the highest id, at least 1: a single entry has highest id 0 but is still
        // written with width 1.
        const int width = std::max(1, bit_width_of(entries.empty() ? 0 : entries.size() - 1));
        // Estimates the ids as bit-packed and ignores any gain from runs. A thousand rows of "abc"
        // give 7 + 125 = 132 against 7000, so the dictionary wins; a single such row gives 7
        // against 7 and stays PLAIN.
        if (entries.empty() || dict_size + ids.size() * static_cast<std::size_t>(width) / 8 >= plain_size) return false;
        // Each entry occurs in some row of the chunk, so the bounds over the entries are those
        // over the rows.
        text_bounds(entries);
        std::vector<std::uint8_t> dict;
        for (std::string_view t : entries) {
            append_le(dict, static_cast<std::uint32_t>(t.size()));
            dict.insert(dict.end(), t.begin(), t.end());
        }
        // Written ahead of the data pages, whose ids refer to its entries by position.
        write_page(PageType::Dictionary, std::move(dict), static_cast<std::int32_t>(entries.size()), Encoding::Plain);
        const std::size_t rows = column_.optional ? def.size() : ids.size();
        const std::size_t step = rows_per_page(4);
        // Runs on across pages, since ids holds present rows only and cannot be indexed by row.
        std::size_t id = 0;
        for (std::size_t b = 0; b < rows; b += step) {
            const std::size_t e = std::min(rows, b + step);
            std::vector<std::uint32_t> page_def, page_ids;
            for (std::size_t r = b; r < e; ++r) {
                const bool present = !column_.optional || def[r] == 1;
                if (column_.optional) page_def.push_back(def[r]);
                if (present) page_ids.push_back(ids[id++]);
            }
            // A dictionary-encoded page starts its values with one byte giving the bit width of
            // the ids; the runs that follow cannot be decoded without it.
            std::vector<std::uint8_t> values{static_cast<std::uint8_t>(width)};
            const auto runs = encode_rle_hybrid(page_ids, width);
            values.insert(values.end(), runs.begin(), runs.end());
            write_page(PageType::Data, data_body(page_def, std::move(values)), static_cast<std::int32_t>(e - b),
                       Encoding::RleDictionary);
        }
        return true;
    }

    // Borrowed like values_ below; both must outlive the encoder, which encode_column_chunk
    // ensures by finishing with it inside the call.
    const WriteColumn& column_;
    const Array& values_;
    Codec codec_;
    ColumnMetaData meta_;
    ChunkStats stats_;
    std::vector<Encoding> encodings_;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> packed_;  // the page being compressed, kept from page to page
    // A flag of its own, because 0 is a real offset: without a dictionary the first data page
    // starts there.
    bool data_started_ = false;
};

}  // namespace

WriteColumn plan_write_column(const std::string& name, const Array& a) {
    WriteColumn c;
    c.name = name;
    using P = PhysicalType;
    using C = ConvertedType;
    // Types without a Parquet annotation leave the last two arguments out and get an empty logical
    // type and no converted type.
    auto set = [&](P p, LogicalType l = {}, C conv = C::None) {
        c.physical = p;
        c.logical = l;
        c.converted = conv;
    };
    switch (a.dtype()) {
        case DType::Bool:
            set(P::Boolean);
            break;
        case DType::Int8:
            set(P::Int32, integer_type(8, true), C::Int8);
            break;
        case DType::Int16:
            set(P::Int32, integer_type(16, true), C::Int16);
            break;
        case DType::Int32:
            set(P::Int32);
            break;
        case DType::Int64:
            set(P::Int64);
            break;
        case DType::UInt8:
            set(P::Int32, integer_type(8, false), C::UInt8);
            break;
        case DType::UInt16:
            set(P::Int32, integer_type(16, false), C::UInt16);
            break;
        case DType::UInt32:
            set(P::Int32, integer_type(32, false), C::UInt32);
            break;
        case DType::UInt64:
            set(P::Int64, integer_type(64, false), C::UInt64);
            break;
        case DType::Float16:
        case DType::Float32:
            set(P::Float);
            break;
        case DType::Float64:
            set(P::Double);
            break;
        case DType::DateTime: {
            LogicalType t;
            t.kind = LogicalType::Kind::Timestamp;
            t.unit = LogicalType::Unit::Nanos;
            // Only the logical type is given: the older converted types have no timestamp in
            // nanoseconds.
            t.adjusted_to_utc = true;
            set(P::Int64, t);
            break;
        }
        case DType::Object:
        case DType::Text: {
            LogicalType t;
            t.kind = LogicalType::Kind::String;
            set(P::ByteArray, t, C::Utf8);
            break;
        }
        default:
            fail(ErrorKind::WrongType,
                 "Cannot store column '" + name + "' of element type " + a.dtype_name() + " in Parquet.");
    }
    // Comes after the switch, so an unsupported element type is refused before any entry is read.
    // The whole array is scanned, so a chunk without nulls still carries levels if another part of
    // the column has some.
    c.optional = has_missing(name, a);
    return c;
}

SchemaElement schema_element(const WriteColumn& column) {
    SchemaElement e;
    e.type = column.physical;
    // Has to agree with the pages: data_body writes definition levels exactly when optional is
    // set.
    e.repetition = column.optional ? Repetition::Optional : Repetition::Required;
    e.name = column.name;
    e.converted_type = column.converted;
    e.logical = column.logical;
    return e;
}

// Encodes rows [begin, end) of values. column should come from plan_write_column on the same
// array, as its physical type and optional flag steer the encoding without being checked again
// here.
EncodedChunk encode_column_chunk(const WriteColumn& column, const Array& values, std::size_t begin, std::size_t end,
                                 Codec codec) {
    return ChunkEncoder(column, values, codec).encode(begin, end);
}

}  // namespace kaldex::detail
