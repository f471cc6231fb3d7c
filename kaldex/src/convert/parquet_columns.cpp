/*
 * Builds columns that repeat one value and checks that a table's columns are equally long.
 * Repeated text is kept once and handed out for each row on request, while a repeated fixed-width
 * element is written out in full. The length check finds the longest column first and lists all
 * lengths if another differs.
 */
#include "convert/parquet_columns.h"

#include <algorithm>
#include <memory>

#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/paths.h"
#include "kaldex/value.h"

namespace kaldex::convert {

namespace {

/// Source names repeat over millions of rows: one text stands for all of them.
class RepeatedTextStore final : public GenericStore {
  public:
    RepeatedTextStore(std::string text, std::size_t rows) : text_(std::move(text)), rows_(rows) {}
    std::size_t size() const noexcept override { return rows_; }
    Value get(std::size_t) const override { return text_; }
    bool text_at(std::size_t, std::string_view& out) const override {
        // The view points into text_, so it is valid only while the store lives.
        out = text_;
        return true;
    }

  private:
    std::string text_;
    std::size_t rows_;
};

}  // namespace

Array repeated_text(std::string text, std::size_t rows) {
    return Array::from_store(DType::Text, Shape{rows}, std::make_shared<RepeatedTextStore>(std::move(text), rows));
}

// Reads element 0, so one must not be empty. The unit is passed on because the samples alone do
// not carry it.
Array repeated_element(const Array& one, std::size_t rows) {
    return visit_fixed_dtype(one.dtype(), [&](auto d) {
        using T = storage_t<decltype(d)::value>;
        return Array::from_vector(one.dtype(), std::vector<T>(rows, one.values<T>()[0]), std::nullopt, one.unit());
    });
}

std::string lengths_form(const VectorMap& columns) {
    std::string text;
    for (const auto& [name, a] : columns)
        text += std::string(text.empty() ? "" : ", ") + kaldex::quoted(name) + ": " + std::to_string(a.size());
    return "{" + text + "}";
}

std::size_t equal_length(const VectorMap& columns, const std::string& what, const std::filesystem::path& path) {
    // Stays 0 for a map without columns, which passes the check.
    std::size_t longest = 0;
    for (const auto& [name, a] : columns) longest = std::max(longest, a.size());
    for (const auto& [name, a] : columns)
        if (a.size() != longest)
            fail(ErrorKind::InvalidValue, what + " have unequal lengths in " + path_text(path) + ": " +
                                              lengths_form(columns) + ". Parquet requires equal-length columns.");
    return longest;
}

}  // namespace kaldex::convert
