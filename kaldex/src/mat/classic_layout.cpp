/*
 * Checks a MAT file from header to header and reports the first thing that does not fit as a
 * Format error. check_classic_layout looks at the first 128 bytes: a level-5 header leads to
 * walk_level5, which records the name and place of each element, and anything else is tried as
 * level 4, whose walk only counts variables. FileBytes holds the byte order its number readers
 * apply, so that must be set before decoding: once per file for level 5, for each record for level
 * 4. Both walks compare declared sizes with the bytes remaining before they move on.
 */
#include "mat/classic_layout.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/input_file.h"
#include "kaldex/errors.h"
#include "kaldex/paths.h"
#include "mat/element_check.h"
#include "mat/element_source.h"
#include "mat/utf16.h"

namespace kaldex::mat {

namespace {

constexpr std::size_t LEVEL5_HEADER_BYTES = 128;
constexpr std::size_t DESCRIPTION_BYTES = 116;
constexpr std::size_t LEVEL4_HEADER_BYTES = 20;
constexpr std::uint32_t CLASS_DOUBLE = 6, CLASS_UINT64 = 15;  // the numeric classes lie between

/// Positioned reads of a whole file with the byte order of the file.
class FileBytes {
  public:
    explicit FileBytes(const std::filesystem::path& path) : path_(path), in_(detail::open_input_stream("MAT", path)) {
        in_.seekg(0, std::ios::end);
        size_ = static_cast<std::uint64_t>(in_.tellg());
    }

    std::uint64_t size() const noexcept { return size_; }
    std::ifstream& stream() noexcept { return in_; }
    bool swapped() const noexcept { return swapped_; }
    void set_swapped(bool swapped) noexcept { swapped_ = swapped; }

    /// Reads count bytes at offset; the caller has checked that they exist.
    void read(std::uint64_t offset, void* out, std::size_t count) {
        // Each read seeks for itself because the same stream is also lent to check_element between
        // reads.
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
        if (!in_) fail(ErrorKind::IO, "Cannot read MAT file " + path_text(path_));
    }

    std::uint32_t u32(const unsigned char* p) const noexcept {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return swapped_ ? __builtin_bswap32(v) : v;
    }
    std::uint16_t u16(const unsigned char* p) const noexcept {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return swapped_ ? __builtin_bswap16(v) : v;
    }

