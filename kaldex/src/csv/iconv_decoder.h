#pragma once
// Decoding text of any encoding that iconv knows into UTF-8.

#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kaldex::csv {

/// Owns one iconv conversion descriptor from an encoding to UTF-8.
class IconvDecoder {
  public:
    /// Fails with "Unknown encoding: '{name}'" when iconv has no conversion from it.
    IconvDecoder(const std::string& iconv_name, const std::string& shown_name);
    IconvDecoder(const IconvDecoder&) = delete;
    IconvDecoder& operator=(const IconvDecoder&) = delete;
    ~IconvDecoder();

    /// The text as UTF-8; an undecodable unit becomes U+FFFD and decoding goes on after it.
    /// unit_size is the width of one code unit (2 for UTF-16), the step taken past a bad unit.
    std::string decode(std::string_view bytes, std::size_t unit_size);

  private:
    iconv_t handle_;
};

}  // namespace kaldex::csv
