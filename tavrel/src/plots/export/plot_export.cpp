/*
 * Saves a plot window as an image, from the question to the user to the finished file.
 * prompt_and_save_plot drives it: it asks, gets a path, switches the plots to the export colours,
 * hands the central widget to save_widget_image, and switches back even when saving threw a
 * standard exception. Raster formats render the widget into a QImage, while SVG goes through
 * render_vector. The encoded bytes are complete in memory before the output file is opened.
 */
#include "plots/export/plot_export.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QSvgGenerator>
#include <exception>
#include <stdexcept>

#include <qcustomplot.h>

#include "config/folders.h"
#include "config/host_config.h"
#include "kaldex/output_file.h"
#include "plots/export/format_tumbler.h"
#include "shell/user_dialogs.h"

namespace tavrel {
namespace {

constexpr int JPG_QUALITY = 92;
const QString SAVE_TITLE = "Save plot";
// The legend box: black text on the live, dark box would not read, so paper gets a light box.
// The live values are the ones the plot style gives a new legend.
const QColor LIVE_LEGEND_BOX(0x22, 0x30, 0x44, 200);
const QColor LIVE_LEGEND_BORDER(0x4d, 0x6a, 0x84);
const QColor EXPORT_LEGEND_BOX(0xff, 0xff, 0xff, 220);
const QColor EXPORT_LEGEND_BORDER(0xc5, 0xd0, 0xda);

// One full set of colours, for export or for the live window; legend is the colour of the legend's
// text.
struct Paper {
    QColor background;
    QColor foreground;
    QColor legend;
    QColor legend_box;
    QColor legend_border;
};

Paper paper(bool enabled) {
    if (enabled) return {_EXPORT_BG, _EXPORT_FG, _EXPORT_LEGEND, EXPORT_LEGEND_BOX, EXPORT_LEGEND_BORDER};
    return {_LIVE_BG, _LIVE_FG, _LIVE_LEGEND, LIVE_LEGEND_BOX, LIVE_LEGEND_BORDER};
}

void set_legend_text_color(QCPLegend* legend, const QColor& color) {
    legend->setTextColor(color);
    // Entries keep the colour they were made with; each takes the new one and redraws its text.
    for (int i = 0; i < legend->itemCount(); ++i)
        if (QCPAbstractLegendItem* item = legend->item(i)) item->setTextColor(color);
}

// Takes only the hue from color: the pen keeps its own alpha, width and style, so switching to
// paper and back does not change the grid's opacity.
QPen recoloured(QPen pen, QColor color) {
    color.setAlpha(pen.color().alpha());
    pen.setColor(color);
    return pen;
}

void set_plot_paper(QCustomPlot* plot, const Paper& paper) {
    plot->setBackground(paper.background);
    const QPen pen(paper.foreground, 1);
    for (QCPAxis* axis : {plot->yAxis, plot->xAxis, plot->xAxis2, plot->yAxis2}) {
        axis->setBasePen(pen);
        axis->setTickPen(pen);
        axis->setSubTickPen(pen);
        axis->setTickLabelColor(paper.foreground);
        axis->setLabelColor(paper.foreground);
    }
    // The grid keeps its opacity and takes the axes' colour, so that it still shows on paper.
    for (QCPAxis* axis : {plot->xAxis, plot->yAxis}) {
        QCPGrid* grid = axis->grid();
        grid->setPen(recoloured(grid->pen(), paper.foreground));
        grid->setZeroLinePen(recoloured(grid->zeroLinePen(), paper.foreground));
    }
    plot->axisRect()->setBackground(paper.background);
    // QCustomPlot's legend pointer can be null, for instance after the legend was removed.
    if (QCPLegend* legend = plot->legend) {
        legend->setBrush(paper.legend_box);
        legend->setBorderPen(QPen(paper.legend_border));
        set_legend_text_color(legend, paper.legend);
    }
    // The plot draws from its layer buffers; they take the new colours only when replotted.
    plot->replot();
}

/// Letters, digits, "-", "_" and "." kept, anything else "_", outer "." and "_" trimmed.
QString safe_stem(const QString& text) {
    QString safe;
    // Works on whole code points, so a character stored as a surrogate pair is judged once and
    // becomes one "_", not two. For example "a/b: c" gives "a_b__c".
    for (const char32_t code : text.toUcs4()) {
        const bool kept = QChar::isLetterOrNumber(code) || code == U'-' || code == U'_' || code == U'.';
        safe += kept ? QString::fromUcs4(&code, 1) : QStringLiteral("_");
    }
    qsizetype first = 0;
    qsizetype last = safe.size();
    const auto outer = [&](qsizetype i) { return safe[i] == '.' || safe[i] == '_'; };
    while (first < last && outer(first)) ++first;
    while (last > first && outer(last - 1)) --last;
    const QString trimmed = safe.mid(first, last - first);
    // Text with nothing left after trimming, such as "..." or an empty string, still yields a
    // usable name.
    return trimmed.isEmpty() ? QStringLiteral("tavrel_plot") : trimmed;
}

QString format_filter(const QString& format) {
    if (format == "SVG") return "SVG image (*.svg)";
    if (format == "PNG") return "PNG image (*.png)";
    if (format == "JPG") return "JPEG image (*.jpg *.jpeg)";
    return "All files (*.*)";
}

/// The widget with its plots drawn as vectors: a plot widget shows a raster of its layers, which
/// would put a picture in the SVG. The traces are the reduced ones on screen, so the file stays
/// small however long the signals are.
void render_vector(QWidget* widget, QPaintDevice& device) {
    QCPPainter painter(&device);
    // Starts as the whole widget and loses each visible plot's rectangle, so that render() below
    // paints only what lies around the plots and their raster never enters the file.
    QRegion rest(widget->rect());
    std::vector<QCustomPlot*> plots;
    for (QCustomPlot* plot : widget->findChildren<QCustomPlot*>()) {
        // Plots hidden inside the widget are left out; the test is relative to widget, so it does
        // not depend on the window itself being shown.
        if (!plot->isVisibleTo(widget)) continue;
        plots.push_back(plot);
        rest -= QRect(plot->mapTo(widget, QPoint(0, 0)), plot->size());
    }
    widget->render(&painter, QPoint(0, 0), rest);
    for (QCustomPlot* plot : plots) {
        painter.save();
        // toPainter draws from the origin, so the origin is moved to the plot's place in the
        // widget; save and restore keep one plot's offset from adding to the next.
        painter.translate(plot->mapTo(widget, QPoint(0, 0)));
        plot->toPainter(&painter, plot->width(), plot->height());
        painter.restore();
    }
}

// Encodes the widget at its on-screen size and returns the file's bytes. An empty result means
// that the raster image could not be encoded, as happens for a widget of zero size.
QByteArray encoded_image(QWidget* widget, const QString& format) {
    const QSize size = widget->size();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format == "SVG") {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(size);
        generator.setViewBox(widget->rect());
        generator.setTitle("Tavrel plot");
        // The generator writes its document when painting ends. render_vector's painter is
        // destroyed on return, so bytes is complete by the next line.
        render_vector(widget, generator);
        return bytes;
    }
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn on it.
    image.fill(_EXPORT_BG);
    widget->render(&image, QPoint(0, 0));
    const bool jpg = format == "JPG";
    // A quality of -1 asks Qt for the format's default setting.
    if (!image.save(&buffer, jpg ? "JPEG" : "PNG", jpg ? JPG_QUALITY : -1)) return {};
    return bytes;
}

}  // namespace

