#include "mat/element_check.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "mat/element_source.h"

namespace kaldex::mat {

namespace {

enum : std::uint32_t {
    CLASS_CELL = 1,
    CLASS_STRUCT = 2,
    CLASS_OBJECT = 3,
    CLASS_CHAR = 4,
    CLASS_SPARSE = 5,
    CLASS_DOUBLE = 6,
    CLASS_UINT64 = 15,
    CLASS_OPAQUE = 17,
};

constexpr std::uint64_t MAX_FIELDLESS_ELEMENTS = std::uint64_t{1} << 20;

using Damage = ElementDamage;

/// The size of a character data type's units: the numeric types or one of the Unicode ones.
std::uint64_t char_size(std::uint32_t type) {
    switch (type) {
        case MI_UTF8:
            return 1;
        case MI_UTF16:
            return 2;
        case MI_UTF32:
            return 4;
        default:
            return numeric_size(type);
    }
}

class MatrixWalk {
  public:
    MatrixWalk(ElementSource& source, bool swapped) : source_(source), swapped_(swapped) {}

    /// The variable's name, which matio does not give for every class.
    const std::string& variable_name() const noexcept { return name_; }
    std::uint32_t class_type() const noexcept { return class_type_; }

    /// The matrix content of length bytes; with numeric_header_only, a numeric matrix is checked
    /// up to the tag of its data (enough to bound matio's allocation) and its data is not read.
    void matrix(std::uint64_t length, int depth, bool numeric_header_only = false) {
        if (depth > MAX_NESTING) throw Damage("cells or structs nested deeper than " + std::to_string(MAX_NESTING));
        std::uint64_t left = length;
        if (left == 0) return;  // an empty matrix inside a cell or struct
        const SubElement flags = tag(left, MI_UINT32, "array flags");
        unsigned char flag_bytes[8] = {};
        if (flags.nbytes != 8) throw Damage("array flags of " + std::to_string(flags.nbytes) + " bytes");
        data(flags, left, flag_bytes);
        const std::uint32_t word = u32(flag_bytes);
        const std::uint32_t class_type = word & 0xFF;
        if (depth == 0) class_type_ = class_type;
        const bool complex = (word & FLAG_COMPLEX) != 0;
        // matio reads dimensions even for classes it does not know, sizing them by their tag.
        if (class_type > CLASS_OPAQUE) throw Damage("unknown class " + std::to_string(class_type));
        // Opaque objects (strings, tables, ...) have a layout of their own, without dimensions;
        // matio skips them by length, and so does this walk. Function handles have dimensions
        // and a name, and then content that matio skips.
        if (class_type == CLASS_OPAQUE) {
            if (depth == 0 && left >= 8) name(left);
            skip_raw(left, left);
            return;
        }
        const std::uint64_t count = dimensions(left);
        if (depth == 0)
            name(left);
        else
            skip_data(tag(left, MI_INT8, "name"), left);

        if (count == 0 && left < 8) return;  // an empty array may end without a data element
        if (class_type >= CLASS_DOUBLE && class_type <= CLASS_UINT64) {
            data_part(left, count, "real part");
            if (numeric_header_only) return;
            skip_data(last_, left);
            if (complex) skip_data(data_part(left, count, "imaginary part"), left);
        } else if (class_type == CLASS_CHAR) {
            skip_data(data_part(left, count, "char data", char_size), left);
        } else if (class_type == CLASS_SPARSE) {
            sparse(left, complex);
        } else if (class_type == CLASS_CELL) {
            children(left, count, depth);
        } else if (class_type == CLASS_STRUCT || class_type == CLASS_OBJECT) {
            if (class_type == CLASS_OBJECT) skip_data(tag(left, MI_INT8, "class name"), left);
            fields(left, count, depth);
        }
        skip_raw(left, left);  // padding, or anything a writer put after the parts
    }

  private:
    std::uint32_t u32(const unsigned char* p) const {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return swapped_ ? __builtin_bswap32(v) : v;
    }

    void skip_raw(std::uint64_t count, std::uint64_t& left) {
        if (count > left || !source_.skip(count)) throw Damage("data ends inside a variable");
        left -= count;
    }

    SubElement tag(std::uint64_t& left, std::uint32_t expected, const char* what) {
        last_ = read_sub_element(source_, left, swapped_, expected, what);
        return last_;
    }

    void skip_data(const SubElement& sub, std::uint64_t& left) {
        if (!sub.small) skip_raw(std::min(padded(sub.nbytes), left), left);
    }

