// kaldex channels: one tab-separated line per plot channel of each file.

#include <exception>
#include <ostream>

#include "json_output.h"
#include "kaldex/format.h"
#include "kaldex/sample_stats.h"
#include "progress.h"
#include "signal_options.h"
#include "signals/plot_channels.h"
#include "verbs.h"

namespace kaldex::cli {

namespace {

void print_channel(const tavrel::PlotChannel& ch, std::ostream& out) {
    const SampleStats s = sample_stats(ch.array);
    out << ch.file_name << '\t' << ch.name << '\t' << ch.n_samples << '\t' << ch.dtype << '\t'
        << (ch.fs ? plain(*ch.fs) : "-") << '\t' << plain(s.min) << '\t' << plain(s.max) << '\t' << plain(s.mean)
        << '\n';
}

}  // namespace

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
    const ReadingChoices choices = reading_choices(parsed);
    int status = 0;
    ProgressLine progress(parsed.positional.size(), err);
    for (std::size_t i = 0; i < parsed.positional.size(); ++i) {
        const std::string& path = parsed.positional[i];
        progress.show(i, path);
        try {
            const tavrel::LoadedSignal loaded = open_signal(path, choices);
            progress.clear();
            const std::vector<tavrel::PlotChannel> channels = tavrel::list_plot_channels(loaded);
            if (parsed.flag("json")) {
                std::vector<json::ChannelFigures> figures;
                for (const auto& ch : channels) {
                    const SampleStats st = sample_stats(ch.array);
                    figures.push_back({&ch, st.min, st.max, st.mean});
                }
                out << json::channels_object(path, loaded.format, figures) << '\n';
                continue;
            }
            for (const auto& ch : channels) print_channel(ch, out);
        } catch (const std::exception& e) {
            progress.clear();
            err << "kaldex: " << path << ": " << e.what() << '\n';
            status = 1;
        }
    }
    return status;
}

}  // namespace kaldex::cli
