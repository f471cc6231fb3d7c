#pragma once
// Names made unique the way the MAT layouts name their structs and columns: a, a_2, a_3 ...

#include <initializer_list>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace kaldex::convert {

class UniqueNames {
  public:
    /// reserved names are never handed out: a column called "data" becomes "data_2".
    explicit UniqueNames(std::initializer_list<const char*> reserved = {});
    /// The k-th request for base gets base itself (k = 1) or "{base}_{k}", skipping names taken.
    std::string take(const std::string& base);

  private:
    std::unordered_map<std::string, int> requests_;
    std::unordered_set<std::string> taken_;
};

}  // namespace kaldex::convert
