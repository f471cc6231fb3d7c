#pragma once
// A check of the inside of one level-5 variable before matio reads it. matio sizes its buffers by
// a variable's dimensions, not by the bytes that hold its data, so a damaged dimension can make it
// allocate and scan gigabytes for a tiny file; every count here is checked against the bytes that
// can still come before anything relies on it.

#include <cstdint>
#include <fstream>
#include <string>

namespace kaldex::mat {

constexpr int MAX_NESTING = 512;  // far beyond real data; keeps matio's recursion off the stack's end

struct ElementCheck {
    std::string damage;  // empty when the element is sound, else what is wrong
    std::string name;    // the variable's name as stored
};

/// Checks the top-level element (miMATRIX or miCOMPRESSED) whose content of nbytes starts at
/// offset.
ElementCheck check_element(std::ifstream& in, std::uint64_t offset, std::uint32_t type, std::uint64_t nbytes,
                           bool swapped);

}  // namespace kaldex::mat
