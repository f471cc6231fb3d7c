#include "common/whole_inflate.h"

#include <libdeflate.h>

namespace kaldex::detail {

// A decompressor that could not be allocated makes every call fail, so callers fall back.
WholeInflater::WholeInflater() : decompressor_(libdeflate_alloc_decompressor()) {}

WholeInflater::~WholeInflater() {
    if (decompressor_) libdeflate_free_decompressor(decompressor_);
}

bool WholeInflater::zlib_exactly(std::span<const unsigned char> in, unsigned char* out, std::size_t out_bytes) {
    std::size_t consumed = 0;
    return zlib_prefix(in, out, out_bytes, consumed) && consumed == in.size();
}

bool WholeInflater::zlib_prefix(std::span<const unsigned char> in, unsigned char* out, std::size_t out_bytes,
                                std::size_t& consumed) {
    // Without an actual-size argument libdeflate requires the output to be filled exactly.
    return decompressor_ && libdeflate_zlib_decompress_ex(decompressor_, in.data(), in.size(), out, out_bytes,
                                                          &consumed, nullptr) == LIBDEFLATE_SUCCESS;
}

bool WholeInflater::gzip_exactly(std::span<const unsigned char> in, unsigned char* out, std::size_t out_bytes) {
    if (!decompressor_ || in.empty()) return false;
    // Each member goes into the room the ones before it left; a member consumes its header at least.
    std::size_t consumed = 0, produced = 0;
    while (consumed < in.size()) {
        std::size_t member_in = 0, member_out = 0;
        if (libdeflate_gzip_decompress_ex(decompressor_, in.data() + consumed, in.size() - consumed, out + produced,
                                          out_bytes - produced, &member_in, &member_out) != LIBDEFLATE_SUCCESS)
            return false;
        consumed += member_in;
        produced += member_out;
    }
    return produced == out_bytes;
}

}  // namespace kaldex::detail
