// Stands in for an HDF5 filter plugin. Being loaded at all leaves an empty marker file (named by
// KALDEX_TEST_PLUGIN_MARKER), so a test can tell whether libhdf5 searched its plugin folder.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void leave_marker() {
    if (const char* marker = std::getenv("KALDEX_TEST_PLUGIN_MARKER")) {
        if (std::FILE* file = std::fopen(marker, "w")) std::fclose(file);
    }
}

}  // namespace
