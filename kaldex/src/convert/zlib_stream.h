#pragma once
// One zlib stream deflated on every core: the input is cut into pieces that are deflated
// independently and joined (each piece but the last ends on a byte boundary with an empty stored
// block), so the result is an ordinary zlib stream that any inflater reads in one go.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kaldex::convert {

using ByteSpans = std::vector<std::span<const std::byte>>;

/// Deflates the concatenation of input and hands the stream to sink in order, a window of
/// pieces at a time, so that memory holds a few pieces per core rather than the whole stream.
/// Returns the stream's length in bytes.
std::uint64_t deflate_in_parallel(const ByteSpans& input, int level,
                                  const std::function<void(std::span<const std::byte>)>& sink);

}  // namespace kaldex::convert
