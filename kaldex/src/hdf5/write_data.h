#pragma once
// Writing attributes and datasets: the building blocks of every HDF5 writer.

#include <hdf5.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hdf5/handles.h"
#include "kaldex/array.h"
#include "kaldex/convert.h"
#include "kaldex/output_file.h"

namespace kaldex::h5 {

/// Fails with the message of the first bad setting (unknown filter, gzip level outside 0-9,
/// szip pixels per block not even in 2-32). Writers call it before they touch the disk.
void check_compression(const Hdf5Compression& compression);

/// Opens the output helper's temporary file as a new HDF5 file; messages name the target.
File create_file(const OutputFile& output);

/// Closes the file, reporting a failure to write what HDF5 still held: call before commit().
void close_file(File file, const OutputFile& output);

/// Creates a group whose members are listed in creation order when read.
Group create_ordered_group(hid_t location, const std::string& name);

/// Scalar attributes: variable-length UTF-8 text, 64-bit signed integer, 64-bit real, boolean
/// (the enum of FALSE and TRUE that HDF5 tools read as a boolean).
void write_attribute(hid_t object, const std::string& name, const std::string& text);
void write_attribute(hid_t object, const std::string& name, const char* text);
void write_attribute(hid_t object, const std::string& name, std::int64_t number);
void write_attribute(hid_t object, const std::string& name, double number);
void write_attribute(hid_t object, const std::string& name, bool flag);
/// A one-dimensional 64-bit integer array attribute (empty allowed).
void write_attribute(hid_t object, const std::string& name, const std::vector<std::int64_t>& numbers);

/// The file type a dataset of dtype is stored with (little-endian; booleans as the FALSE/TRUE
/// enum, complex numbers as compounds of r and i, texts as variable-length UTF-8 strings).
Datatype file_type(DType dtype);

/// The dataset creation properties for data of this shape: chunked and filtered as asked when
/// the data are not empty and not zero-dimensional, contiguous otherwise.
PropertyList creation_properties(const Shape& shape, std::size_t element_size, hid_t file_type,
                                 const Hdf5Compression& compression);

/// Rows of a dataset (along its first axis) given on request: fill(first, count, out) puts rows
/// [first, first + count) in stored byte order at out. contiguous, when set, holds them all.
struct RowSource {
    std::size_t rank = 1;
    std::size_t rows = 0;
    std::size_t row_bytes = 0;
    std::function<void(std::size_t first, std::size_t count, char* out)> fill;
    const void* contiguous = nullptr;
};

/// Writes a new dataset of dtype and shape from source. gzip chunks are deflated on every core
/// and written directly; other filters go through HDF5 a chunk of rows at a time.
void write_rows(hid_t location, const std::string& name, DType dtype, const Shape& shape, const RowSource& source,
                const Hdf5Compression& compression);

/// Writes a fixed-width array (not generic) as a new dataset with its own element type.
void write_array(hid_t location, const std::string& name, const Array& array, const Hdf5Compression& compression);

/// Writes texts as a new one-dimensional dataset of variable-length UTF-8 strings (a scalar
/// one when scalar is set and there is one text).
void write_texts(hid_t location, const std::string& name, const std::vector<std::string>& texts,
                 const Hdf5Compression& compression, bool scalar = false);

}  // namespace kaldex::h5