    /// Reads the data of sub (at most 8 bytes are kept) and its padding.
    void data(const SubElement& sub, std::uint64_t& left, unsigned char* out) {
        if (sub.small) {
            std::memcpy(out, sub.small_data, 4);
            return;
        }
        const std::uint64_t kept = std::min<std::uint64_t>(sub.nbytes, 8);
        if (kept > left || !source_.read(out, static_cast<std::size_t>(kept)))
            throw Damage("data ends inside a variable");
        left -= kept;
        skip_raw(std::min(padded(sub.nbytes) - kept, left), left);
    }

    void name(std::uint64_t& left) {
        const SubElement sub = tag(left, MI_INT8, "name");
        if (sub.small) {
            name_.assign(reinterpret_cast<const char*>(sub.small_data), static_cast<std::size_t>(sub.nbytes));
            return;
        }
        const std::uint64_t kept = std::min<std::uint64_t>(sub.nbytes, MAX_NAME_BYTES);
        name_.resize(static_cast<std::size_t>(kept));
        if (!source_.read(name_.data(), name_.size())) throw Damage("truncated name");
        left -= kept;
        skip_raw(std::min(padded(sub.nbytes) - kept, left), left);
    }

    /// The element count of the dimensions, checked for negative entries and overflow.
    std::uint64_t dimensions(std::uint64_t& left) {
        const SubElement sub = tag(left, MI_INT32, "dimensions");
        // matio reads dimensions only in the full tag form (MATLAB writes at least two).
        if (sub.small || sub.nbytes % 4 != 0 || sub.nbytes == 0)
            throw Damage("dimensions of " + std::to_string(sub.nbytes) + " bytes");
        std::uint64_t count = 1;
        dims_.clear();
        for (std::uint64_t i = 0; i < sub.nbytes / 4; ++i) {
            unsigned char b[4];
            if (left < 4 || !source_.read(b, 4)) throw Damage("truncated dimensions");
            left -= 4;
            const auto d = static_cast<std::int32_t>(u32(b));
            if (d < 0) throw Damage("negative dimension " + std::to_string(d));
            if (d != 0 && count > std::numeric_limits<std::uint64_t>::max() / static_cast<std::uint64_t>(d))
                throw Damage("dimensions overflow");
            count *= static_cast<std::uint64_t>(d);
            if (i < 2) dims_.push_back(static_cast<std::uint64_t>(d));
        }
        skip_raw(std::min(padded(sub.nbytes) - sub.nbytes, left), left);
        return count;
    }

    /// A data tag whose type has a size (by size_of) and whose bytes cover count elements.
    SubElement data_part(std::uint64_t& left, std::uint64_t count, const char* what,
                         std::uint64_t (*size_of)(std::uint32_t) = numeric_size) {
        const SubElement sub = tag(left, 0, what);
        const std::uint64_t size = size_of(sub.type);
        if (size == 0) throw Damage(std::string("the ") + what + " has type " + std::to_string(sub.type));
        if (count > sub.nbytes / size)
            throw Damage(std::string("the ") + what + " holds " + std::to_string(sub.nbytes) + " bytes for " +
                         std::to_string(count) + " elements");
        return sub;
    }

    /// Row indices, column indices (one more than the columns), values: matio sizes its buffers
    /// by these tags, so each must have its proper type.
    void sparse(std::uint64_t& left, bool complex) {
        const SubElement rows = tag(left, 0, "sparse row indices");
        if (rows.type != MI_INT32 && rows.type != MI_UINT32)
            throw Damage("sparse row indices of type " + std::to_string(rows.type));
        skip_data(rows, left);
        const std::uint64_t cols = dims_.size() > 1 ? dims_[1] : 0;
        skip_data(data_part(left, cols + 1, "sparse column indices"), left);
        if (last_.type != MI_INT32 && last_.type != MI_UINT32)
            throw Damage("sparse column indices of type " + std::to_string(last_.type));
        if (left < 8) return;  // no values: a matrix without non-zero entries
        skip_data(data_part(left, 0, "sparse values"), left);
        if (complex) skip_data(data_part(left, 0, "sparse imaginary values"), left);
    }

    void children(std::uint64_t& left, std::uint64_t count, int depth) {
        if (count > left / 8)
            throw Damage(std::to_string(count) + " elements cannot fit in " + std::to_string(left) + " bytes");
        for (std::uint64_t i = 0; i < count; ++i) {
            const SubElement child = tag(left, MI_MATRIX, "cell or field element");
            matrix(child.nbytes, depth + 1);
            left -= child.nbytes;
        }
    }