  private:
    // Held by reference for the error message, so the caller's path must outlive this object.
    const std::filesystem::path& path_;
    std::ifstream in_;
    std::uint64_t size_ = 0;
    bool swapped_ = false;
};

// Strips blanks and NULs at both ends and gives UTF-8; the byte 0xE9, for example, becomes 0xC3
// 0xA9. Input of blanks alone gives an empty string.
std::string latin1_trimmed(const unsigned char* bytes, std::size_t count) {
    auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\0'; };
    std::size_t begin = 0, end = count;
    while (begin < end && blank(bytes[begin])) ++begin;
    while (end > begin && blank(bytes[end - 1])) --end;
    std::string out;
    // Latin-1 maps every byte to the code point of the same value.
    for (std::size_t i = begin; i < end; ++i) append_utf8(out, bytes[i]);
    return out;
}

/// Level 5 when the header carries a version of 0x0100 (or 0x0200) and an endian indicator.
bool is_level5(const std::array<unsigned char, LEVEL5_HEADER_BYTES>& header, bool& swapped) {
    // The indicator is the 16-bit number MI in the writer's order, so a little-endian file has the
    // bytes I, M. Swapped is thus relative to a little-endian host.
    if (header[126] == 'I' && header[127] == 'M')
        swapped = false;
    else if (header[126] == 'M' && header[127] == 'I')
        swapped = true;
    else
        return false;
    std::uint16_t version;
    std::memcpy(&version, &header[124], 2);
    // A big-endian file stores version 0x0100 as the bytes 01 00, which load as 0x0001 until
    // swapped.
    if (swapped) version = __builtin_bswap16(version);
    return version == 0x0100 || version == 0x0200;
}

std::size_t walk_level5(FileBytes& file, const std::filesystem::path& path, ClassicLayout& layout) {
    std::size_t count = 0;
    std::uint64_t offset = LEVEL5_HEADER_BYTES;
    while (offset < file.size()) {
        const std::uint64_t remaining = file.size() - offset;
        const std::string where = "data element " + std::to_string(count + 1) + " at byte " + std::to_string(offset);
        // The subtractions of 8 from remaining further down rely on this test.
        if (remaining < 8) fail_damaged(path, "truncated tag of " + where);
        unsigned char tag[8];
        file.read(offset, tag, 8);
        const std::uint32_t type = file.u32(tag);
        const std::uint64_t nbytes = file.u32(tag + 4);
        if (type != MI_MATRIX && type != MI_COMPRESSED)
            fail_damaged(path, "unexpected type " + std::to_string(type) + " of " + where);
        if (nbytes > remaining - 8)
            fail_damaged(path, where + " declares " + std::to_string(nbytes) + " bytes, but only " +
                                   std::to_string(remaining - 8) + " remain");
        ElementCheck check = check_element(file.stream(), offset + 8, type, nbytes, file.swapped());
        if (!check.damage.empty()) fail_damaged(path, where + ": " + check.damage);
        layout.names.push_back(std::move(check.name));
        if (type == MI_COMPRESSED) ++layout.n_compressed;
        // These are the bounds of class_dtype in the direct reader, which refuses any other class.
        const bool plain_numeric = check.class_type >= CLASS_DOUBLE && check.class_type <= CLASS_UINT64;
        layout.places.push_back({offset + 8, nbytes, type == MI_COMPRESSED, plain_numeric});
        // The next tag follows directly, with no padding added: an element of 56 bytes at offset
        // 128 puts it at 192.
        offset += 8 + nbytes;
        ++count;
    }
    return count;
}

// The five header words in file order; walk_level4 fills them through a list of pointers in that
// same order.
struct Level4Record {
    std::int32_t mopt, mrows, ncols, imagf, namelen;
};

/// The element size of a level-4 precision digit, or 0 when the digit is not one.
std::uint64_t level4_element_size(int precision) {
    // Indexed by the digit itself: 0 means eight bytes per element, 5 means one.
    static constexpr std::uint64_t sizes[] = {8, 4, 4, 2, 2, 1};
    return precision >= 0 && precision < 6 ? sizes[precision] : 0;
}

/// Byte order of level-4 records: the type word reads as a small non-negative number only in the
/// file's own order (the thousands digit says which, 0 little-endian, 1 big-endian).
bool level4_swapped(const unsigned char* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    // A big-endian 1000 has the bytes 00 00 03 E8, which load as a negative number on a
    // little-endian host, so the record is swapped; a little-endian 50 loads as 50 and is not.
    return !(v >= 0 && v < 1000);
}

std::size_t walk_level4(FileBytes& file, const std::filesystem::path& path) {
    std::size_t count = 0;
    std::uint64_t offset = 0;
    while (offset < file.size()) {
        const std::uint64_t remaining = file.size() - offset;
        const std::string where = "variable " + std::to_string(count + 1) + " at byte " + std::to_string(offset);
        if (remaining < LEVEL4_HEADER_BYTES) fail_damaged(path, "truncated header of " + where);
        unsigned char raw[LEVEL4_HEADER_BYTES];
        file.read(offset, raw, LEVEL4_HEADER_BYTES);
        // Level 4 has no file header, so the order is found for each record, and before the fields
        // below are decoded with it.
        file.set_swapped(level4_swapped(raw));
        Level4Record r{};
        std::int32_t* fields[] = {&r.mopt, &r.mrows, &r.ncols, &r.imagf, &r.namelen};
        for (int i = 0; i < 5; ++i) *fields[i] = static_cast<std::int32_t>(file.u32(raw + 4 * i));
        // The type word is read digit by digit: 1051 gives precision 5, one byte per element, and
        // matrix type 1.
        const int precision = (r.mopt / 10) % 10;
        const int matrix_type = r.mopt % 10;
        const std::uint64_t element = level4_element_size(precision);
        // Negative sizes must be refused here, before the casts to unsigned below would turn them
        // into huge ones.
        if (r.mopt < 0 || r.mopt >= 2000 || (r.mopt / 100) % 10 != 0 || element == 0 || matrix_type > 2 ||
            r.mrows < 0 || r.ncols < 0 || r.namelen < 1 || (r.imagf != 0 && r.imagf != 1))
            fail_damaged(path, "not a level 4 or level 5 MAT file (bad header of " + where + ")");
        // A sparse matrix is stored as rows of (row, column, value[, imaginary]); matio sizes its
        // index buffers by the row count, so the column count must be one of those layouts.
        if (matrix_type == 2 && r.ncols != 3 && r.ncols != 4)
            fail_damaged(path, "sparse " + where + " has " + std::to_string(r.ncols) + " columns instead of 3 or 4");
        const std::uint64_t parts = r.imagf ? 2 : 1;
        const std::uint64_t data = static_cast<std::uint64_t>(r.mrows) * static_cast<std::uint64_t>(r.ncols) * element *
                                   parts;  // each factor < 2^31: no overflow in 64 bits
        // The name lies between the header and the data: a real 3 by 2 matrix of doubles with a
        // name length of 2 has a body of 2 + 48 = 50 bytes, and the next record starts 70 bytes
        // on.
        const std::uint64_t body = static_cast<std::uint64_t>(r.namelen) + data;
        if (body > remaining - LEVEL4_HEADER_BYTES)
            fail_damaged(path, where + " needs " + std::to_string(body) + " bytes, but only " +
                                   std::to_string(remaining - LEVEL4_HEADER_BYTES) + " remain");
        offset += LEVEL4_HEADER_BYTES + body;
        ++count;
    }
    return count;
}

}  // namespace

// Opens a stream of its own, so it shares no read position with the caller. The result is empty
// when the stream drains properly and otherwise says what went wrong.
std::string check_compressed_stream(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t nbytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open it again";
    InflatedElementSource source(in, offset, nbytes);
    if (source.drain()) return {};
    return source.error().empty() ? "compressed data end early" : "compressed data damaged (" + source.error() + ")";
}

// The checks in both walks rely on this not returning, as the code after them uses the values just
// tested.
void fail_damaged(const std::filesystem::path& path, const std::string& reason) {
    fail(ErrorKind::Format, "Cannot read MAT file " + path_text(path) + ": " + reason);
}

ClassicLayout check_classic_layout(const std::filesystem::path& path) {
    FileBytes file(path);
    ClassicLayout layout;
    layout.file_bytes = file.size();
    std::array<unsigned char, LEVEL5_HEADER_BYTES> header{};
    bool swapped = false;
    // A shorter file can still be level 4, whose record header takes only 20 bytes.
    if (file.size() >= LEVEL5_HEADER_BYTES) {
        file.read(0, header.data(), header.size());
        if (is_level5(header, swapped)) {
            // Has to come before the version is decoded and the elements are walked; version
            // 0x0100 then reads as 1.0.
            file.set_swapped(swapped);
            layout.swapped = swapped;
            const std::uint16_t version = file.u16(&header[124]);
            layout.header = Level5Header{latin1_trimmed(header.data(), DESCRIPTION_BYTES),
                                         std::to_string(version >> 8) + "." + std::to_string(version & 0xFF)};
            layout.n_variables = walk_level5(file, path, layout);
            return layout;
        }
    }
    // The level-4 walk would accept an empty file as one with no variables, so it is refused
    // first.
    if (file.size() == 0) fail_damaged(path, "the file is empty");
    layout.n_variables = walk_level4(file, path);
    return layout;
}

}  // namespace kaldex::mat
