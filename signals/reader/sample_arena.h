#pragma once
// The reader program's large allocations live in one memory file, the file its answer is sent
// in: samples that the readers decode into such an allocation reach the application without
// being copied. Small allocations stay on the ordinary heap.

#include "signals/isolated_read.h"

namespace tavrel::reader {

/// The process's arena, as the answer image it doubles as.
AnswerImage& sample_arena();

/// From now on the samples of large contiguous datasets read unconverted are not read here: the
/// answer names where they lie in the file, and the application reads them from there.
void leave_contiguous_samples_in_file();

}  // namespace tavrel::reader
