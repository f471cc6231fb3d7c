// Writing tables of named vectors as Parquet files.
#include <map>

#include "kaldex/output_file.h"
#include "common/parallel_for.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/parquet.h"
#include "parquet/column_writer.h"
#include "parquet/compression.h"

namespace kaldex {

namespace {

using detail::EncodedChunk;
using detail::WriteColumn;

constexpr char MAGIC[] = "PAR1";

std::size_t common_length(const VectorMap& columns) {
    if (columns.empty()) return 0;
    const std::size_t n = columns.front().second.size();
    bool equal = true;
    for (const auto& [name, a] : columns) equal = equal && a.size() == n;
    if (equal) return n;
    std::string lengths;
    for (const auto& [name, a] : columns) lengths += std::string(lengths.empty() ? "" : ", ") + kaldex::quoted(name) + ": " + std::to_string(a.size());
    fail(ErrorKind::InvalidValue, "Parquet columns must have equal lengths: {" + lengths + "}");
}

detail::RowGroup write_row_group(OutputFile& out, const std::vector<WriteColumn>& plan, const VectorMap& columns,
                                 std::size_t begin, std::size_t end, detail::Codec codec) {
    std::vector<EncodedChunk> chunks(plan.size());
    // Small row groups are encoded on this thread: starting threads would cost more.
    const std::size_t threads = (end - begin) * plan.size() < 65536 ? 1 : detail::ALL_CORES;
    detail::parallel_for(plan.size(), [&](std::size_t c) {
        chunks[c] = detail::encode_column_chunk(plan[c], (columns.begin() + static_cast<std::ptrdiff_t>(c))->second,
                                                begin, end, codec);
    }, threads);
    detail::RowGroup group;
    group.num_rows = static_cast<std::int64_t>(end - begin);
    for (EncodedChunk& chunk : chunks) {
        const std::int64_t start = out.offset();
        out.write(chunk.bytes.data(), chunk.bytes.size());
        detail::ColumnChunk cc;
        cc.meta = std::move(chunk.meta);
        cc.meta.data_page_offset += start;
        if (cc.meta.dictionary_page_offset) *cc.meta.dictionary_page_offset += start;
        group.total_byte_size += cc.meta.total_uncompressed_size;
        group.columns.push_back(std::move(cc));
    }
    return group;
}

}  // namespace

void write_parquet_table(const std::filesystem::path& path, const VectorMap& columns,
                         const std::optional<std::string>& compression, const ParquetKeyValues& key_value_metadata,
                         std::size_t row_group_rows) {
    const detail::Codec codec = detail::codec_from_name(compression);
    const std::size_t rows = common_length(columns);
    std::vector<WriteColumn> plan;
    detail::FileMetaData meta;
    meta.version = 2;
    meta.num_rows = static_cast<std::int64_t>(rows);
    meta.key_value_metadata = key_value_metadata;
    meta.created_by = "kaldex version 1.00";
    detail::SchemaElement root;
    root.name = "schema";
    root.num_children = static_cast<std::int32_t>(columns.size());
    meta.schema.push_back(root);
    for (const auto& [name, values] : columns) {
        plan.push_back(detail::plan_write_column(name, values));
        meta.schema.push_back(detail::schema_element(plan.back()));
    }

    OutputFile out(path);
    out.write(MAGIC, 4);
    const std::size_t step = std::max<std::size_t>(1, row_group_rows);
    for (std::size_t begin = 0; begin < rows || (begin == 0 && rows == 0 && !columns.empty()); begin += step) {
        meta.row_groups.push_back(write_row_group(out, plan, columns, begin, std::min(rows, begin + step), codec));
        if (rows == 0) break;
    }
    const auto footer = detail::serialize_file_metadata(meta);
    out.write(footer.data(), footer.size());
    const auto length = static_cast<std::uint32_t>(footer.size());
    out.write(&length, 4);
    out.write(MAGIC, 4);
    out.commit();
}

}  // namespace kaldex
