#pragma once
// kaldex convert and merge with --to parquet.

#include <iosfwd>

#include "options.h"

namespace kaldex::cli {

/// Whether --to is "parquet".
bool parquet_target(const ParsedArgs& args);

/// convert --to parquet with the parsed arguments of run_convert; the exit status.
int convert_to_parquet(const ParsedArgs& args, std::ostream& out, std::ostream& err);
/// merge --to parquet with the parsed arguments of run_merge; the exit status.
int merge_to_parquet(const ParsedArgs& args, std::ostream& out, std::ostream& err);

}  // namespace kaldex::cli
