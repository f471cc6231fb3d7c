// kaldex: the data-file library's operations for scripts and batch jobs.

#include <malloc.h>

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "stdout_output.h"
#include "verb_ls.h"
#include "verbs.h"

namespace {

using VerbFunction = int (*)(const std::vector<std::string>&, std::ostream&, std::ostream&);

// One row of the dispatch table. run receives the arguments after the verb's name, a stream for
// results and one for messages, and returns the exit status that main hands back.
struct Verb {
    std::string_view name;
    VerbFunction run;
    std::string_view help;
    bool writes_files = false;  // takes -o - for standard output
};

// main takes the first row whose name equals args[0], and print_usage lists the rows in this
// order, so a verb added here is both runnable and documented.
constexpr Verb VERBS[] = {
    {"summary", kaldex::cli::run_summary, "print the header summary of each file"},
    {"channels", kaldex::cli::run_channels, "list the plot channels of each file, one tab-separated line each"},
    {"ls", kaldex::cli::run_ls, "list the datasets of an HDF5 file with shape, element type and attributes"},
    {"convert", kaldex::cli::run_convert, "convert files or folders to another format (--to mat|parquet|h5)", true},
    {"merge", kaldex::cli::run_merge, "merge the files of a folder into one file (--to mat|parquet|h5)", true},
};

void print_usage(std::ostream& out) {
    out << "usage: kaldex VERB [options] ARGS...\n\nverbs:\n";
    // Pads the name column to 10 characters: "ls" gets 8 spaces, "channels" 2. The subtraction is
    // unsigned, so a name longer than 10 would wrap to a huge count and the string constructor
    // would throw.
    for (const Verb& v : VERBS) out << "  " << v.name << std::string(10 - v.name.size(), ' ') << v.help << '\n';
    out << "\noptions:\n  --help     show this text\n  --version  print the version\n"
           "\nRun 'kaldex VERB --help' for the options of a verb.\n"
           "Exit status: 0 done, 1 a file could not be read or written, 2 a usage mistake.\n";
}

/// The verbs go through one table after another, each of tens of megabytes: freed blocks stay for
/// the next one instead of going back to the kernel, whose fresh pages would each fault in again.
void keep_freed_memory() {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    // 1 << 30 is 1 GiB, which still fits the int that mallopt takes.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the verbs allocate their tables, since the thresholds only steer later
    // requests.
    keep_freed_memory();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        print_usage(std::cerr);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        print_usage(std::cout);
        return 0;
    }
    if (args[0] == "--version") {
        std::cout << "kaldex " << KALDEX_VERSION << '\n';
        return 0;
    }
    for (const Verb& v : VERBS) {
        if (args[0] != v.name) continue;
        try {
            const std::vector<std::string> verb_args(args.begin() + 1, args.end());
            // Only rows marked writes_files are diverted; for the others "-o -" is left to their
            // own parser.
            if (v.writes_files && kaldex::cli::writes_to_stdout(verb_args))
                return kaldex::cli::run_to_stdout(std::string(v.name), v.run, verb_args, std::cerr);
            return v.run(verb_args, std::cout, std::cerr);
        } catch (const kaldex::cli::UsageError& e) {
            // UsageError is itself a std::exception, so this handler must stay ahead of the
            // general one, or usage mistakes would end with status 1.
            std::cerr << "kaldex " << v.name << ": " << e.what() << "\n(see kaldex " << v.name << " --help)\n";
            return 2;
        } catch (const std::exception& e) {
            std::cerr << "kaldex: " << e.what() << '\n';
            return 1;
        }
    }
    // Reached only when no row matched, because a matching row returns from inside the loop.
    std::cerr << "kaldex: unknown verb '" << args[0] << "'\n";
    print_usage(std::cerr);
    return 2;
}
