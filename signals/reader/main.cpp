// tavrel-reader FILE: reads one HDF5 or MAT file and answers on descriptor 3 (see
// signals/isolated_read.h). Started by the application and the kaldex tool, never by hand.

#include <unistd.h>

#include "sample_arena.h"
#include "signals/isolated_read.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    tavrel::reader::leave_contiguous_samples_in_file();
    // _exit: nothing of the libraries' own teardown runs over what a damaged file left behind.
    _exit(tavrel::serve_isolated_read(3, argv[1], &tavrel::reader::sample_arena()));
}
