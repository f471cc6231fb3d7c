/*
 * Presents several text vectors as one without copying their entries. A table of running start
 * positions maps an overall index to a part and a position inside it, and each lookup is then
 * forwarded to that part.
 */
#include "common/text_parts.h"

#include <algorithm>

#include "kaldex/errors.h"
#include "kaldex/value.h"

namespace kaldex::detail {

namespace {

/// Entries of several text vectors behind one index.
class TextPartsStore final : public GenericStore {
  public:
    explicit TextPartsStore(std::vector<Array> parts) : parts_(std::move(parts)) {
        starts_.reserve(parts_.size() + 1);
        // Holds one entry more than there are parts: sizes 3 and 2 give 0, 3, 5, the last being
        // the total.
        starts_.push_back(0);
        for (const Array& p : parts_) {
            // Compares by subtraction because the sum itself could wrap around.
            if (p.size() > SIZE_MAX - starts_.back()) fail(ErrorKind::Format, "A text column holds too many entries.");
            starts_.push_back(starts_.back() + p.size());
        }
    }
    std::size_t size() const noexcept override { return starts_.back(); }
    Value get(std::size_t index) const override {
        const std::size_t k = part_of(index);
        return parts_[k].at(index - starts_[k]);
    }
    bool text_at(std::size_t index, std::string_view& out) const override {
        const std::size_t k = part_of(index);
        return parts_[k].text_at(index - starts_[k], out);
    }

  private:
    // Finds the last start not above index. With starts 0, 3, 5, index 3 gives part 1, local
    // position 0. The index must be below size(), or the result lies past the last part.
    std::size_t part_of(std::size_t index) const {
        const auto it = std::upper_bound(starts_.begin(), starts_.end(), index);
        return static_cast<std::size_t>(it - starts_.begin()) - 1;
    }

    std::vector<Array> parts_;
    std::vector<std::size_t> starts_;
};

}  // namespace

Array join_text_parts(std::vector<Array> parts) {
    std::erase_if(parts, [](const Array& p) { return p.empty(); });
    if (parts.empty()) return TextVectorBuilder().finish(DType::Object);
    if (parts.size() == 1) return std::move(parts.front());
    auto store = std::make_shared<TextPartsStore>(std::move(parts));
    // Read before the call below, which moves the store away and evaluates its arguments in no
    // fixed order.
    const std::size_t n = store->size();
    return Array::from_store(DType::Object, Shape{n}, std::move(store));
}

}  // namespace kaldex::detail
