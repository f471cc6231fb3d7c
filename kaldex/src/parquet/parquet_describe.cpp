// The layout of a Parquet file from its footer alone, for listings.
#include <algorithm>

#include "kaldex/parquet.h"
#include "parquet/compression.h"
#include "parquet/footer.h"
#include "parquet/leaf_kind.h"

namespace kaldex {

namespace {

using detail::Encoding;

// The number comes from the file and may match no enumerator. Such a value leaves the switch and
// is shown by its number, so 42 reads as ENCODING_42 and the listing still succeeds.
std::string encoding_name(Encoding e) {
    switch (e) {
        case Encoding::Plain:
            return "PLAIN";
        case Encoding::PlainDictionary:
            return "PLAIN_DICTIONARY";
        case Encoding::Rle:
            return "RLE";
        case Encoding::BitPacked:
            return "BIT_PACKED";
        case Encoding::DeltaBinaryPacked:
            return "DELTA_BINARY_PACKED";
        case Encoding::DeltaLengthByteArray:
            return "DELTA_LENGTH_BYTE_ARRAY";
        case Encoding::DeltaByteArray:
            return "DELTA_BYTE_ARRAY";
        case Encoding::RleDictionary:
            return "RLE_DICTIONARY";
        case Encoding::ByteStreamSplit:
            return "BYTE_STREAM_SPLIT";
    }
    return "ENCODING_" + std::to_string(static_cast<int>(e));
}

std::string repetition_name(detail::Repetition r) {
    switch (r) {
        case detail::Repetition::Required:
            return "REQUIRED";
        case detail::Repetition::Optional:
            return "OPTIONAL";
        case detail::Repetition::Repeated:
            return "REPEATED";
    }
    return "";
}

// Keeps the order of first appearance, which a set would lose. The search is linear, which suits
// the handful of names collected for a column.
void add_once(std::vector<std::string>& list, std::string item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

/// Dotted leaf paths in column-chunk order.
void leaf_paths(const detail::SchemaNode& node, const std::string& prefix, std::vector<std::string>& out) {
    // Walks depth first, so a group a with leaves b and c gives "a.b" and then "a.c". The walk
    // starts at the children, which keeps the root's own name out of the paths. A leaf index of
    // zero or more marks a leaf; other nodes are descended into.
    for (const auto& child : node.children) {
        const std::string path = prefix.empty() ? child.element.name : prefix + "." + child.element.name;
        if (child.leaf_index >= 0)
            out.push_back(path);
        else
            leaf_paths(child, path, out);
    }
}

}  // namespace

ParquetFileInfo describe_parquet_file(const std::filesystem::path& path) {
    detail::check_parquet_path(path);
    detail::FileSource file(path);
    const detail::ParquetFooter footer = detail::read_footer(file);
    ParquetFileInfo info;
    info.rows = footer.meta.num_rows;
    info.row_groups = footer.meta.row_groups.size();
    info.created_by = footer.meta.created_by;
    info.key_value_metadata = footer.meta.key_value_metadata;
    std::vector<std::string> paths;
    leaf_paths(footer.schema.root, "", paths);
    // One index serves three lists: the schema's leaves, the paths collected above and the column
    // chunks of each row group. They must all stay in the same depth-first leaf order, or a column
    // would be shown with another one's path or codec.
    for (std::size_t i = 0; i < footer.schema.leaves.size(); ++i) {
        const detail::SchemaNode& leaf = *footer.schema.leaves[i];
        ParquetColumnInfo c;
        c.path = paths[i];
        // The type is dereferenced unchecked because only groups lack a physical type, and this
        // loop sees leaves only.
        c.physical_type = detail::physical_type_name(*leaf.element.type);
        c.logical_type = detail::logical_type_name(leaf.element);
        c.repetition = repetition_name(leaf.repetition);
        // Chunks of one column may differ between row groups, so codecs and encodings are gathered
        // over all of them: two groups with the same codec list it once, two with different codecs
        // list both. A file without row groups leaves both lists empty.
        for (const auto& group : footer.meta.row_groups) {
            const auto& meta = group.columns[i].meta;
            add_once(c.codecs, detail::codec_name(meta.codec));
            for (Encoding e : meta.encodings) add_once(c.encodings, encoding_name(e));
        }
        info.columns.push_back(std::move(c));
    }
    return info;
}

}  // namespace kaldex
