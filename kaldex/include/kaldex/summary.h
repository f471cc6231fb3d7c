#pragma once
// Plain-text summaries of records, written line by line to a stream.

#include <iosfwd>

#include "kaldex/records.h"

namespace kaldex {

void print_raw_signal_summary(const RawSignalFile& record, std::ostream& out);

}  // namespace kaldex
