#pragma once
// Plain numeric and logical variables of level-5 files read by us instead of matio: the data
// subelement decodes straight into the arrays the value keeps (in the reader process those lie
// in the memory the answer is sent in), converted from the stored type to the class's type as
// matio converts it, and a compressed element is inflated once, to its end, checksum included:
// in one go where its samples need no conversion and memory allows, else as a stream.

#include <algorithm>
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

/// Room for compressed bytes held while the threads read one file: the bytes of the variables
/// decoded by us that have not started, which their samples will take at least (about) once
/// they are read. A variable inflates in one go, holding its compressed bytes beside its samples,
/// only while they fit in that room, so the memory the whole read ends with is not exceeded on
/// the way; the last variables, and a file's only one, inflate as a stream.
class InflateBudget {
  public:
    explicit InflateBudget(std::uint64_t bytes_to_come) noexcept : left_(signed_bytes(bytes_to_come)) {}
    /// A variable of bytes starts: they are no longer to come.
    void start(std::uint64_t bytes) noexcept { left_ -= signed_bytes(bytes); }
    /// Takes bytes of the room; false, taking nothing, when there is less.
    bool borrow(std::uint64_t bytes) noexcept;
    void give_back(std::uint64_t bytes) noexcept { left_ += signed_bytes(bytes); }

  private:
    static std::int64_t signed_bytes(std::uint64_t bytes) noexcept {
        return static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, INT64_MAX));
    }
    std::atomic<std::int64_t> left_;
};

/// The variable of a plain numeric element of a file whose byte order is swapped or not. Throws
/// ElementDamage saying what is wrong when the element is damaged.
DirectVariable read_plain_numeric(std::ifstream& in, int fd, const ElementPlace& place, bool swapped,
                                  InflateBudget& budget);

}  // namespace kaldex::mat
