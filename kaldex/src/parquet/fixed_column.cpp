#include "parquet/fixed_column.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "parquet/byte_cursor.h"

namespace kaldex::detail {

namespace {

/// The samples of a FixedColumn. Large buffers are anonymous pages of the system's, asked for as huge pages: a column
/// of millions of rows then takes a page fault per 2 MiB instead of per 4 KiB as its rows are first written. Small ones
/// come from the heap, so that a table of very many columns does not run into the system's limit on mappings.
template <class T>
class UnfilledStore final : public ElementStore {
  public:
    explicit UnfilledStore(std::size_t n) : size_(n) {
        // A row count no memory could hold fails as an allocation would, not as a short buffer.
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        bytes_ = n * sizeof(T);
        if (bytes_ < HUGE_PAGE) {
            heap_ = std::make_unique_for_overwrite<T[]>(n);
            data_ = heap_.get();
            return;
        }
        data_ = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data_ == MAP_FAILED) throw std::bad_alloc();
        ::madvise(data_, bytes_, MADV_HUGEPAGE);
    }
    UnfilledStore(const UnfilledStore&) = delete;
    UnfilledStore& operator=(const UnfilledStore&) = delete;
    ~UnfilledStore() override {
        if (!heap_) ::munmap(data_, bytes_);
    }
    std::size_t size() const noexcept override { return size_; }
    const void* data() const noexcept override { return data_; }
    T* values() noexcept { return static_cast<T*>(data_); }

  private:
    static constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
    std::size_t size_, bytes_ = 0;
    std::unique_ptr<T[]> heap_;
    void* data_ = nullptr;
};

}  // namespace

FixedColumn::FixedColumn(DType dtype, std::size_t rows) : dtype_(dtype), rows_(rows) {
    visit_fixed_dtype(dtype, [&](auto tag) {
        auto store = std::make_shared<UnfilledStore<storage_t<decltype(tag)::value>>>(rows);
        data_ = reinterpret_cast<std::uint8_t*>(store->values());
        store_ = std::move(store);
    });
}

void* FixedColumn::rows_at(std::size_t first_row, std::size_t count) {
    if (first_row > rows_ || count > rows_ - first_row) corrupt("a column's row groups exceed its row count");
    return data_ + first_row * item_size(dtype_);
}

void FixedColumn::put(std::size_t first_row, std::size_t count, const Array& part) {
    if (part.dtype() != dtype_ || part.size() != count) corrupt("a column's values do not match its type or row count");
    if (count > 0)
        std::memcpy(rows_at(first_row, count),
                    static_cast<const std::uint8_t*>(part.store()->data()) + part.offset() * item_size(dtype_),
                    count * item_size(dtype_));
}

Array FixedColumn::finish() {
    return Array::from_store(dtype_, Shape{rows_}, std::move(store_));
}

}  // namespace kaldex::detail
