#pragma once
// The final buffer of a flat fixed-width column, filled by its row groups on their threads.

#include <cstddef>
#include <memory>

#include "kaldex/array.h"

namespace kaldex::detail {

/// Allocated before decoding, so that each row group writes its rows straight in on its own
/// thread. It is not zero-filled: the row groups' counts add up to the column's (the footer is
/// checked for that), each group writes all its rows or the read fails, so no element is read
/// before it is written.
class FixedColumn {
  public:
    /// Fails as an allocation does when no memory could hold the rows.
    FixedColumn(DType dtype, std::size_t rows);
    /// Where the count rows from first_row go; corrupt when they lie beyond the column.
    void* rows_at(std::size_t first_row, std::size_t count);
    /// Copies the count rows of part in at first_row.
    void put(std::size_t first_row, std::size_t count, const Array& part);
    /// The column, once every row group has written its rows.
    Array finish();

  private:
    DType dtype_;
    std::size_t rows_;
    std::uint8_t* data_ = nullptr;
    std::shared_ptr<const ElementStore> store_;
};

}  // namespace kaldex::detail
