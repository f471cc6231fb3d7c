#pragma once
// A text column made of the text vectors its chunks built, joined without copying them.

#include <vector>

#include "kaldex/array.h"

namespace kaldex::csv {

/// One generic (object) vector of the pieces' entries in order: the piece itself when there is
/// only one, else a view over all of them.
Array join_text_pieces(std::vector<Array> pieces);

}  // namespace kaldex::csv
