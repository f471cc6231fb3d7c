/*
 * Converts bytes to UTF-8 through one iconv descriptor, opened by the constructor and closed by
 * the destructor. decode calls iconv until the input is used up, enlarging the output when it is
 * full and writing a replacement character where the input cannot be converted.
 */
#include "csv/iconv_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "common/utf8.h"
#include "kaldex/errors.h"

namespace kaldex::csv {

using detail::REPLACEMENT_CHARACTER;

namespace {
// iconv_open reports failure as -1 cast to the handle type, not as null.
const iconv_t INVALID_HANDLE = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
}

IconvDecoder::IconvDecoder(const std::string& iconv_name, const std::string& shown_name)
    : handle_(::iconv_open("UTF-8", iconv_name.c_str())) {
    if (handle_ == INVALID_HANDLE) fail(ErrorKind::InvalidValue, "Unknown encoding: '" + shown_name + "'");
}

IconvDecoder::~IconvDecoder() {
    ::iconv_close(handle_);
}

std::string IconvDecoder::decode(std::string_view bytes, std::size_t unit_size) {
    // A first guess with room for growth: 100 input bytes get 166 bytes of output.
    std::string out(bytes.size() + bytes.size() / 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());  // iconv's signature; the input is not written
    std::size_t in_left = bytes.size();
    std::size_t used = 0;
    while (in_left > 0) {
        char* dst = out.data() + used;
        std::size_t dst_left = out.size() - used;
        const std::size_t rc = ::iconv(handle_, &in, &in_left, &dst, &dst_left);
        used = out.size() - dst_left;
        if (rc != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            // iconv has already moved in and in_left past what it converted, so the next round
            // resumes there; dst is recomputed from used because resizing may move the buffer.
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ (an invalid unit) or EINVAL (a unit cut off at the end): replace and go on.
        if (out.size() - used < REPLACEMENT_CHARACTER.size()) out.resize(out.size() * 2);
        std::memcpy(out.data() + used, REPLACEMENT_CHARACTER.data(), REPLACEMENT_CHARACTER.size());
        used += REPLACEMENT_CHARACTER.size();
        const std::size_t skip = errno == EINVAL ? in_left : std::min(unit_size, in_left);
        in += skip;
        in_left -= skip;
    }
    out.resize(used);
    return out;
}

}  // namespace kaldex::csv
