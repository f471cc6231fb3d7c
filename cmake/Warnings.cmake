# One INTERFACE target carries the project's warning flags; every target of ours links it.
add_library(tavrel_warnings INTERFACE)
target_compile_options(tavrel_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough
    # g++ 12 reports false -Wrestrict overlaps inside std::string concatenation (and its
    # -Wnull-dereference flags inlined Qt code, so that one stays off).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>>)
