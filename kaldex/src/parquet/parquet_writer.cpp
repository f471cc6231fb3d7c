// Writing tables of named vectors as Parquet files.
#include <map>

#include "common/parallel_for.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/output_file.h"
#include "kaldex/parquet.h"
#include "parquet/column_writer.h"
#include "parquet/compression.h"

namespace kaldex {

namespace {

using detail::EncodedChunk;
using detail::WriteColumn;

// The array also holds a terminating zero, so writes pass the length 4 and not sizeof, which is 5.
constexpr char MAGIC[] = "PAR1";

// Returns the row count shared by all columns, 0 when there are none. The message with every
// length is built only after a mismatch is found.
std::size_t common_length(const VectorMap& columns) {
    if (columns.empty()) return 0;
    const std::size_t n = columns.front().second.size();
    bool equal = true;
    for (const auto& [name, a] : columns) equal = equal && a.size() == n;
    if (equal) return n;
    std::string lengths;
    for (const auto& [name, a] : columns)
        lengths += std::string(lengths.empty() ? "" : ", ") + kaldex::quoted(name) + ": " + std::to_string(a.size());
    fail(ErrorKind::InvalidValue, "Parquet columns must have equal lengths: {" + lengths + "}");
}

/// Rows [begin, end) of every column, encoded.
std::vector<EncodedChunk> encode_row_group(const std::vector<WriteColumn>& plan, const VectorMap& columns,
                                           std::size_t begin, std::size_t end, detail::Codec codec) {
    // Sized before any task starts. Each task then fills only the slot of its own column, so the
    // threads need no lock and the chunks come out in plan order.
    std::vector<EncodedChunk> chunks(plan.size());
    // Small row groups are encoded on this thread: starting threads would cost more.
    const std::size_t threads = (end - begin) * plan.size() < 65536 ? 1 : detail::ALL_CORES;
    // The threshold counts values, not rows: 1000 rows of 60 columns are 60000 and stay on this
    // thread, while 100 columns make 100000 and use the pool.
    detail::parallel_for(
        plan.size(),
        [&](std::size_t c) {
            // Plan and columns are matched by position, so both must have the same order; fits()
            // checks this before encoding.
            chunks[c] = detail::encode_column_chunk(plan[c], (columns.begin() + static_cast<std::ptrdiff_t>(c))->second,
                                                    begin, end, codec);
        },
        threads);
    return chunks;
}

// Chunks are encoded before their place in the file is known, so their page offsets count from the
// start of the chunk. The position taken just before each write turns them into file offsets: a
// data page at 30 in a chunk written at 1000 ends up at 1030. The metadata is moved out, so a
// chunk can be written only once.
detail::RowGroup write_row_group(OutputFile& out, std::vector<EncodedChunk>& chunks, std::int64_t rows) {
    detail::RowGroup group;
    group.num_rows = rows;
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

// Leaves out the optional flag on purpose of the comparison in fits(), where a difference in that
// flag is acceptable in one direction.
bool same_storage(const WriteColumn& a, const WriteColumn& b) {
    const auto& x = a.logical;
    const auto& y = b.logical;
    return a.name == b.name && a.physical == b.physical && a.converted == b.converted && x.kind == y.kind &&
           x.unit == y.unit && x.adjusted_to_utc == y.adjusted_to_utc && x.bit_width == y.bit_width &&
           x.is_signed == y.is_signed;
}

}  // namespace

struct ParquetTableWriter::State {
    detail::Codec codec;
    std::size_t row_group_rows;
    std::vector<WriteColumn> plan;
    detail::FileMetaData meta;
    OutputFile out;

