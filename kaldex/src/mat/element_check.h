#pragma once
// A check of the inside of one level-5 variable before matio reads it. matio sizes its buffers by
// a variable's dimensions, not by the bytes that hold its data, so a damaged dimension can make it
// allocate and scan gigabytes for a tiny file; every count here is checked against the bytes that
// can still come before anything relies on it.

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

namespace kaldex::mat {

constexpr int MAX_NESTING = 512;                // far beyond real data; keeps matio's recursion off the stack's end
constexpr std::uint64_t MAX_NAME_BYTES = 4096;  // MATLAB's names have at most 63 characters

/// The level-5 data types of element tags.
enum : std::uint32_t {
    MI_INT8 = 1,
    MI_UINT8 = 2,
    MI_INT16 = 3,
    MI_UINT16 = 4,
    MI_INT32 = 5,
    MI_UINT32 = 6,
    MI_SINGLE = 7,
    MI_DOUBLE = 9,
    MI_INT64 = 12,
    MI_UINT64 = 13,
    MI_MATRIX = 14,
    MI_COMPRESSED = 15,
    MI_UTF8 = 16,
    MI_UTF16 = 17,
    MI_UTF32 = 18,
};

/// The array-flag bits beside a variable's class.
constexpr std::uint32_t FLAG_COMPLEX = 0x800, FLAG_GLOBAL = 0x400, FLAG_LOGICAL = 0x200;

class ElementSource;

struct ElementCheck {
    std::string damage;            // empty when the element is sound, else what is wrong
    std::string name;              // the variable's name as stored
    std::uint32_t class_type = 0;  // the variable's class (miMATRIX array flags)
};

/// What is wrong inside an element, thrown while one is walked.
struct ElementDamage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// One tag and, in the small form, its data.
struct SubElement {
    std::uint32_t type = 0;
    std::uint64_t nbytes = 0;
    bool small = false;
    unsigned char small_data[4] = {};
};

/// Reads a tag from source within the left bytes of its parent (which it lessens); an expected
/// type of 0 accepts any type. A declared length beyond the parent or the source throws.
SubElement read_sub_element(ElementSource& source, std::uint64_t& left, bool swapped, std::uint32_t expected,
                            const char* what);

/// The size of a numeric data type's elements (0 for anything else).
std::uint64_t numeric_size(std::uint32_t type);

/// A data length rounded up to the 8-byte boundary where the next tag starts.
inline std::uint64_t padded(std::uint64_t n) {
    return (n + 7) / 8 * 8;
}

/// Checks the top-level element (miMATRIX or miCOMPRESSED) whose content of nbytes starts at
/// offset.
ElementCheck check_element(std::ifstream& in, std::uint64_t offset, std::uint32_t type, std::uint64_t nbytes,
                           bool swapped);

}  // namespace kaldex::mat
