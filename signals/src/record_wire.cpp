/*
 * Packs a signal record or a read failure into one blob of bytes and rebuilds it from a shared
 * image. Encoder writes the structure into the blob, while raw samples go through the placer and
 * leave only their source, offset and byte length behind. Decoder takes the fields in the order in
 * which Encoder wrote them, so a change on one side needs its twin on the other. Both number
 * structs, lists and arrays as they are finished, and a node met again travels as that number.
 * Lengths, tags and image offsets are checked before use, and a bad one ends in an exception.
 */
#include "signals/record_wire.h"

#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <unordered_map>

#include "kaldex/value.h"

namespace tavrel::wire {

namespace {

using kaldex::Array;
using kaldex::DType;
using kaldex::Value;
using kaldex::ValueKind;
using kaldex::ValueMap;

// Deeper nesting than any reader produces is a sign of a garbled answer.
constexpr int MAX_DEPTH = 512;

// The first byte of a blob, on which decode_answer branches.
enum class AnswerTag : std::uint8_t { Record, Failure };
// Texts stores a presence byte and a text for each element; Values stores each element as a full
// tagged value.
enum class GenericForm : std::uint8_t { Values, Texts };
// Beside the value kinds: a node met before, and an array outside a value.
enum class NodeTag : std::uint8_t { Reference = 0xF0, Array = 0xF1 };

// Appends to one growing blob and keeps the tables of nodes and sample runs already sent. finish
// moves the blob out, so an encoder serves for one answer.
class Encoder {
  public:
    // Without a placer only arrays with no sample bytes can be written; place throws for the
    // others.
    explicit Encoder(SamplePlacer* placer = nullptr) : placer_(placer) {}
    template <class T>
    void put(T v) {
        // The bytes are copied as they lie in memory, so both sides need the same type sizes and
        // byte order. Callers name the type explicitly where the decoder expects a fixed width.
        static_assert(std::is_trivially_copyable_v<T>);
        blob_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void put_size(std::size_t n) { put<std::uint64_t>(n); }
    void put_text(std::string_view s) {
        put_size(s.size());
        blob_.append(s);
    }
    void put_path(const std::filesystem::path& p) { put_text(p.native()); }
    void put_texts(const std::vector<std::string>& texts) {
        put_size(texts.size());
        for (const auto& t : texts) put_text(t);
    }

    void put_value(const Value& v) {
        // The decoder reads the kind and the reference tag from the same byte, so no value kind
        // may take the number of NodeTag::Reference.
        if (put_reference(node_key(v))) return;
        put(v.kind());
        switch (v.kind()) {
            case ValueKind::Absent:
                break;
            case ValueKind::Bool:
                put<std::uint8_t>(v.as_bool());
                break;
            case ValueKind::Int:
                put(v.as_int());
                // The number type follows the payload; the decoder needs it to rebuild the value
                // with the element type it was read as.
                put(v.number_type());
                break;
            case ValueKind::UInt:
                put(v.as_uint());
                put(v.number_type());
                break;
            case ValueKind::Real:
                put(v.as_real());
                put(v.number_type());
                break;
            case ValueKind::Complex:
                put(v.as_complex());
                put(v.number_type());
                break;
            case ValueKind::Text:
                put_text(v.as_text());
                break;
            case ValueKind::Bytes:
                put_text(v.as_bytes().data);
                break;
            case ValueKind::DateTime:
                put(v.as_datetime().ns);
                break;
            case ValueKind::Array:
                put_array_body(v.as_array());
                break;
            case ValueKind::Struct:
                put_values(v.as_struct());
                break;
            case ValueKind::List:
                put_size(v.as_list().size());
                for (const Value& item : v.as_list()) put_value(item);
                break;
        }
        // Numbered only after the body, so children come before their parent: for a struct holding
        // two new arrays, the arrays are 0 and 1 and the struct is 2. Numbering it earlier would
        // shift the numbers against the decoder's.
        remember(node_key(v));
    }
    // Writes a count and the pairs with no tag of its own. A map therefore takes no node number
    // here; only a struct value around it does.
    void put_values(const ValueMap& map) {
        put_size(map.size());
        for (const auto& [name, value] : map) {
            put_text(name);
            put_value(value);
        }
    }

    // Uses the same key as an array inside a value, so an array sent as a column and met again in
    // the metadata goes as a reference.
    void put_array(const Array& a) {
        if (put_reference(array_key(a))) return;
        put(NodeTag::Array);
        put_array_body(a);
        remember(array_key(a));
    }

    // Callable only on an rvalue, which makes the caller spell out that the encoder is spent.
    std::string finish() && { return std::move(blob_); }

  private:
    void put_array_body(const Array& a) {
        put(a.dtype());
        put(a.unit());
        put_size(a.ndim());
        for (std::size_t d : a.shape()) put_size(d);
        // Generic elements are values rather than raw samples, so they are written into the blob
        // and no placement follows.
        if (kaldex::is_generic(a.dtype())) return put_generic(a);
        const std::size_t bytes = a.size() * kaldex::item_size(a.dtype());
        // An array may start inside its store: an offset of 100 items of 8 bytes begins 800 bytes
        // in. For an empty array no address is worked out, and place returns a default placement.
        const auto* data =
            a.empty() ? nullptr
                      : static_cast<const char*>(a.store()->data()) + a.offset() * kaldex::item_size(a.dtype());
        const Placement placed = place(data, bytes);
        put(placed.source);
        put<std::uint64_t>(placed.offset);
        put<std::uint64_t>(bytes);
    }

    /// Texts (the common generic column) go as one run of texts; anything else value by value.
    void put_generic(const Array& a) {
        bool texts = true;
        std::string_view text;
        // The scan stops at the first element that is neither a text nor absent. An empty array
        // passes as Texts.
        for (std::size_t i = 0; i < a.size() && texts; ++i) texts = a.text_at(i, text) || a.at(i).is_absent();
        put(texts ? GenericForm::Texts : GenericForm::Values);
        put_size(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!texts) {
                put_value(a.at(i));
            } else if (a.text_at(i, text)) {
                // The presence byte keeps an empty text apart from an absent element.
                put<std::uint8_t>(1);
                put_text(text);
            } else {
                put<std::uint8_t>(0);
            }
        }
    }