// Both directions write fixed colour sets; nothing is remembered from before the call. The host's
// whole style sheet is replaced each time, and each plot is replotted.
void apply_export_paper(const std::vector<QCustomPlot*>& plots, QWidget* host, bool enabled) {
    const Paper colours = paper(enabled);
    if (host) host->setStyleSheet(QString("background-color: %1;").arg(colours.background.name()));
    for (QCustomPlot* plot : plots) set_plot_paper(plot, colours);
}

void save_widget_image(QWidget* widget, const QString& path, const QString& format) {
    const QByteArray bytes = encoded_image(widget, normalised_format(format));
    try {
        // This text does not reach the caller: the handler below replaces it, like other standard
        // exceptions from the writing, with the message that names the path.
        if (bytes.isEmpty()) throw std::runtime_error("no image data");
        kaldex::OutputFile out(path.toStdString());
        out.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        // Reached only once all bytes are written; an exception before this point leaves the
        // output uncommitted.
        out.commit();
    } catch (const std::exception&) {
        throw std::runtime_error(("Could not write " + path).toStdString());
    }
}

QString suggested_plot_name(const std::vector<PlotChannel>& channels, const QString& kind) {
    const QString slug = safe_stem(kind);
    if (channels.size() != 1) return safe_stem("tavrel_" + slug);
    const QString stem = QFileInfo(QString::fromStdString(channels.front().file_name)).completeBaseName();
    // Cleaned once more as a whole, because the file stem and channel name may hold characters
    // unfit for a file name. File "run 1.dat", channel "U/I" and kind "fft" give "run_1_U_I_fft".
    return safe_stem(stem + "_" + QString::fromStdString(channels.front().name) + "_" + slug);
}

