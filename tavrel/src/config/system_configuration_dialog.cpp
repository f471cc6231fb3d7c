/*
 * Shows a configuration as read-only text and colour chips. The constructor makes only the frame
 * with an empty scroll area; populate must be called to give it a page, which it builds from three
 * groups. Each group reads the record and creates fresh labels, so nothing holds on to the record
 * afterwards. Folders and colours pass through the same canonicalising and merging steps that the
 * editing dialogs use.
 */
#include "config/system_configuration_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/color_chips.h"
#include "config/dialog_items.h"
#include "config/folders.h"
#include "dsp/windows.h"
#include "kaldex/format.h"
#include "shell/icons.h"

namespace tavrel {

namespace {

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Hands back two linked objects: the box as the result and its form through the reference. The box
// owns the form, so callers must not delete it.
QGroupBox* form_group(const QString& title, QFormLayout*& form) {
    auto* box = new QGroupBox(title);
    form = new QFormLayout(box);
    form->setSpacing(6);
    return box;
}

QGroupBox* folders_group(const AppConfig& c) {
    QFormLayout* form = nullptr;
    QGroupBox* box = form_group("Folders", form);
    // Shows where the text leads, with no check that the folder exists, so a missing folder is
    // displayed like any other.
    form->addRow("Signal files", new QLabel(text(canonicalize_folder(c.signals_dir))));
    form->addRow("Configuration files", new QLabel(text(canonicalize_folder(c.configuration_dir))));
    form->addRow("Plot images (SVG / PNG / JPG)", new QLabel(text(canonicalize_folder(c.images_dir))));
    return box;
}

QWidget* trace_chips(const std::vector<std::string>& colors) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Stops at sixteen chips. A shorter list simply shows fewer, whereas the parameter dialog pads
    // it with defaults.
    for (std::size_t i = 0; i < colors.size() && i < 16; ++i)
        layout->addWidget(_color_chip(text(colors[i]), QString::number(i + 1)));
    layout->addStretch(1);
    return row;
}

QGroupBox* parameters_group(const AppConfig& c) {
    QFormLayout* form = nullptr;
    QGroupBox* box = form_group("Default parameters", form);
    // Captures the form pointer by value, after form_group has set it; defined earlier, it would
    // hold null.
    const auto row = [form](const QString& label, const QString& value) { form->addRow(label, new QLabel(value)); };
    // Takes the text for true first, the opposite of flag_combo in the parameter dialog, so texts
    // copied between the two must be swapped.
    const auto shape = [](bool flag, const char* when_true, const char* when_false) {
        return QString(flag ? when_true : when_false);
    };
    row("Window length N", QString::number(c.n));
    row("Advance", QString::number(c.advance_percent) + " % of N");
    row("Sliding speed", QString::number(c.slide_hops_per_s) + " hops/s");
    row("Gain step", QString::number(c.gain_percent) + " %");
    row("Auto range", _on_off(c.auto_range));
    row("Layout", shape(c.overlay, "Overlay", "Stacked"));
    row("Time axis", shape(c.show_time, "Elapsed time (s)", "Sample index"));
    row("Waveform", shape(c.discrete_waveform, "Discrete", "Continuous"));
    row("DFT display", shape(c.discrete_dft, "Discrete", "Continuous"));
    row("Frequency axis", freq_axis_label(text(c.freq_axis)));
    row("DFT window", text(dsp::window_label(c.dft_window)));
    row("Grid", _on_off(c.grid));
    row("Grid opacity", text(kaldex::format_g(c.grid_alpha)));
    row("Pen width", text(kaldex::plain(c.pen_width)));
    row("Marker size", QString::number(c.marker_size));
    row("Antialias", _on_off(c.antialias));
    row("Plot window size", QString("%1 \u00d7 %2 px").arg(c.plot_width).arg(c.plot_height));
    row("Default .sig fs", text(kaldex::format_g(c.last_raw_fs)) + " Hz");
    row("Default .sig type", text(c.last_raw_dtype));
    form->addRow("Trace colors", trace_chips(c.trace_colors));
    return box;
}

QGroupBox* colors_group(const AppConfig& c) {
    QFormLayout* form = nullptr;
    QGroupBox* box = form_group("System colors", form);
    // The record's map may lack roles; merging first means that at() below finds each role instead
    // of throwing.
    const ColorMap colors = merge_colors(c.system_colors);
    for (const DialogItem& entry : EDITABLE_COLOR_ROLES)
        form->addRow(entry.label, _color_row(text(colors.at(entry.id))));
    return box;
}

}  // namespace

// "hz" gives "Hz". A name not in the list is returned unchanged, so an unexpected value in the
// record stays visible here.
QString freq_axis_label(const QString& name) {
    for (const DialogItem& item : FREQ_AXIS_ITEMS)
        if (name == item.id) return item.label;
    return name;
}

SystemConfigurationDialog::SystemConfigurationDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("System configuration");
    setWindowIcon(system_configuration_icon());
    // The user can go on working in the main window while this one is open, so its contents can
    // become outdated until populate runs again.
    setModal(false);
    resize(600, 700);

    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_scroll);
    layout->addWidget(buttons);
}

// Builds a complete new page on each call, which makes repeated calls the way to refresh the
// display.
void SystemConfigurationDialog::populate(const AppConfig& config) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    auto* intro = new QLabel("Default folders, plot parameters, and the Fusion colors currently in use.");
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addWidget(folders_group(config));
    layout->addWidget(parameters_group(config));
    layout->addWidget(colors_group(config));
    // Takes up spare height, so the groups stay at the top instead of stretching.
    layout->addStretch(1);
    _scroll->setWidget(page);  // deletes the previous page
}

}  // namespace tavrel
