#pragma once
// Plain numeric and logical variables of level-5 files read by us instead of matio: the data
// subelement decodes straight into the arrays the value keeps (in the reader process those lie
// in the memory the answer is sent in), converted from the stored type to the class's type as
// matio converts it, and a compressed element is inflated once, to its end, checksum included.

#include <atomic>
#include <cstdint>
#include <fstream>
#include <string>

#include "kaldex/value.h"

namespace kaldex::mat {

/// Where a level-5 top-level element's content lies and how it is read.
struct ElementPlace {
    std::uint64_t offset = 0;  // the first byte after the element's tag
    std::uint64_t nbytes = 0;
    bool compressed = false;
    bool plain_numeric = false;  // a numeric or logical class, dense: read by read_plain_numeric
};

struct DirectVariable {
    std::string name;  // as matio would give it: up to its first NUL
    bool global = false;
    Value value;
};

/// How many compressed bytes the threads reading one file may hold at once: a compressed variable
/// inflates in one go, far faster than as a stream, only while its compressed bytes fit, so
/// that the memory beyond the samples stays small.
class InflateBudget {
  public:
    explicit InflateBudget(std::uint64_t bytes) noexcept : left_(bytes) {}
    /// Takes bytes of the budget; false, taking nothing, when fewer are left.
    bool take(std::uint64_t bytes) noexcept;
    void give_back(std::uint64_t bytes) noexcept { left_ += bytes; }

  private:
    std::atomic<std::uint64_t> left_;
};

/// The variable of a plain numeric element of a file whose byte order is swapped or not. Throws
/// ElementDamage saying what is wrong when the element is damaged.
DirectVariable read_plain_numeric(std::ifstream& in, const ElementPlace& place, bool swapped, InflateBudget& budget);

}  // namespace kaldex::mat