    /// Records and MAT values share subtrees (a hard link read twice, a cycle cut at the depth
    /// marker); each shared node travels once and is referred to after, so the answer stays
    /// as small as the record and the copy shares as the original did.
    using NodeKey = std::tuple<const void*, std::size_t, DType, kaldex::TimeUnit, kaldex::Shape>;

    // Structs and lists are known by address. Scalars and texts have no key, so they are written
    // in full each time and take no number.
    static std::optional<NodeKey> node_key(const Value& v) {
        if (v.is_struct()) return NodeKey{&v.as_struct(), 0, DType::Object, {}, {}};
        if (v.is_list()) return NodeKey{&v.as_list(), 0, DType::Object, {}, {}};
        if (v.is_array()) return array_key(v.as_array());
        return std::nullopt;
    }
    // The store alone is not enough: two views of one store with different offsets, types, units
    // or shapes are different nodes.
    static NodeKey array_key(const Array& a) { return {a.store().get(), a.offset(), a.dtype(), a.unit(), a.shape()}; }
    // True means that the reference has been written and the caller must add nothing more.
    bool put_reference(const std::optional<NodeKey>& key) {
        if (!key) return false;
        const auto it = nodes_.find(*key);
        if (it == nodes_.end()) return false;
        put(NodeTag::Reference);
        put<std::uint64_t>(it->second);
        return true;
    }
    /// Nodes are numbered as they are finished, as the decoder finishes them.
    void remember(const std::optional<NodeKey>& key) {
        // The size is taken before the insertion, so the first node gets number 0.
        if (key) nodes_.emplace(*key, nodes_.size());
    }

    /// The place of the samples; samples shared by several arrays travel once.
    Placement place(const char* data, std::size_t bytes) {
        if (bytes == 0) return {};
        // An earlier run from the same address is reused if it is at least as long: after 8000
        // bytes were placed, an 800-byte array starting there takes the same offset with its own
        // length. A longer run is placed afresh and replaces the entry.
        if (auto it = placed_.find(data); it != placed_.end() && it->second.first >= bytes) return it->second.second;
        if (!placer_) throw std::logic_error("a failure carries no samples");
        const Placement placed = placer_->place(data, bytes);
        placed_[data] = {bytes, placed};
        return placed;
    }

