/*
 * Declares the HDF5 side of the convert and merge verbs: one entry point for each, the help text
 * that goes with it, and the name of the extra option. Both entry points expect arguments that are
 * already parsed, write progress to out and failures to err, and return the exit status. Wrong
 * usage is thrown as UsageError instead of being returned.
 */
#pragma once
// kaldex convert --to h5 and kaldex merge --to h5.

#include <iosfwd>

#include "options.h"

namespace kaldex::cli {

/// The value option that only HDF5 targets take.
inline constexpr const char* HDF5_LEVEL_OPTION = "compression-level";

inline constexpr const char* HDF5_CONVERT_HELP =
    "\n--to h5 writes each file in the HDF5 table layout: .csv, .sig (with --fs), .mat and .parquet\n"
    "files; a folder converts its CSV files, its raw signals with --fs, or its Parquet files when\n"
    "--pattern ends in .parquet, each to {stem}.h5 directly in DEST. DEST is a .h5/.hdf5 file (one\n"
    "SOURCE only) or a folder (a .parquet SOURCE always takes a folder).\n"
    "  --compression gzip|szip|none   the filter of the variables (default gzip)\n"
    "  --compression-level N          gzip level 0-9 (default 4) or szip pixels per block\n";

inline constexpr const char* HDF5_MERGE_HELP =
    "\n--to h5 merges the folder's HDF5 files (--pattern, default *.h5 and *.hdf5), or its MAT files\n"
    "when --pattern ends in .mat, into one stacked table (--layout table, with source_name and\n"
    "source_path columns unless --no-source-columns) or one group per file under files (--layout\n"
    "nested). DEST is a .h5/.hdf5 file or a folder, which then gets all_files_{folder}_hdf5.h5 or\n"
    "all_files_{folder}_mat.h5; an output inside FOLDER is never taken for a source.\n"
    "  --compression gzip|szip|none   the filter of the variables (default gzip)\n"
    "  --compression-level N          gzip level 0-9 (default 4) or szip pixels per block\n";

// Returns 0, or 1 when a source failed or a folder run skipped files; a failed source doesn't stop
// the ones after it.
int run_convert_hdf5(const ParsedArgs& parsed, std::ostream& out, std::ostream& err);
// Takes exactly one folder and returns 1 when merging it throws.
int run_merge_hdf5(const ParsedArgs& parsed, std::ostream& out, std::ostream& err);

}  // namespace kaldex::cli
