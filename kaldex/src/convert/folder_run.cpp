/*
 * Runs one conversion per input on several threads while results, lines and errors come out as if
 * one thread had done the work. Inputs are grouped by planned output; one worker takes a group in
 * order, and groups run in parallel. The workers share a line buffer that restores the order, one
 * slot per input for its result or error, and the atomic index of the earliest failure. Once they
 * have finished, the error with the lowest index is rethrown or the outputs are gathered.
 * run_folder_with_lines puts the header and the summary around this.
 */
#include "convert/folder_run.h"

#include <atomic>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>

#include "common/parallel_for.h"
#include "kaldex/errors.h"
#include "kaldex/paths.h"

namespace kaldex::convert {

namespace {

namespace fs = std::filesystem;

/// Input indices grouped by planned output, each group in input order, groups by first index.
std::vector<std::vector<std::size_t>> output_groups(const std::vector<fs::path>& planned) {
    std::map<fs::path, std::size_t> group_of;
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        // Keys are compared as paths without looking at the disk, so planned outputs for one file
        // have to be spelled alike. The paths a.mat, b.mat, a.mat give the groups {0, 2} and {1}.
        auto [it, fresh] = group_of.try_emplace(planned[i], groups.size());
        if (fresh) groups.emplace_back();
        groups[it->second].push_back(i);
    }
    return groups;
}

/// Progress lines that arrive in any order and leave in input order.
class OrderedLines {
  public:
    OrderedLines(std::size_t count, std::ostream* out) : lines_(count), out_(out) {}
    void put(std::size_t index, std::string line) {
        // Guards the stream as well as the buffer, so lines from different workers can't mix.
        const std::lock_guard lock(mutex_);
        lines_[index] = std::move(line);
        while (next_ < lines_.size() && lines_[next_]) {
            if (out_) *out_ << *lines_[next_] << '\n' << std::flush;
            ++next_;
        }
    }

  private:
    std::vector<std::optional<std::string>> lines_;
    std::ostream* out_;
    std::size_t next_ = 0;
    std::mutex mutex_;
};

std::string counter(std::size_t i, std::size_t n) {
    return "  [" + std::to_string(i + 1) + "/" + std::to_string(n) + "] ";
}

}  // namespace

FolderOutcome run_folder_conversion(const std::vector<fs::path>& inputs, const std::vector<fs::path>& planned_outputs,
                                    const std::function<Converted(const fs::path&)>& convert, const FolderRun& run,
                                    const std::function<std::string(const fs::path&)>& input_name) {
    const auto name_of = [&](const fs::path& input) {
        return input_name ? input_name(input) : input.filename().string();
    };
    const std::size_t n = inputs.size();
    // Each worker writes only the slots of its own inputs, so written and errors need no lock. If
    // no error is rethrown, an empty slot here means a skipped input.
    std::vector<std::optional<fs::path>> written(n);
    OrderedLines lines(n, run.verbose ? run.out : nullptr);
    std::vector<std::exception_ptr> errors(n);
    // The largest value stands for no failure yet, as no index exceeds it.
    std::atomic<std::size_t> first_failure{std::numeric_limits<std::size_t>::max()};
    // Converts input i; false when it failed without skip_invalid or a failure before it stopped the run.
    const auto one = [&](std::size_t i) {
        // Only inputs after the failure are dropped. An earlier one still runs, because it could
        // fail as well and its error would then be the one to report.
        if (i > first_failure.load()) return false;  // a run on one thread would have stopped before it
        try {
            Converted done = convert(inputs[i]);
            const std::string output = done.output_name.empty() ? done.output.filename().string() : done.output_name;
            lines.put(i, counter(i, n) + name_of(inputs[i]) + " -> " + output + " (" + done.detail + ")");
            written[i] = std::move(done.output);
        } catch (const std::exception& e) {
            if (!run.skip_invalid) {
                errors[i] = std::current_exception();
                std::size_t seen = first_failure.load();
                // Lowers first_failure to i unless a smaller index is already there; a failed
                // exchange reloads seen and the test runs again. With 7 stored, a failure at 3
                // replaces it and one at 9 does not.
                while (i < seen && !first_failure.compare_exchange_weak(seen, i)) {}
                return false;
            }
            const auto* error = dynamic_cast<const Error*>(&e);
            lines.put(i, counter(i, n) + "SKIP " + name_of(inputs[i]) + " (" +
                             std::string(error ? error->kind_name() : "Error") + ": " + e.what() + ")");
        }
        return true;
    };
    const std::vector<std::vector<std::size_t>> groups = output_groups(planned_outputs);
    detail::parallel_for(
        groups.size(),
        [&](std::size_t g) {
            // Indices in a group ascend, so once one fails or is refused, the rest lie after the
            // failure too and are left out.
            for (std::size_t i : groups[g])
                if (!one(i)) return;
        },
        run.jobs);
    // Goes through the slots in input order, so the caller gets the error of the earliest input
    // and not of the thread that failed first.
    for (const auto& error : errors)
        if (error) std::rethrow_exception(error);
    FolderOutcome outcome;
    // Inputs that wrote to the same path each keep their entry, so a path can occur more than
    // once.
    for (auto& path : written) {
        if (path)
            outcome.outputs.push_back(std::move(*path));
        else
            ++outcome.skipped;
    }
    if (run.skipped) *run.skipped = outcome.skipped;
    return outcome;
}

std::vector<fs::path> run_folder_with_lines(const std::vector<fs::path>& inputs,
                                            const std::vector<fs::path>& planned_outputs,
                                            const std::function<Converted(const fs::path&)>& convert,
                                            const FolderRun& run, const fs::path& destination, const FolderLines& lines,
                                            const std::function<std::string(const fs::path&)>& input_name) {
    // run.out has to be set even for a quiet run, because it is dereferenced before verbose is
    // tested.
    std::ostream& out = *run.out;
    if (run.verbose) out << lines.header;
    // A rethrown failure leaves from here, so the closing lines appear only after a run that went
    // through.
    FolderOutcome outcome = run_folder_conversion(inputs, planned_outputs, convert, run, input_name);
    if (run.verbose) {
        out << "Done. Wrote " << outcome.outputs.size() << ' ' << lines.written << " file(s) to "
            << path_text(destination) << '\n';
        if (outcome.skipped > 0) out << "Skipped " << outcome.skipped << " invalid " << lines.skipped << " file(s).\n";
    }
    return std::move(outcome.outputs);
}

}  // namespace kaldex::convert