QString export_start_dir(QWidget* window, const std::vector<PlotChannel>& /*channels*/) {
    return QString::fromStdString(resolved_folder(host_config(window).images_dir));
}

void remember_export_dir(QWidget* window, const QString& path) {
    if (AppConfig* config = host_config_record(window))
        config->last_export_dir = QFileInfo(path).absolutePath().toStdString();
}

QString path_with_image_extension(const QString& path, const QString& format) {
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    // The comparison ignores case, but the path is returned as typed, so "plot.PNG" stays as it
    // is.
    if (suffix == "png" || suffix == "svg" || suffix == "jpg" || suffix == "jpeg") return path;
    const QString extension = format.toLower();
    if (suffix.isEmpty()) return path + "." + extension;
    // Any other suffix is replaced, not extended: with PNG, "plot.txt" is cut to "plot." and
    // becomes "plot.png".
    return path.left(path.size() - info.suffix().size()) + extension;
}

std::optional<QString> prompt_and_save_plot(QMainWindow* window, const std::vector<QCustomPlot*>& plots,
                                            const std::vector<PlotChannel>& channels, const QString& format_text,
                                            const QString& kind, const std::function<void()>& redraw) {
    // Stands in when the window offers no dialogs of its own. It is declared here because the
    // reference below may be bound to it until the function returns.
    UserDialogs real_dialogs;
    UserDialogs* host = host_dialogs(window);
    UserDialogs& dialogs = host ? *host : real_dialogs;
    const QString format = normalised_format(format_text);

    if (dialogs.question(window, SAVE_TITLE, QString("Save this plot as %1?").arg(format),
                         QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Save) != QMessageBox::Save)
        return std::nullopt;
    const QString suggested =
        QDir(export_start_dir(window, channels)).filePath(suggested_plot_name(channels, kind) + "." + format.toLower());
    const QString chosen = dialogs.save_file_name(window, SAVE_TITLE, suggested, format_filter(format));
    // An empty name means that the file dialog was cancelled.
    if (chosen.isEmpty()) return std::nullopt;
    const QString path = path_with_image_extension(chosen, format);

    QWidget* target = window->centralWidget();
    if (!target) {
        dialogs.message(window, QMessageBox::Warning, SAVE_TITLE, "There is no plot to save.");
        return std::nullopt;
    }
    // Holds the failure text until the live colours are restored, so the error box does not appear
    // over a window still in paper colours.
    std::optional<QString> error;
    try {
        // Inside the try, so that a failure halfway through recolouring also leads to the restore
        // below.
        apply_export_paper(plots, target, true);
        // Lets pending layout and style changes from the new colours take effect before the widget
        // is rendered.
        QCoreApplication::processEvents();
        target->repaint();
        QCoreApplication::processEvents();
        save_widget_image(target, path, format);
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
    }
    // Runs on success and on failure alike; redraw follows it, so it starts from the live colours.
    apply_export_paper(plots, target, false);
    QCoreApplication::processEvents();
    if (redraw) redraw();
    if (error) {
        dialogs.message(window, QMessageBox::Critical, SAVE_TITLE, "Could not save the plot:\n" + *error);
        return std::nullopt;
    }
    // Only a successful save changes the remembered folder.
    remember_export_dir(window, path);
    return path;
}

}  // namespace tavrel