    // The row group size is raised to at least 1, because encode() steps through the rows by it
    // and a step of 0 would never end.
    State(const std::filesystem::path& path, detail::Codec c, std::size_t rows)
        : codec(c), row_group_rows(std::max<std::size_t>(1, rows)), out(path) {}
};

ParquetTableWriter::ParquetTableWriter(const std::filesystem::path& path, const VectorMap& layout,
                                       const std::optional<std::string>& compression,
                                       const ParquetKeyValues& key_value_metadata, std::size_t row_group_rows,
                                       bool later_missing) {
    // Resolved before the output exists, so a failure here leaves no file behind.
    const detail::Codec codec = detail::codec_from_name(compression);
    std::vector<WriteColumn> plan;
    for (const auto& [name, values] : layout) {
        plan.push_back(detail::plan_write_column(name, values));
        // Only these element types can mark an entry missing; for the others an optional
        // column would take a sentinel value for a missing entry.
        if (later_missing && (values.dtype() == DType::DateTime || is_generic(values.dtype())))
            plan.back().optional = true;
    }
    // The plan is checked before the output is created: a column that cannot be stored leaves no file.
    state_ = std::make_unique<State>(path, codec, row_group_rows);
    state_->plan = std::move(plan);
    detail::FileMetaData& meta = state_->meta;
    meta.version = 2;
    meta.key_value_metadata = key_value_metadata;
    meta.created_by = "kaldex version 1.00";
    // The schema list is flat: the root with its child count comes first, then one element for
    // each column in plan order. The column chunks of every row group follow that same order.
    detail::SchemaElement root;
    root.name = "schema";
    root.num_children = static_cast<std::int32_t>(layout.size());
    meta.schema.push_back(root);
    for (const WriteColumn& column : state_->plan) meta.schema.push_back(detail::schema_element(column));
    // The format starts with the magic bytes, and writing them now means that every later chunk
    // offset already counts them.
    state_->out.write(MAGIC, 4);
}

// Defined here because State is complete only in this file, and destroying the pointer to it needs
// the full type.
ParquetTableWriter::~ParquetTableWriter() = default;

// Compares by position, so the same columns in another order do not fit. A block without missing
// entries may go into an optional column, but one that needs an optional column cannot go into a
// required one, which has no way to mark the gaps.
bool ParquetTableWriter::fits(const VectorMap& block) const {
    const auto& plan = state_->plan;
    if (block.size() != plan.size()) return false;
    std::size_t c = 0;
    for (const auto& [name, values] : block) {
        const WriteColumn wanted = detail::plan_write_column(name, values);
        if (!same_storage(wanted, plan[c]) || (wanted.optional && !plan[c].optional)) return false;
        ++c;
    }
    return true;
}

// Row groups encoded in memory, with offsets still relative to their chunks. Holding them apart
// from the file lets encoding happen before their position is settled.
struct ParquetTableWriter::Encoded {
    struct Group {
        std::vector<EncodedChunk> chunks;
        std::int64_t rows = 0;
    };
    std::vector<Group> groups;
};

// Returns null for a block that does not fit, while columns of unequal length raise an error. It
// only reads the writer's state and encodes with the table's plan, not the block's, so an optional
// column stays optional in blocks that have nothing missing.
std::shared_ptr<ParquetTableWriter::Encoded> ParquetTableWriter::encode(const VectorMap& block) const {
    if (!fits(block)) return nullptr;
    const State& s = *state_;
    const std::size_t rows = common_length(block);
    auto encoded = std::make_shared<Encoded>();
    // A table without rows still has one (empty) row group, so readers see its columns' chunks.
    if (rows == 0 && block.empty()) return encoded;
    // With 250 rows and groups of 100 this gives 0 to 100, 100 to 200 and 200 to 250. The test for
    // begin == 0 lets a block without rows through once, for its single empty group.
    for (std::size_t begin = 0; begin < rows || begin == 0; begin += s.row_group_rows) {
        const std::size_t end = std::min(rows, begin + s.row_group_rows);
        encoded->groups.push_back(
            {encode_row_group(s.plan, block, begin, end, s.codec), static_cast<std::int64_t>(end - begin)});
        if (rows == 0) break;
    }
    return encoded;
}

// The order of calls is the order of rows in the file, since each group is written at the current
// end of the output and recorded in the footer data at once.
void ParquetTableWriter::append(Encoded& rows) {
    State& s = *state_;
    for (Encoded::Group& group : rows.groups) {
        if (group.rows == 0 && !s.meta.row_groups.empty()) continue;  // one empty group is enough
        s.meta.row_groups.push_back(write_row_group(s.out, group.chunks, group.rows));
        s.meta.num_rows += group.rows;
    }
    // The chunks have given up their metadata by now; clearing them makes a second append of the
    // same object add nothing.
    rows.groups.clear();
}

void ParquetTableWriter::add(const VectorMap& block) {
    const std::shared_ptr<Encoded> rows = encode(block);
    if (!rows) fail(ErrorKind::InvalidValue, "Parquet row block does not have the columns of the table");
    append(*rows);
}

// The footer goes last because it holds the offsets of all chunks, so no rows may be added
// afterwards. Readers work backwards from the end: the closing magic, the four-byte length before
// it, then the metadata. The length covers the metadata alone, not itself or the magic.
void ParquetTableWriter::commit() {
    State& s = *state_;
    const auto footer = detail::serialize_file_metadata(s.meta);
    s.out.write(footer.data(), footer.size());
    const auto length = static_cast<std::uint32_t>(footer.size());
    s.out.write(&length, 4);
    s.out.write(MAGIC, 4);
    s.out.commit();
}

void write_parquet_table(const std::filesystem::path& path, const VectorMap& columns,
                         const std::optional<std::string>& compression, const ParquetKeyValues& key_value_metadata,
                         std::size_t row_group_rows) {
    common_length(columns);  // unequal columns fail before the output is created
    ParquetTableWriter writer(path, columns, compression, key_value_metadata, row_group_rows);
    // The layout came from these same columns, so the block fits, and add() splits it into row
    // groups.
    writer.add(columns);
    writer.commit();
}

}  // namespace kaldex