    // Not owned; null when a failure is encoded.
    SamplePlacer* placer_;
    std::string blob_;
    std::unordered_map<const char*, std::pair<std::size_t, Placement>> placed_;
    // Addresses identify nodes only while the record being encoded stays alive and unchanged.
    std::map<NodeKey, std::uint64_t> nodes_;
};

// The single way out for broken input. Being noreturn, it can end a function that must return a
// value.
[[noreturn]] void garbled() {
    throw std::runtime_error("the reader's answer is garbled");
}

// Reads forward through one stretch of the image. pos_ never passes end_, and end_ never passes
// the end of the image, so the subtractions in the length checks cannot wrap.
class Decoder {
  public:
    Decoder(std::shared_ptr<const SharedImage> image, std::uint64_t offset, std::uint64_t size, FileSamples* file)
        : image_(std::move(image)), bytes_(image_->bytes()), file_(file) {
        // The offset is tested first, because the subtraction after it would wrap for an offset
        // beyond the image.
        if (offset > bytes_.size() || size > bytes_.size() - offset) garbled();
        pos_ = offset;
        end_ = offset + size;
    }

    template <class T>
    T get() {
        static_assert(std::is_trivially_copyable_v<T>);
        if (end_ - pos_ < sizeof(T)) garbled();
        T v;
        // Fields are packed without padding, so a value may lie at an unaligned address; memcpy
        // reads it correctly where a cast pointer would not.
        std::memcpy(&v, bytes_.data() + pos_, sizeof v);
        pos_ += sizeof v;
        return v;
    }
    /// A count of items that each take at least one byte of what is left.
    std::size_t get_count() {
        const auto n = get<std::uint64_t>();
        // Keeps a garbled count from asking for a huge allocation: with 40 bytes left, a count of
        // 41 is refused.
        if (n > end_ - pos_) garbled();
        return static_cast<std::size_t>(n);
    }
    std::string get_text() {
        const std::size_t n = get_count();
        // get_count has already shown that n bytes are left.
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
        pos_ += n;
        return s;
    }
    std::filesystem::path get_path() { return std::filesystem::path(get_text()); }
    std::vector<std::string> get_texts() {
        std::vector<std::string> out(get_count());
        for (auto& t : out) t = get_text();
        return out;
    }

    Value get_value(int depth = 0) {
        // Each level of nesting uses stack, so the recursion is bounded.
        if (depth > MAX_DEPTH) garbled();
        const auto tag = get<std::uint8_t>();
        if (tag == static_cast<std::uint8_t>(NodeTag::Reference)) return referred();
        Value v = get_value_of(static_cast<ValueKind>(tag), depth);
        // The same three kinds that have a key in the encoder. If the two sides disagreed on one
        // kind, later references would point to the wrong nodes.
        if (v.is_struct() || v.is_list() || v.is_array()) nodes_.push_back(v);
        return v;
    }
    /// The element type a number was read as: one that `fits` and not `excluded`.
    DType get_number_type(bool (*fits)(DType), bool (*excluded)(DType) = nullptr) {
        const auto dtype = get<DType>();
        // The range is tested first, so the predicates see only element types within the known
        // range.
        if (dtype > DType::Text || !fits(dtype) || (excluded && excluded(dtype))) garbled();
        return dtype;
    }
    // The kind is a cast of a raw byte; one that matches no case drops out of the switch and ends
    // in garbled.
    Value get_value_of(ValueKind kind, int depth) {
        switch (kind) {
            case ValueKind::Absent:
                return Value();
            case ValueKind::Bool:
                return Value(get<std::uint8_t>() != 0);
            case ValueKind::Int: {
                // Read in a statement of its own, since C++ does not fix the order in which
                // arguments are evaluated and the payload must be taken before its type.
                const auto x = get<std::int64_t>();
                return Value(x, get_number_type(kaldex::is_integer, kaldex::is_unsigned));
            }
            case ValueKind::UInt: {
                const auto x = get<std::uint64_t>();
                return Value(x, get_number_type(kaldex::is_unsigned));
            }
            case ValueKind::Real: {
                const auto x = get<double>();
                return Value(x, get_number_type(kaldex::is_floating));
            }
            case ValueKind::Complex: {
                const auto x = get<std::complex<double>>();
                return Value(x, get_number_type(kaldex::is_complex));
            }
            case ValueKind::Text:
                return Value(get_text());
            case ValueKind::Bytes:
                return Value(kaldex::Bytes{get_text()});
            case ValueKind::DateTime:
                return Value(kaldex::DateTime{get<std::int64_t>()});
            case ValueKind::Array:
                return Value(get_array_body(depth));
            case ValueKind::Struct:
                return Value(get_values(depth));
            case ValueKind::List: {
                // Each item takes at least its tag byte, so the check in get_count bounds the size
                // of this list.
                kaldex::List items(get_count());
                for (auto& item : items) item = get_value(depth + 1);
                return Value(std::move(items));
            }
        }
        garbled();
    }
    ValueMap get_values(int depth = 0) {
        ValueMap map;
        for (std::size_t n = get_count(); n > 0; --n) {
            // The name must be read before the value, hence the separate statement. If a name
            // comes twice, the later value wins.
            std::string name = get_text();
            map.insert_or_assign(name, get_value(depth + 1));
        }
        return map;
    }

