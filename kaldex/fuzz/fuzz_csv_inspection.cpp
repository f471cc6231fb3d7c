// Fuzzes decoding and inspection: any bytes, in any of a few encodings, with any delimiter
// option, must give an Inspection or a kaldex::Error, nothing else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "csv/file_text.h"
#include "csv/inspection.h"
#include "kaldex/errors.h"

namespace {

constexpr const char* ENCODINGS[] = {"utf-8", "latin-1", "utf-16", "cp1252"};
constexpr const char* DELIMITERS[] = {"auto", ",", ";", "\t", "|", "\\s+", "::"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t choice = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* encoding = ENCODINGS[choice & 3];
    const char* delimiter = DELIMITERS[(choice >> 2) % 7];
    const kaldex::HeaderOption header = (choice & 0x80) ? kaldex::HeaderOption(true) : std::nullopt;
    try {
        std::string owned;
        const std::string_view text = kaldex::csv::decode_text(bytes, encoding, owned);
        const auto inspection = kaldex::csv::inspect_text(text, delimiter, header, "fuzz.csv");
        if (inspection.has_header && !inspection.header) __builtin_trap();
    } catch (const kaldex::Error&) {}
    return 0;
}
