/*
 * Redirects a file-writing verb to standard output: destination_index finds the "-", run_to_stdout
 * swaps it for a scratch folder and runs the verb, and copy_to_stdout sends the resulting file on.
 * writes_to_stdout must have returned true for the same arguments first, because run_to_stdout
 * indexes them with the position found. The scratch folder lives as long as that call and is
 * removed on every return or exception.
 */
#include "stdout_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "options.h"

namespace kaldex::cli {

namespace {

namespace fs = std::filesystem;

/// A folder of our own under the temporary folder, removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        // An unset or empty TMPDIR means /tmp. mkdtemp overwrites the X characters in place, so
        // the string must be writable and is stored in path_ only afterwards.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kaldex-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("Cannot make a temporary folder for standard output: " +
                                     std::string(std::strerror(errno)));
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        // The error code form keeps a failed removal from throwing out of the destructor.
        fs::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

/// The index of the destination's value in args ("-" itself, or "--output=-").
std::size_t destination_index(const std::vector<std::string>& args) {
    // Returns the position of the argument to replace, or args.size() when there is none, which is
    // what writes_to_stdout tests. The search ends at a bare "--", since what follows is
    // positional.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") break;
        if ((args[i] == "-o" || args[i] == "--output") && i + 1 < args.size() && args[i + 1] == "-") return i + 1;
        if (args[i] == "--output=-") return i;
    }
    return args.size();
}

/// Copies a file to standard output; false with a message when standard output refuses it.
bool copy_to_stdout(const fs::path& file, std::ostream& err) {
    std::ifstream in(file, std::ios::binary);
    // The writes below go straight to the descriptor, so text still held by std::cout has to leave
    // first to keep its place.
    std::cout.flush();
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read usually comes up short and ends the loop, but gcount still tells how many
        // bytes it delivered, and they are written first.
        const std::streamsize n = in.gcount();
        // write may accept less than asked: if 4096 of 65536 bytes go through, the next round
        // starts at 4096 and asks for 61440.
        for (std::streamsize done = 0; done < n;) {
            const ssize_t w = ::write(STDOUT_FILENO, buffer + done, static_cast<std::size_t>(n - done));
            // An interruption by a signal before any byte was written is no failure, so the same
            // piece is tried again.
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                err << "kaldex: cannot write to standard output: " << std::strerror(errno) << '\n';
                return false;
            }
            done += w;
        }
    }
    if (in.bad()) {
        err << "kaldex: cannot read back the output: " << file.string() << '\n';
        return false;
    }
    return true;
}

}  // namespace

bool writes_to_stdout(const std::vector<std::string>& args) {
    return destination_index(args) < args.size();
}

int run_to_stdout(const std::string& verb, VerbRun run, std::vector<std::string> args, std::ostream& err) {
    // Checked before the verb runs, so no conversion is done in vain.
    if (isatty(STDOUT_FILENO))
        throw UsageError("-o - writes binary data: redirect standard output to a file or a pipe");
    const std::size_t destination = destination_index(args);
    const ScratchFolder scratch;
    // In the "--output=-" form option and value share one argument, so the prefix has to be put
    // back.
    args[destination] =
        args[destination] == "-" ? scratch.path().string() + "/" : "--output=" + scratch.path().string() + "/";
    // The verb's result stream is err too; its progress lines would otherwise end up among the
    // file's bytes.
    const int status = run(args, err, err);
    if (status != 0) return status;
    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(scratch.path()))
        if (entry.is_regular_file()) written.push_back(entry.path());
    if (written.size() != 1) {
        err << "kaldex " << verb << ": -o - takes a run with one output, this one has " << written.size()
            << " (give one SOURCE file)\n";
        return 2;
    }
    return copy_to_stdout(written.front(), err) ? 0 : 1;
}

}  // namespace kaldex::cli