    Array get_array() {
        const auto tag = get<NodeTag>();
        if (tag == NodeTag::Reference) {
            // A number may point to any kind of node, so the result has to be checked before it is
            // taken as an array.
            const Value v = referred();
            if (!v.is_array()) garbled();
            return v.as_array();
        }
        if (tag != NodeTag::Array) garbled();
        Array a = get_array_body(0);
        // Kept as a Value, so columns and nested values share one numbering, as they do in the
        // encoder.
        nodes_.push_back(Value(a));
        return a;
    }

  private:
    Value referred() {
        const auto id = get<std::uint64_t>();
        // Only finished nodes are in the table, so a node cannot refer to itself or to a later
        // one.
        if (id >= nodes_.size()) garbled();
        return nodes_[id];
    }

    Array get_array_body(int depth) {
        const auto dtype = get<DType>();
        const auto unit = get<kaldex::TimeUnit>();
        // Both enums come from raw bytes and are range-checked before they choose a path or an
        // item size.
        if (dtype > DType::Text || unit > kaldex::TimeUnit::Nanoseconds) garbled();
        kaldex::Shape shape(get_count());
        for (auto& d : shape) d = get<std::uint64_t>();
        if (kaldex::is_generic(dtype)) return get_generic(dtype, std::move(shape), depth);
        const auto source = get<SampleSource>();
        const auto offset = get<std::uint64_t>();
        const auto bytes = get<std::uint64_t>();
        const std::size_t item = kaldex::item_size(dtype);
        // The run must be whole items and fill the shape exactly: 3x4 items of 8 bytes need 96
        // bytes.
        if (bytes % item != 0 || !shape_holds(shape, bytes / item)) garbled();
        if (source == SampleSource::File) {
            // A zero-length run is never left in the file, so no file is needed for it.
            if (!file_ || bytes == 0) garbled();
            return Array::from_store(dtype, std::move(shape), file_->read(offset, bytes, bytes / item), unit);
        }
        // The offset is compared with the image size before it is subtracted from it. The
        // alignment matters because samples are addressed directly inside the image.
        if (source != SampleSource::Image || offset % SAMPLE_ALIGNMENT != 0 || offset > bytes_.size() ||
            bytes > bytes_.size() - offset)
            garbled();
        // The image's shared pointer goes along with the address, which is valid only while the
        // image is mapped.
        auto store = std::make_shared<MappedStore>(image_, bytes_.data() + offset, bytes / item);
        return Array::from_store(dtype, std::move(shape), std::move(store), unit);
    }

    static bool shape_holds(const kaldex::Shape& shape, std::uint64_t count) {
        // Starting from 1, a shape without dimensions holds one item, and a zero dimension gives
        // none. Overflow is refused, since 2^32 x 2^32 would otherwise wrap to 0 and match an
        // empty run.
        std::uint64_t n = 1;
        for (std::size_t d : shape)
            if (__builtin_mul_overflow(n, d, &n)) return false;
        return n == count;
    }

    Array get_generic(DType dtype, kaldex::Shape shape, int depth) {
        const auto form = get<GenericForm>();
        // Each element takes at least one byte in either form, so the count is bounded before the
        // vector is sized.
        const std::size_t n = get_count();
        if (!shape_holds(shape, n)) garbled();
        if (form == GenericForm::Texts) {
            kaldex::TextVectorBuilder texts;
            for (std::size_t i = 0; i < n; ++i) {
                if (get<std::uint8_t>())
                    texts.push(get_text());
                else
                    texts.push_absent();
            }
            return texts.finish(dtype, std::move(shape));
        }
        if (form != GenericForm::Values) garbled();
        std::vector<Value> values(n);
        // Elements count as one level deeper, so arrays nested in arrays also run into MAX_DEPTH.
        for (auto& v : values) v = get_value(depth + 1);
        return Array::from_values(std::move(values), std::move(shape), dtype);
    }