    void fields(std::uint64_t& left, std::uint64_t count, int depth) {
        const SubElement length_tag = tag(left, MI_INT32, "field name length");
        unsigned char b[8] = {};
        data(length_tag, left, b);
        const std::uint32_t name_length = u32(b);
        const SubElement names = tag(left, MI_INT8, "field names");
        if (name_length == 0 && names.nbytes != 0) throw Damage("field names without a length");
        const std::uint64_t n_fields = name_length ? names.nbytes / name_length : 0;
        skip_data(names, left);
        if (n_fields != 0 && count > std::numeric_limits<std::uint64_t>::max() / n_fields)
            throw Damage("struct dimensions overflow");
        // Elements without fields take no bytes, so nothing else bounds how many there are.
        if (n_fields == 0 && count > MAX_FIELDLESS_ELEMENTS)
            throw Damage("a struct array of " + std::to_string(count) + " elements without fields");
        children(left, count * n_fields, depth);
    }

    ElementSource& source_;
    bool swapped_;
    std::string name_;
    std::uint32_t class_type_ = 0;
    SubElement last_;
    std::vector<std::uint64_t> dims_;  // the first two dimensions of the current matrix
};

}  // namespace

std::uint64_t numeric_size(std::uint32_t type) {
    switch (type) {
        case MI_INT8:
        case MI_UINT8:
            return 1;
        case MI_INT16:
        case MI_UINT16:
            return 2;
        case MI_INT32:
        case MI_UINT32:
        case MI_SINGLE:
            return 4;
        case MI_DOUBLE:
        case MI_INT64:
        case MI_UINT64:
            return 8;
        default:
            return 0;
    }
}

SubElement read_sub_element(ElementSource& source, std::uint64_t& left, bool swapped, std::uint32_t expected,
                            const char* what) {
    auto u32 = [swapped](const unsigned char* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return swapped ? __builtin_bswap32(v) : v;
    };
    unsigned char bytes[8];
    if (left < 8 || !source.read(bytes, 8)) throw Damage(std::string("truncated tag of the ") + what);
    left -= 8;
    SubElement sub;
    const std::uint32_t first = u32(bytes);
    if (first >> 16) {  // small data element: length and type share the first word
        sub.small = true;
        sub.type = first & 0xFFFF;
        sub.nbytes = first >> 16;
        if (sub.nbytes > 4) throw Damage(std::string("small element of the ") + what + " longer than 4 bytes");
        std::memcpy(sub.small_data, bytes + 4, 4);
    } else {
        sub.type = first;
        sub.nbytes = u32(bytes + 4);
        if (sub.nbytes > left || sub.nbytes > source.remaining_bound())
            throw Damage(std::string("the ") + what + " declares " + std::to_string(sub.nbytes) +
                         " bytes, more than the variable holds");
    }
    if (expected && sub.type != expected)
        throw Damage(std::string("the ") + what + " has type " + std::to_string(sub.type));
    return sub;
}

ElementCheck check_element(std::ifstream& in, std::uint64_t offset, std::uint32_t type, std::uint64_t nbytes,
                           bool swapped) {
    try {
        if (type == MI_MATRIX) {
            FileElementSource source(in, -1, offset, nbytes);
            MatrixWalk walk(source, swapped);
            walk.matrix(nbytes, 0);
            return {{}, walk.variable_name(), walk.class_type()};
        }
        InflatedElementSource source(in, offset, nbytes);
        unsigned char bytes[8];
        if (!source.read(bytes, 8)) return {source.error().empty() ? "truncated compressed data" : source.error(), {}};
        std::uint32_t inner_type, inner_bytes;
        std::memcpy(&inner_type, bytes, 4);
        std::memcpy(&inner_bytes, bytes + 4, 4);
        if (swapped) {
            inner_type = __builtin_bswap32(inner_type);
            inner_bytes = __builtin_bswap32(inner_bytes);
        }
        if (inner_type != MI_MATRIX) return {"compressed data that is not a variable", {}};
        if (inner_bytes > source.remaining_bound())
            return {"compressed variable declares more bytes than it can hold", {}};
        // matio reads a variable's header whatever its length says, sizing buffers by dimensions
        // that an empty variable leaves unchecked.
        if (inner_bytes == 0) return {"compressed variable of no bytes", {}};
        // Numeric variables are checked up to their data tag: inflating them twice would double the
        // cost of the largest files, and matio's buffers are bounded once the tag fits.
        MatrixWalk walk(source, swapped);
        walk.matrix(inner_bytes, 0, true);
        return {{}, walk.variable_name(), walk.class_type()};
    } catch (const Damage& damage) {
        return {damage.what(), {}};
    }
}

}  // namespace kaldex::mat
