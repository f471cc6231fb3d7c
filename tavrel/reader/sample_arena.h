#pragma once
// The reader program's large allocations live in one memory file, the file its answer is sent
// in: samples that the readers decode into such an allocation reach the application without
// being copied. Small allocations stay on the ordinary heap.

#include "buffer/isolated_read.h"

namespace tavrel::reader {

/// The process's arena, as the answer image it doubles as.
AnswerImage& sample_arena();

}  // namespace tavrel::reader
