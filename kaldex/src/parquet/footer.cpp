/*
 * Reads a Parquet file from its end: the last 8 bytes give the footer's length, which locates the
 * metadata to parse. The schema tree is built from that metadata, and its leaf count then checks
 * the row groups.
 */
#include "parquet/footer.h"

#include <cstring>

#include "kaldex/errors.h"

namespace kaldex::detail {

namespace {

constexpr char MAGIC[] = "PAR1";
constexpr std::uint64_t FRAME_BYTES = 12;  // leading magic, footer length, trailing magic

void check_row_groups(const FileMetaData& meta, std::size_t leaves) {
    std::int64_t total = 0;
    for (const RowGroup& g : meta.row_groups) {
        // Later code can pair columns with leaves by index, as each group has one per leaf.
        if (g.num_rows < 0 || g.columns.size() != leaves) corrupt("a row group does not match the schema");
        if (__builtin_add_overflow(total, g.num_rows, &total)) corrupt("the row count overflows");
    }
    // A file without row groups skips the sum, so its stated count stands unchecked.
    if (meta.num_rows < 0 || (!meta.row_groups.empty() && total != meta.num_rows))
        corrupt("the row groups do not add up to the file's row count");
}

}  // namespace

ParquetFooter read_footer(FileSource& file) {
    const std::uint64_t size = file.size();
    if (size < FRAME_BYTES) corrupt("the file is too short to be a Parquet file");
    const auto head = file.read(0, 4);
    const auto tail = file.read(size - 8, 8);
    if (std::memcmp(head.data(), MAGIC, 4) != 0 || std::memcmp(tail.data() + 4, MAGIC, 4) != 0) {
        if (std::memcmp(tail.data() + 4, "PARE", 4) == 0)
            fail(ErrorKind::Unsupported, "Encrypted Parquet files are not supported.");
        fail(ErrorKind::Format, "Not a Parquet file: the magic bytes 'PAR1' are missing.");
    }
    const std::uint32_t length = load_le<std::uint32_t>(tail.data());
    // Keeps the subtraction below from wrapping. For 1000 bytes and length 200, the footer starts
    // at 792.
    if (length > size - FRAME_BYTES) corrupt("the footer length exceeds the file");
    ParquetFooter footer;
    footer.data_end = size - 8 - length;
    const auto bytes = file.read(footer.data_end, length);
    ByteCursor in(bytes);
    footer.meta = parse_file_metadata(in);
    footer.schema = build_schema_tree(footer.meta.schema);
    check_row_groups(footer.meta, footer.schema.leaves.size());
    return footer;
}

}  // namespace kaldex::detail
