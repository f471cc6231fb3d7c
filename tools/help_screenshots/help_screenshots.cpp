// Renders the screenshots of the help document: the main window, the raw-signal dialog and a
// time-domain and a time-frequency window on a synthetic signal, drawn offscreen and reduced;
// with --examples, the README's pictures of the example files instead (example_shots.cpp).
// Usage: tavrel_help_screenshots OUTPUT_FOLDER                            (always offscreen)
//        tavrel_help_screenshots --examples EXAMPLES_FOLDER OUTPUT_FOLDER
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>
#include <iostream>
#include <numbers>
#include <string_view>

#include "app/main_window.h"
#include "app/plot_window_factory.h"
#include "app/raw_signal_params_dialog.h"
#include "app/run.h"
#include "kaldex/output_file.h"
#include "shell/icons.h"
#include "shots.h"

namespace {

/// A 50 Hz tone with a weaker 120 Hz one and a slow swell, sampled at 1 kHz.
tavrel::PlotChannel demo_channel(const std::string& name, double phase) {
    constexpr double fs = 1000.0;
    // 8192 samples at 1000 Hz last 8.192 s, so the 0.5 Hz swell goes through about four full
    // cycles in the picture.
    std::vector<double> values(8192);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double t = static_cast<double>(i) / fs;
        // The swell moves the 50 Hz amplitude between 0.6 and 1.0. The phase argument enters that
        // tone alone, so two demo channels differ there while their 120 Hz part is identical.
        values[i] =
            (0.8 + 0.2 * std::sin(2 * std::numbers::pi * 0.5 * t)) * std::sin(2 * std::numbers::pi * 50 * t + phase) +
            0.25 * std::sin(2 * std::numbers::pi * 120 * t);
    }
    tavrel::PlotChannel channel;
    channel.path = "demo.mat";
    channel.file_name = "demo.mat";
    channel.name = name;
    // The count has to be read before the vector is moved into the array below; after the move the
    // vector can't be relied on to hold the samples.
    channel.n_samples = values.size();
    channel.dtype = "float64";
    channel.array = kaldex::Array::from_doubles(std::move(values));
    channel.fs = fs;
    return channel;
}

}  // namespace

namespace tavrel::shots {

// The widget is still visible on return, so hiding or closing it is left to the caller.
bool save_shot(QWidget* widget, const QString& path, int max_width) {
    widget->show();
    // Layout and painting happen in queued events, and handling one can post another. Several
    // rounds let these follow-ups run before the grab.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QPixmap shot = widget->grab();
    // A narrower picture keeps its size; a wider one shrinks in proportion. With the default limit
    // a 1600 by 640 grab becomes 900 by 360.
    if (shot.width() > max_width) shot = shot.scaledToWidth(max_width, Qt::SmoothTransformation);
    return save_png(shot, path);
}

// Encodes the whole picture in memory before the output file is created, so a failed encoding
// never reaches the destination path. An exception from the output helper is printed and turned
// into a false result, which lets a caller go on with its remaining pictures.
bool save_png(const QPixmap& picture, const QString& path) {
    QByteArray png;
    QBuffer buffer(&png);
    // PNG is lossless, so the quality figure affects compression and not the pixels: a low number
    // asks Qt for a smaller file at the cost of time.
    bool saved = buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG", 9);
    try {
        if (saved) {
            kaldex::OutputFile out(path.toStdString());
            out.write(png.constData(), static_cast<std::size_t>(png.size()));
            out.commit();
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        saved = false;
    }
    std::cout << (saved ? "wrote " : "could not write ") << path.toStdString() << "\n";
    return saved;
}

}  // namespace tavrel::shots

// Exit status 0 means the pictures were saved, 1 that making one failed, and 2 that the arguments
// were wrong.
int main(int argc, char** argv) {
    // A screen wide enough that the plot windows open at their full size.
    QTemporaryDir screen_dir;
    // The screen description has to be in place before QApplication is constructed, since Qt picks
    // and configures its platform plugin there. The temporary folder belongs to main and so
    // outlives the application object.
    QFile screen(screen_dir.filePath("screen.json"));
    if (screen.open(QIODevice::WriteOnly) &&
        screen.write(
            R"({"screens": [{"name": "shots", "x": 0, "y": 0, "width": 2560, "height": 1600, "logicalDpi": 96}]})") >
            0) {
        // Closing flushes the buffered text to disk, where the platform plugin will read it by
        // name.
        screen.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen.fileName().toLocal8Bit());
    }
    QApplication app(argc, argv);
    // The argument count is tested first, so argv[1] is not read when it is absent.
    const bool examples = argc == 4 && std::string_view(argv[1]) == "--examples";
    if (argc != 2 && !examples) {
        std::cerr << "usage: tavrel_help_screenshots OUTPUT_FOLDER\n"
                     "       tavrel_help_screenshots --examples EXAMPLES_FOLDER OUTPUT_FOLDER\n";
        return 2;
    }
    tavrel::name_application();
    QApplication::setWindowIcon(tavrel::app_icon());
    if (examples)
        return tavrel::shots::example_shots(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = true;

    tavrel::MainWindow main_window;
    main_window.resize(900, main_window.height());
    ok &= tavrel::shots::save_shot(&main_window, out.filePath("shot_main_window.png"));

    tavrel::RawSignalParamsDialog raw(&main_window, 8000.0, "int16", 2);
    ok &= tavrel::shots::save_shot(&raw, out.filePath("shot_raw_signal.png"));
    raw.hide();

    // The phases are in radians: the second channel's 50 Hz tone leads the first by 1 radian,
    // which keeps the two curves apart in the plots.
    const std::vector<tavrel::PlotChannel> channels = {demo_channel("left", 0.0), demo_channel("right", 1.0)};
    const struct {
        const char* mode;
        const char* file;
    } plots[] = {{"time_domain", "shot_time_domain.png"}, {"time_freq_magnitude", "shot_time_frequency.png"}};
    for (const auto& plot : plots) {
        QWidget* window = tavrel::create_plot_window(plot.mode, channels, &main_window);
        if (!window) continue;
        window->resize(1600, 640);
        ok &= tavrel::shots::save_shot(window, out.filePath(plot.file));
        window->close();
    }
    return ok ? 0 : 1;
}
