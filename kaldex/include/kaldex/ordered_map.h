/*
 * Keeps entries in a vector in arrival order, with a hash index from each key to its position
 * there. Lookups go through the index and iteration walks the vector, so the two must agree: for
 * each i, index_ maps entries_[i].first to i. Adding a key may move the vector's storage and
 * erasing shifts later entries, so references, pointers and iterators should not be kept across
 * either.
 */
#pragma once
// An insertion-ordered map: every mapping Kaldex exposes keeps the order its entries arrived in.

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kaldex {

template <class K, class V, class Hash = std::hash<K>>
class OrderedMap {
  public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    // Later duplicates overwrite the value but not the place: {a:1, b:2, a:3} becomes a:3, b:2.
    OrderedMap(std::initializer_list<value_type> items) {
        for (const auto& item : items) insert_or_assign(item.first, item.second);
    }

    /// Sets the value of key; a new key goes to the end, an existing key keeps its place.
    V& insert_or_assign(const K& key, V value) {
        if (auto it = index_.find(key); it != index_.end()) {
            entries_[it->second].second = std::move(value);
            return entries_[it->second].second;
        }
        // The size before the append is the new entry's position, so this must precede
        // emplace_back; the first key gets 0.
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, std::move(value));
        return entries_.back().second;
    }

    /// The value under key, default-constructed at the end when missing.
    V& operator[](const K& key) {
        if (auto it = index_.find(key); it != index_.end()) return entries_[it->second].second;
        return insert_or_assign(key, V{});
    }

    bool contains(const K& key) const { return index_.count(key) != 0; }

    // The result points into entries_; null means the key is missing.
    const V* find(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    V* find(const K& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }

    const V& at(const K& key) const {
        if (const V* v = find(key)) return *v;
        throw std::out_of_range("OrderedMap::at: missing key");
    }
    V& at(const K& key) {
        if (V* v = find(key)) return *v;
        throw std::out_of_range("OrderedMap::at: missing key");
    }

    /// Removes key when present; later entries keep their relative order.
    bool erase(const K& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        // Copied out first, because erasing from index_ invalidates the iterator.
        const std::size_t pos = it->second;
        index_.erase(it);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
        // Entries after the gap moved down by one, so their positions are rewritten, making erase
        // linear in the entries that follow. Erasing a from a, b, c leaves b at 0 and c at 1.
        for (std::size_t i = pos; i < entries_.size(); ++i) index_[entries_[i].first] = i;
        return true;
    }

    void clear() {
        entries_.clear();
        index_.clear();
    }

    std::vector<K> keys() const {
        std::vector<K> out;
        out.reserve(entries_.size());
        for (const auto& e : entries_) out.push_back(e.first);
        return out;
    }

    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }

    // Keys are mutable through this iterator, but changing one would leave index_ with the old
    // key; change only the value.
    iterator begin() noexcept { return entries_.begin(); }
    iterator end() noexcept { return entries_.end(); }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }

    // Like back(), needs a non-empty map.
    const value_type& front() const { return entries_.front(); }
    const value_type& back() const { return entries_.back(); }

    // Order counts: the same pairs inserted in a different order compare unequal.
    friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.entries_ == b.entries_; }

  private:
    std::vector<value_type> entries_;
    std::unordered_map<K, std::size_t, Hash> index_;
};

}  // namespace kaldex
