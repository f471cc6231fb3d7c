/*
 * Reads one plain numeric variable of a level-5 MAT file into the arrays its value keeps.
 * read_plain_numeric takes the subelements in stored order (array flags, dimensions, name, real
 * part, imaginary part), and one counter, left, of matrix bytes not yet consumed goes by reference
 * through every step. Reader hides whether the bytes come from the file or from an inflating
 * stream. The stored type and the class's type together decide whether bytes become samples as
 * they are, after a swap or by conversion. Damage found on the way is thrown as ElementDamage.
 */
#include "mat/classic_direct.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>

#include "common/memory_guard.h"
#include "mat/classic_values.h"
#include "mat/element_check.h"
#include "mat/element_source.h"

namespace kaldex::mat {

namespace {

constexpr std::size_t MAX_READ = std::size_t{1} << 30;  // zlib counts output in 32 bits
// A multiple of 1, 2, 4 and 8, so a full scratch buffer holds whole stored values whatever their
// size.
constexpr std::size_t SCRATCH_BYTES = std::size_t{1} << 16;
// Samples inflated in one go start on this boundary, so the reader process can hand them on
// where they lie; the bytes of the variable before and after them are a few hundred at most.
constexpr std::size_t WHOLE_ALIGNMENT = 64;
constexpr std::uint64_t WHOLE_MOST_OTHER_BYTES = 4096;

// The table is in the order of the class numbers from 6 on, so class 9 gives types[3], UInt8.
// Classes outside 6 to 15 give nullopt, which the caller reports as unsupported.
std::optional<DType> class_dtype(std::uint32_t class_type) {
    static constexpr DType types[] = {DType::Float64, DType::Float32, DType::Int8,   DType::UInt8, DType::Int16,
                                      DType::UInt16,  DType::Int32,   DType::UInt32, DType::Int64, DType::UInt64};
    if (class_type < 6 || class_type > 15) return std::nullopt;
    return types[class_type - 6];
}

// The stored type whose bytes already are values of T; read_part and decode compare it with the
// subelement's type to see whether conversion can be skipped. The last branch takes whatever is
// not tested above it, so T must be one of the ten sample types.
template <class T>
constexpr std::uint32_t stored_type_of() {
    if constexpr (std::is_same_v<T, double>)
        return MI_DOUBLE;
    else if constexpr (std::is_same_v<T, float>)
        return MI_SINGLE;
    else if constexpr (std::is_same_v<T, std::int8_t>)
        return MI_INT8;
    else if constexpr (std::is_same_v<T, std::uint8_t>)
        return MI_UINT8;
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return MI_INT16;
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return MI_UINT16;
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return MI_INT32;
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return MI_UINT32;
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return MI_INT64;
    else
        return MI_UINT64;
}

template <class T>
T byte_swapped(T v) {
    if constexpr (sizeof(T) == 1) {
        return v;
    } else {
        using U = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                     std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
        // The swap builtins take integers, so the bits travel through an unsigned integer of the
        // same width; memcpy does this without breaking the aliasing rules for floats.
        U u;
        std::memcpy(&u, &v, sizeof u);
        if constexpr (sizeof(T) == 2)
            u = __builtin_bswap16(u);
        else if constexpr (sizeof(T) == 4)
            u = __builtin_bswap32(u);
        else
            u = __builtin_bswap64(u);
        std::memcpy(&v, &u, sizeof u);
        return v;
    }
}

template <class T>
void swap_bytes(T* values, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) values[i] = byte_swapped(values[i]);
}

/// A stored value as the class's type, cast as matio casts it; a floating value outside an
/// integer class's range (undefined for the cast) saturates, NaN becoming 0.
template <class To, class From>
To converted(From v) {
    if constexpr (std::is_floating_point_v<From> && std::is_integral_v<To>) {
        // NaN must be caught before the range tests: every ordered comparison with it is false, so
        // it would reach the cast.
        if (v != v) return 0;
        if (v <= static_cast<From>(std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
        // The largest int64 rounds up to 2^63 as a double, which no longer fits, so the test is >=
        // and not >. For uint8, 300.0 gives 255, -5.0 gives 0 and 2.7 falls through to the cast
        // and gives 2.
        if (v >= static_cast<From>(std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
    }
    // Between integer types nothing saturates: an int16 of 300 becomes 44 as uint8, its low eight
    // bits.
    return static_cast<To>(v);
}

template <class To, class From>
void convert_from(const unsigned char* bytes, std::size_t n, bool swapped, To* out) {
    for (std::size_t i = 0; i < n; ++i) {
        From v;
        // The source bytes need not be aligned for From, hence memcpy rather than a cast pointer.
        std::memcpy(&v, bytes + i * sizeof(From), sizeof v);
        // The swap belongs to the stored type and so comes before the conversion; afterwards the
        // width may have changed.
        out[i] = converted<To>(swapped ? byte_swapped(v) : v);
    }
}

/// n stored values of a numeric type (checked by the caller) into the class's type.
template <class To>
void convert_stored(std::uint32_t stored, const unsigned char* bytes, std::size_t n, bool swapped, To* out) {
    switch (stored) {
        case MI_INT8:
            return convert_from<To, std::int8_t>(bytes, n, swapped, out);
        case MI_UINT8:
            return convert_from<To, std::uint8_t>(bytes, n, swapped, out);
        case MI_INT16:
            return convert_from<To, std::int16_t>(bytes, n, swapped, out);
        case MI_UINT16:
            return convert_from<To, std::uint16_t>(bytes, n, swapped, out);
        case MI_INT32:
            return convert_from<To, std::int32_t>(bytes, n, swapped, out);
        case MI_UINT32:
            return convert_from<To, std::uint32_t>(bytes, n, swapped, out);
        case MI_SINGLE:
            return convert_from<To, float>(bytes, n, swapped, out);
        case MI_DOUBLE:
            return convert_from<To, double>(bytes, n, swapped, out);
        case MI_INT64:
            return convert_from<To, std::int64_t>(bytes, n, swapped, out);
        // Whatever is not listed is read as eight-byte values, so the caller's type check must
        // come before this call.
        default:
            return convert_from<To, std::uint64_t>(bytes, n, swapped, out);
    }
}

/// One element's byte source, with the one message for every way its bytes can run out.
class Reader {
  public:
    Reader(std::ifstream& in, int fd, const ElementPlace& place, bool swapped, InflateBudget& budget)
        : swapped_(swapped), compressed_bytes_(place.nbytes), budget_(budget) {
        // Just one of the two sources is created and owned here, and source_ points at it. From
        // here on, a null inflated_ is how the other methods know that the element is not
        // compressed.
        if (place.compressed) {
            inflated_ = std::make_unique<InflatedElementSource>(in, place.offset, place.nbytes);
            source_ = inflated_.get();
        } else {
            file_ = std::make_unique<FileElementSource>(in, fd, place.offset, place.nbytes);
            source_ = file_.get();
        }
    }

    ElementSource& source() { return *source_; }
    bool swapped() const noexcept { return swapped_; }

    void read(void* out, std::uint64_t count, std::uint64_t& left) {
        // A request beyond the matrix's own end fails before the source is touched, even if the
        // file has more bytes after it.
        if (count > left || !source_->read(out, static_cast<std::size_t>(count))) ended();
        left -= count;
    }
    void read_samples(void* out, std::uint64_t count, std::uint64_t& left) {
        if (count > left || !source_->read_samples(out, static_cast<std::size_t>(count))) ended();
        left -= count;
    }
    void skip(std::uint64_t count, std::uint64_t& left) {
        // Clamped to left, so padding that is absent at the very end of the matrix is not counted
        // as damage: asked for 4 bytes with 0 left, it skips none.
        count = std::min(count, left);
        if (!source_->skip(count)) ended();
        left -= count;
    }
    SubElement tag(std::uint64_t& left, std::uint32_t expected, const char* what) {
        return read_sub_element(*source_, left, swapped_, expected, what);
    }
    std::uint32_t u32(const unsigned char* p) const {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return swapped_ ? __builtin_bswap32(v) : v;
    }

    /// The last samples of a compressed variable, bytes of them up to the variable's end (left
    /// after their tag), inflated with everything before them in one go; they are then kept in
    /// that buffer. Null, with nothing read, when the stream does not inflate so or the budget
    /// has no room for its compressed bytes.
    std::shared_ptr<void> whole_samples(std::uint64_t bytes, std::uint64_t& left) {
        // borrow stands last in the condition, so nothing has been taken when one of the other
        // tests refuses, and give_back below matches exactly one successful borrow.
        if (!inflated_ || left - bytes > WHOLE_MOST_OTHER_BYTES || !budget_.borrow(compressed_bytes_)) return nullptr;
        std::shared_ptr<void> samples = inflate_whole(left);
        // The compressed bytes take up memory beside the samples only during the call above, so
        // the room is returned whether it worked or not.
        budget_.give_back(compressed_bytes_);
        // The buffer holds everything up to the variable's end, so nothing is left for the stream
        // reads.
        if (samples) left = 0;
        return samples;
    }

    /// A compressed element must end where it should with its checksum right, as matio never checks.
    void finish() {
        if (inflated_ && !inflated_->drain()) ended();
    }

    // Also reached when a read asks for more than left. A stream error with a text of its own
    // takes precedence; without one the data simply stopped too soon.
    [[noreturn]] void ended() const {
        if (inflated_ && !inflated_->error().empty())
            throw ElementDamage("compressed data damaged (" + inflated_->error() + ")");
        throw ElementDamage(inflated_ ? "compressed data end early" : "data ends inside a variable");
    }

  private:
    std::shared_ptr<void> inflate_whole(std::uint64_t left) {
        const std::uint64_t before = inflated_->produced();
        // Keeps total + WHOLE_ALIGNMENT below from wrapping round.
        if (before + left > std::numeric_limits<std::size_t>::max() - WHOLE_ALIGNMENT) return nullptr;
        const auto total = static_cast<std::size_t>(before + left);
        // The extra bytes leave room to shift the start. Allocation without exceptions lets a lack
        // of memory end in the slower streamed path instead of an error.
        const std::shared_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[total + WHOLE_ALIGNMENT]);
        if (!buffer) return nullptr;
        // It is the samples that must be aligned, not the start of the buffer. With the buffer at
        // 16 past a boundary and 200 bytes before the samples, misaligned is 216 % 64 = 24, so
        // start moves by 40 and the samples lie at 16 + 40 + 200 = 256.
        const std::size_t misaligned = (reinterpret_cast<std::uintptr_t>(buffer.get()) + before) % WHOLE_ALIGNMENT;
        unsigned char* start = buffer.get() + (WHOLE_ALIGNMENT - misaligned) % WHOLE_ALIGNMENT;
        if (!inflated_->inflate_whole(start, total)) return nullptr;
        // The pointer returned addresses the samples but shares ownership of the whole buffer,
        // which lives until the last copy of it is gone.
        return std::shared_ptr<void>(buffer, start + before);
    }

    bool swapped_;
    std::uint64_t compressed_bytes_;
    InflateBudget& budget_;
    std::unique_ptr<FileElementSource> file_;
    std::unique_ptr<InflatedElementSource> inflated_;
    ElementSource* source_ = nullptr;
};

/// count stored values, from the source, into out, a whole allocation of count values.
template <class T>
void decode(Reader& reader, std::uint32_t stored, std::uint64_t count, std::uint64_t& left, T* out) {
    const std::uint64_t size = numeric_size(stored);
    // A single read may cover at most MAX_READ bytes, which is 2^27 doubles; longer parts go
    // through the loop below even when no swap is needed.
    if (stored == stored_type_of<T>() && !reader.swapped() && count <= MAX_READ / sizeof(T)) {
        reader.read_samples(out, count * sizeof(T), left);  // the bytes are the samples as they stay
        return;
    }
    if (stored == stored_type_of<T>()) {  // the bytes are the samples, once swapped
        for (std::uint64_t done = 0; done < count;) {
            const std::uint64_t n = std::min<std::uint64_t>(count - done, MAX_READ / sizeof(T));
            reader.read(out + done, n * sizeof(T), left);
            if (reader.swapped()) swap_bytes(out + done, n);
            done += n;
        }
        return;
    }
    unsigned char scratch[SCRATCH_BYTES];
    for (std::uint64_t done = 0; done < count;) {
        // Rounds are counted in stored values: 100000 int16 values go through as three rounds of
        // 32768 and one of 1696, and out advances by values of T, not by stored bytes.
        const std::uint64_t n = std::min<std::uint64_t>(count - done, SCRATCH_BYTES / size);
        reader.read(scratch, n * size, left);
        convert_stored(stored, scratch, static_cast<std::size_t>(n), reader.swapped(), out + done);
        done += n;
    }
}

/// One part (real or imaginary) of count elements, in the class's type T; the last part of a
/// variable may be inflated in one go.
template <class T>
std::shared_ptr<const void> read_part(Reader& reader, std::uint64_t& left, std::uint64_t count, const char* what,
                                      bool last) {
    // Passing 0 as the expected type leaves the check to this function, since a part may be stored
    // in a type other than its class's.
    const SubElement sub = reader.tag(left, 0, what);
    const std::uint64_t size = numeric_size(sub.type);
    if (size == 0) throw ElementDamage(std::string("the ") + what + " has type " + std::to_string(sub.type));
    // Dividing avoids the overflow that count * size could have. 24 bytes of int16 are enough for
    // 12 elements but not for 13; a part with more values than needed is accepted and the surplus
    // skipped below.
    if (count > sub.nbytes / size)
        throw ElementDamage(std::string("the ") + what + " holds " + std::to_string(sub.nbytes) + " bytes for " +
                            std::to_string(count) + " elements");
    // count * size fits in the part's bytes; the class's type is at most eight times wider.
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw ElementDamage("too many elements");
    const std::uint64_t bytes = count * sizeof(T);
    // Straight into the buffer the samples stay in, so only where no conversion follows.
    if (last && !sub.small && sub.type == stored_type_of<T>()) {
        // A null result has read nothing, so the ordinary path below carries on from the same
        // position.
        if (std::shared_ptr<void> whole = reader.whole_samples(bytes, left)) {
            if (reader.swapped()) swap_bytes(static_cast<T*>(whole.get()), count);
            return whole;
        }
    }
    // The new array is left uninitialised, as either branch below writes every element or throws.
    std::shared_ptr<T[]> samples =
        detail::allocating(bytes, [&] { return std::shared_ptr<T[]>(new T[static_cast<std::size_t>(count)]); });
    // A small subelement carries its values inside the tag already read, so the source has nothing
    // more to give and there is no padding to skip.
    if (sub.small) {
        convert_stored(sub.type, sub.small_data, static_cast<std::size_t>(count), reader.swapped(), samples.get());
    } else {
        decode(reader, sub.type, count, left, samples.get());
        // Passes over surplus values and padding, so that the next tag is read from its proper
        // place: three int16 values take 6 bytes and 2 more are skipped.
        reader.skip(padded(sub.nbytes) - count * size, left);
    }
    return samples;
}

// Appends the dimensions in file order and returns their product, the element count: 3, 4 and 2
// give 24. They are read one at a time, so an overlong list runs out of left instead of causing
// one large allocation.
std::uint64_t read_dimensions(Reader& reader, std::uint64_t& left, Shape& dims) {
    const SubElement sub = reader.tag(left, MI_INT32, "dimensions");
    if (sub.small || sub.nbytes % 4 != 0 || sub.nbytes == 0)
        throw ElementDamage("dimensions of " + std::to_string(sub.nbytes) + " bytes");
    std::uint64_t count = 1;
    for (std::uint64_t i = 0; i < sub.nbytes / 4; ++i) {
        unsigned char b[4];
        reader.read(b, 4, left);
        const auto d = static_cast<std::int32_t>(reader.u32(b));
        if (d < 0) throw ElementDamage("negative dimension " + std::to_string(d));
        // Tested before multiplying, and not for 0, by which it would divide. After a zero
        // dimension the count stays 0, but later dimensions are still recorded and checked for
        // sign.
        if (d != 0 && count > std::numeric_limits<std::size_t>::max() / static_cast<std::uint64_t>(d))
            throw ElementDamage("dimensions overflow");
        count *= static_cast<std::uint64_t>(d);
        dims.push_back(static_cast<std::size_t>(d));
    }
    reader.skip(padded(sub.nbytes) - sub.nbytes, left);
    return count;
}

std::string read_name(Reader& reader, std::uint64_t& left) {
    const SubElement sub = reader.tag(left, MI_INT8, "name");
    std::string name;
    if (sub.small) {
        name.assign(reinterpret_cast<const char*>(sub.small_data), static_cast<std::size_t>(sub.nbytes));
    } else {
        // The declared length does not size the string beyond MAX_NAME_BYTES; the rest of a longer
        // name is skipped with its padding, so left remains right.
        name.resize(static_cast<std::size_t>(std::min(sub.nbytes, MAX_NAME_BYTES)));
        reader.read(name.data(), name.size(), left);
        reader.skip(padded(sub.nbytes) - name.size(), left);
    }
    // Without a NUL, find gives npos and substr keeps the whole name.
    return name.substr(0, name.find('\0'));  // matio's names are C strings
}

template <DType D>
void read_parts(Reader& reader, std::uint64_t& left, std::uint64_t count, bool complex, NumericParts& parts) {
    using T = storage_t<D>;
    // Not both parts in one go: the real part's buffer would hold the imaginary one twice.
    parts.real = read_part<T>(reader, left, count, "real part", !complex);
    // The imaginary part is a subelement of its own after the whole real part; for a real variable
    // parts.imag is not touched.
    if (complex) parts.imag = read_part<T>(reader, left, count, "imaginary part", false);
}

// Turns the dtype known at run time into a template argument. The default stands for UInt64, the
// only one of class_dtype's ten results not listed.
void read_parts_of_class(Reader& reader, std::uint64_t& left, std::uint64_t count, bool complex, NumericParts& parts) {
    switch (parts.dtype) {
        case DType::Float64:
            return read_parts<DType::Float64>(reader, left, count, complex, parts);
        case DType::Float32:
            return read_parts<DType::Float32>(reader, left, count, complex, parts);
        case DType::Int8:
            return read_parts<DType::Int8>(reader, left, count, complex, parts);
        case DType::UInt8:
            return read_parts<DType::UInt8>(reader, left, count, complex, parts);
        case DType::Int16:
            return read_parts<DType::Int16>(reader, left, count, complex, parts);
        case DType::UInt16:
            return read_parts<DType::UInt16>(reader, left, count, complex, parts);
        case DType::Int32:
            return read_parts<DType::Int32>(reader, left, count, complex, parts);
        case DType::UInt32:
            return read_parts<DType::UInt32>(reader, left, count, complex, parts);
        case DType::Int64:
            return read_parts<DType::Int64>(reader, left, count, complex, parts);
        default:
            return read_parts<DType::UInt64>(reader, left, count, complex, parts);
    }
}

/// The bytes of the matrix itself: the element's, or those its compressed stream declares.
std::uint64_t matrix_bytes(Reader& reader, const ElementPlace& place) {
    // For a compressed element nbytes counts compressed bytes and says nothing about the matrix,
    // whose size comes from the tag at the head of the inflated stream.
    if (!place.compressed) return place.nbytes;
    std::uint64_t bound = reader.source().remaining_bound();
    const SubElement matrix = reader.tag(bound, MI_MATRIX, "compressed variable");
    if (matrix.small) throw ElementDamage("compressed data that is not a variable");
    return matrix.nbytes;
}

}  // namespace

bool InflateBudget::borrow(std::uint64_t bytes) noexcept {
    const std::int64_t wanted = signed_bytes(bytes);
    std::int64_t left = left_.load();
    // A failed exchange reloads left, so the room is tested again with what other threads have
    // done meanwhile. With 100 left and two threads wanting 60 each, one gets it and the other
    // then sees 40 and is refused. The counter is signed, so a negative one refuses too.
    while (left >= wanted)
        if (left_.compare_exchange_weak(left, left - wanted)) return true;
    return false;
}

DirectVariable read_plain_numeric(std::ifstream& in, int fd, const ElementPlace& place, bool swapped,
                                  InflateBudget& budget) {
    // Must come before any borrow for this variable, or its own bytes would count as room; for a
    // file's only variable the room is then 0.
    budget.start(place.nbytes);
    Reader reader(in, fd, place, swapped, budget);
    std::uint64_t left = matrix_bytes(reader, place);
    const SubElement flags = reader.tag(left, MI_UINT32, "array flags");
    if (flags.nbytes != 8) throw ElementDamage("array flags of " + std::to_string(flags.nbytes) + " bytes");
    unsigned char flag_bytes[8];
    reader.read(flag_bytes, 8, left);
    // The first word holds the class in its low byte and the flags above it; the second is read
    // only to get past it.
    const std::uint32_t word = reader.u32(flag_bytes);
    const auto dtype = class_dtype(word & 0xFF);
    if (!dtype) throw ElementDamage("unsupported class " + std::to_string(word & 0xFF));
    NumericParts parts;
    parts.dtype = *dtype;
    parts.logical = (word & FLAG_LOGICAL) != 0;
    const std::uint64_t count = read_dimensions(reader, left, parts.dims);
    DirectVariable variable;
    variable.name = read_name(reader, left);
    variable.global = (word & FLAG_GLOBAL) != 0;
    // An empty variable, such as 0 by 3, keeps its dimensions but no part is read for it.
    if (count != 0) read_parts_of_class(reader, left, count, (word & FLAG_COMPLEX) != 0, parts);
    // Comes before the value is built, so a stream that fails at its end gives an exception and
    // not a variable.
    reader.finish();
    variable.value = numeric_parts_value(parts);
    return variable;
}

}  // namespace kaldex::mat
