#pragma once
// Plain-text summaries of records, written line by line to a stream.

#include <cstddef>
#include <iosfwd>
#include <optional>

#include "kaldex/records.h"

namespace kaldex {

void print_file_summary(const ParquetDataFile& record, std::ostream& out, bool include_stats = true,
                        std::optional<std::size_t> max_names = std::nullopt);

void print_csv_summary(const CsvDataFile& record, std::ostream& out, bool include_stats = true,
                       std::optional<std::size_t> max_names = std::nullopt, std::size_t max_comment_chars = 160);

void print_hdf5_quantities(const Hdf5Contents& record, std::ostream& out,
                           std::optional<std::size_t> max_items = std::nullopt, bool show_attrs = false);
/// The same for a file, read as a tree without registering.
void print_hdf5_quantities(const std::filesystem::path& path, std::ostream& out,
                           std::optional<std::size_t> max_items = std::nullopt, bool show_attrs = false);

void print_mat_summary(const MatFile& record, std::ostream& out, bool include_header = true,
                       std::size_t max_array_preview = 8);
/// The same for the file at path, read without registering.
void print_mat_summary(const std::filesystem::path& path, std::ostream& out, bool include_header = true,
                       std::size_t max_array_preview = 8);

void print_raw_signal_summary(const RawSignalFile& record, std::ostream& out);

}  // namespace kaldex