    // Must be declared before bytes_, which the constructor fills from it.
    std::shared_ptr<const SharedImage> image_;
    std::span<const std::byte> bytes_;
    FileSamples* file_;
    std::uint64_t pos_ = 0, end_ = 0;
    // A node's index here is the number that references carry.
    std::vector<Value> nodes_;
};

// Case 0 of decode_record reads these fields in the same order.
void encode(Encoder& e, const kaldex::ParquetDataFile& t) {
    e.put_path(t.path);
    e.put_size(t.variables.size());
    for (const auto& [name, vector] : t.variables) {
        e.put_text(name);
        e.put_array(vector);
    }
    e.put_texts(t.variable_names);
    e.put_values(t.meta);
}

void encode(Encoder& e, const kaldex::Hdf5Contents& c) {
    e.put_path(c.path);
    e.put_values(c.quantities);
    e.put_size(c.attributes.size());
    // The attribute maps stand under their object's name and are written bare, so they take no
    // node numbers themselves.
    for (const auto& [object, attrs] : c.attributes) {
        e.put_text(object);
        e.put_values(attrs);
    }
    e.put_texts(c.groups);
    e.put_values(c.meta);
}

void encode(Encoder& e, const kaldex::MatFile& m) {
    e.put_path(m.path);
    e.put_text(m.format);
    e.put_values(m.variables);
    e.put_values(m.meta);
}

// Overload resolution prefers the plain functions above on an equal match, so only the other
// record types land here.
template <class R>
void encode(Encoder&, const R&) {
    throw std::logic_error("this record kind is read in the application's own process");
}

SignalRecord decode_record(Decoder& d) {
    // These numbers are the positions of the types in the SignalRecord variant, so reordering its
    // alternatives means changing the cases too.
    switch (d.get<std::uint8_t>()) {
        case 0: {
            kaldex::ParquetDataFile t;
            t.path = d.get_path();
            for (std::size_t n = d.get_count(); n > 0; --n) {
                std::string name = d.get_text();
                t.variables.insert_or_assign(name, d.get_array());
            }
            t.variable_names = d.get_texts();
            t.meta = d.get_values();
            return t;
        }
        case 1: {
            kaldex::Hdf5Contents c;
            c.path = d.get_path();
            c.quantities = d.get_values();
            for (std::size_t n = d.get_count(); n > 0; --n) {
                std::string object = d.get_text();
                c.attributes.insert_or_assign(object, d.get_values());
            }
            c.groups = d.get_texts();
            c.meta = d.get_values();
            return c;
        }
        case 2: {
            kaldex::MatFile m;
            m.path = d.get_path();
            m.format = d.get_text();
            m.variables = d.get_values();
            m.meta = d.get_values();
            return m;
        }
        // The encoder throws for the other record types, so a different number cannot come from a
        // finished record.
        default:
            garbled();
    }
}

}  // namespace

// Throws for a record kind that has no encoder of its own; nothing is returned in that case.
std::string encode_record(const SignalRecord& record, SamplePlacer& placer) {
    Encoder e(&placer);
    e.put(AnswerTag::Record);
    e.put<std::uint8_t>(static_cast<std::uint8_t>(record.index()));
    std::visit([&e](const auto& r) { encode(e, r); }, record);
    return std::move(e).finish();
}

// Made without a placer, as a failure holds just a flag, a kind and a message.
std::string encode_failure(const ReadFailure& failure) {
    Encoder e;
    e.put(AnswerTag::Failure);
    e.put<std::uint8_t>(failure.has_kind);
    e.put(failure.kind);
    e.put_text(failure.message);
    return std::move(e).finish();
}

// A failure reported by the reader comes back as a ReadFailure, while a broken answer throws. The
// file may be null as long as no array has its samples left in it.
std::variant<SignalRecord, ReadFailure> decode_answer(const std::shared_ptr<const SharedImage>& image,
                                                      std::uint64_t blob_offset, std::uint64_t blob_size,
                                                      FileSamples* file) {
    Decoder d(image, blob_offset, blob_size, file);
    const auto tag = d.get<AnswerTag>();
    if (tag == AnswerTag::Record) return decode_record(d);
    if (tag != AnswerTag::Failure) garbled();
    ReadFailure failure;
    failure.has_kind = d.get<std::uint8_t>() != 0;
    failure.kind = d.get<kaldex::ErrorKind>();
    // The kind is a raw value from the blob, so it is checked against the last enumerator.
    if (failure.kind > kaldex::ErrorKind::Unsupported) garbled();
    failure.message = d.get_text();
    return failure;
}

}  // namespace tavrel::wire
