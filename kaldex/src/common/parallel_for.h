#pragma once
// The task runner under the names the library's readers and writers use.

#include "kaldex/task_runner.h"

namespace kaldex::detail {

using kaldex::ALL_CORES;
using kaldex::parallel_for;
using kaldex::ThreadCountProbe;
using kaldex::worker_count;

}  // namespace kaldex::detail
