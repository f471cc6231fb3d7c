#pragma once
// Registering a file that was read without touching the store (on a worker thread) once it is
// accepted, on the thread that owns the store.

#include "buffer/signal_file.h"

namespace tavrel {

/// Puts the vectors of a file read with register_vectors = false into the store under its store
/// key, exactly as the reader would have put them, replacing an entry already there.
void register_signal(const LoadedSignal& loaded);

}  // namespace tavrel
