#pragma once
// The value encodings of data and dictionary pages: PLAIN, the dictionary indices,
// DELTA_BINARY_PACKED, DELTA_LENGTH_BYTE_ARRAY, DELTA_BYTE_ARRAY, BYTE_STREAM_SPLIT and RLE
// booleans. Each appends count decoded values to out.

#include "parquet/byte_cursor.h"
#include "parquet/physical_values.h"

namespace kaldex::detail {

struct LeafType {
    PhysicalType type = PhysicalType::Boolean;
    std::int32_t type_length = 0;  // FIXED_LEN_BYTE_ARRAY only
};

void decode_plain(ByteCursor& in, const LeafType& leaf, std::size_t count, PhysicalValues& out);
void decode_dictionary_indices(ByteCursor& in, const PhysicalValues& dictionary, std::size_t count,
                               PhysicalValues& out);
void decode_delta_binary_packed(ByteCursor& in, const LeafType& leaf, std::size_t count, PhysicalValues& out);
void decode_delta_length_byte_array(ByteCursor& in, std::size_t count, PhysicalValues& out);
void decode_delta_byte_array(ByteCursor& in, const LeafType& leaf, std::size_t count, PhysicalValues& out);
void decode_byte_stream_split(ByteCursor& in, const LeafType& leaf, std::size_t count, PhysicalValues& out);
void decode_rle_booleans(ByteCursor& in, std::size_t count, PhysicalValues& out);

/// Dispatches on the page's value encoding.
void decode_values(Encoding encoding, ByteCursor& in, const LeafType& leaf, const PhysicalValues* dictionary,
                   std::size_t count, PhysicalValues& out);

}  // namespace kaldex::detail
