// kaldex channels: one tab-separated line per plot channel of each file.

#include <exception>
#include <ostream>
#include <vector>

#include "json_output.h"
#include "kaldex/format.h"
#include "kaldex/sample_stats.h"
#include "kaldex/task_runner.h"
#include "progress.h"
#include "signal_options.h"
#include "signals/plot_channels.h"
#include "verbs.h"

namespace kaldex::cli {

namespace {

// Every channel's figures in one run: a file of many short channels has too few blocks in each
// for one channel at a time to keep the cores busy.
std::vector<SampleStats> channel_stats(const std::vector<tavrel::PlotChannel>& channels) {
    // Sized in advance so that each task writes only its own element: no lock is needed, and the
    // results keep the order of the channels however the tasks finish.
    std::vector<SampleStats> stats(channels.size());
    parallel_for(channels.size(), [&](std::size_t i) { stats[i] = sample_stats(channels[i].array); });
    return stats;
}

void print_channel(const tavrel::PlotChannel& ch, const SampleStats& s, std::ostream& out) {
    // A channel without a sampling rate prints "-", so a line has the same eight columns either
    // way and scripts can split it by position.
    out << ch.file_name << '\t' << ch.name << '\t' << ch.n_samples << '\t' << ch.dtype << '\t'
        << (ch.fs ? plain(*ch.fs) : "-") << '\t' << plain(s.min) << '\t' << plain(s.max) << '\t' << plain(s.mean)
        << '\n';
}

}  // namespace

// Handles the files one after another: each is opened, its channels listed and measured, and its
// lines printed before the next is opened. A file that fails is reported and sets the status to 1,
// but the loop goes on to the remaining ones.
int run_channels(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ParsedArgs parsed = parse_args(args, reading_options(), {"help", "json"});
    if (parsed.flag("help")) {
        out << "usage: kaldex channels [options] FILE...\n\n"
               "Prints one tab-separated line per plot channel: file name, channel name, samples,\n"
               "element type, sampling rate in Hz (or -), then min, max and mean of the samples.\n\n"
               "options:\n"
            << reading_options_help() << JSON_HELP;
        return 0;
    }
    if (parsed.positional.empty()) throw UsageError("channels needs at least one FILE");
    // Read outside the loop's try block, so a malformed option ends the whole run as a usage
    // mistake instead of being reported once per file.
    const ReadingChoices choices = reading_choices(parsed);
    int status = 0;
    ProgressLine progress(parsed.positional.size(), err);
    for (std::size_t i = 0; i < parsed.positional.size(); ++i) {
        const std::string& path = parsed.positional[i];
        progress.show(i, path);
        try {
            const tavrel::LoadedSignal loaded = open_signal(path, choices);
            // Results may go to the same terminal as the progress line, so the line is erased
            // before anything is printed.
            progress.clear();
            const std::vector<tavrel::PlotChannel> channels = tavrel::list_plot_channels(loaded);
            const std::vector<SampleStats> stats = channel_stats(channels);
            if (parsed.flag("json")) {
                // Each entry points into channels rather than copying it, so channels must stay
                // alive and unchanged until the object has been written.
                std::vector<json::ChannelFigures> figures;
                for (std::size_t c = 0; c < channels.size(); ++c)
                    figures.push_back({&channels[c], stats[c].min, stats[c].max, stats[c].mean});
                // Written even when the file has no channels, where the text form prints nothing.
                out << json::channels_object(path, loaded.format, figures) << '\n';
                continue;
            }
            for (std::size_t c = 0; c < channels.size(); ++c) print_channel(channels[c], stats[c], out);
        } catch (const std::exception& e) {
            // open_signal may throw while the line is still showing. If it was already cleared,
            // this second call does nothing.
            progress.clear();
            err << "kaldex: " << path << ": " << e.what() << '\n';
            status = 1;
        }
    }
    return status;
}

}  // namespace kaldex::cli
