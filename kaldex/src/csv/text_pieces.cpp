/*
 * Presents several text vectors as one object array by keeping the pieces and mapping each index
 * to a piece and a position in it. join_text_pieces needs that mapping just for two or more
 * non-empty pieces.
 */
#include "csv/text_pieces.h"

#include <algorithm>

#include "kaldex/value.h"

namespace kaldex::csv {

namespace {

/// Entries of several text vectors behind one index.
class PiecewiseTextStore final : public GenericStore {
public:
    explicit PiecewiseTextStore(std::vector<Array> pieces) : pieces_(std::move(pieces)) {
        starts_.reserve(pieces_.size() + 1);
        starts_.push_back(0);
        for (const Array& p : pieces_) starts_.push_back(starts_.back() + p.size());
    }
    std::size_t size() const noexcept override { return starts_.back(); }
    Value get(std::size_t index) const override {
        const std::size_t k = piece_of(index);
        return pieces_[k].at(index - starts_[k]);
    }
    bool text_at(std::size_t index, std::string_view& out) const override {
        const std::size_t k = piece_of(index);
        return pieces_[k].text_at(index - starts_[k], out);
    }

private:
    // The last start not above index belongs to its piece. With pieces of 3 and 2 entries starts_
    // is {0, 3, 5}; index 3 finds the 5 at position 2, so piece 1, entry 0. The index must be
    // below size().
    std::size_t piece_of(std::size_t index) const {
        const auto it = std::upper_bound(starts_.begin(), starts_.end(), index);
        return static_cast<std::size_t>(it - starts_.begin()) - 1;
    }

    std::vector<Array> pieces_;
    std::vector<std::size_t> starts_;
};

}  // namespace

Array join_text_pieces(std::vector<Array> pieces) {
    std::erase_if(pieces, [](const Array& p) { return p.empty(); });
    if (pieces.empty()) return TextVectorBuilder().finish(DType::Object);
    if (pieces.size() == 1) return std::move(pieces.front());
    auto store = std::make_shared<PiecewiseTextStore>(std::move(pieces));
    // Read beforehand, since the call below moves store and its arguments have no fixed evaluation
    // order.
    const std::size_t n = store->size();
    return Array::from_store(DType::Object, Shape{n}, std::move(store));
}

}  // namespace kaldex::csv
