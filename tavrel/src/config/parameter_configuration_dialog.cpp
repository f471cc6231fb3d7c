/*
 * Builds the editors for folders, plot defaults and trace colours, and moves values between them
 * and an AppConfig. The constructor creates every widget through the group builders, which store
 * the pointers in _e, and only then calls _load to fill them. Restore defaults runs the same _load
 * with a default record. Trace colours live in _trace_colors, since the buttons only display them,
 * and apply_to reads that list along with the editors. Values pass through the editors' ranges and
 * item lists on the way, so a record can come out of apply_to changed even when the user edited
 * nothing.
 */
#include "config/parameter_configuration_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "config/dialog_items.h"
#include "config/folders.h"
#include "dsp/windows.h"
#include "shell/icons.h"

namespace tavrel {

namespace {

// A string_view need not end in a null character, so the length is passed along.
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QSpinBox* int_spin(QWidget* parent, int low, int high, const QString& suffix = {}) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(low, high);
    spin->setSuffix(suffix);
    return spin;
}

QDoubleSpinBox* real_spin(QWidget* parent, double low, double high, double step, int decimals,
                          const QString& suffix = {}) {
    auto* spin = new QDoubleSpinBox(parent);
    spin->setDecimals(decimals);  // before the range: the box rounds to its decimals
    spin->setRange(low, high);
    spin->setSingleStep(step);
    spin->setSuffix(suffix);
    return spin;
}

/// A combo of two items for a boolean: the first for false, the second for true.
QComboBox* flag_combo(QWidget* parent, const QString& when_false, const QString& when_true) {
    auto* combo = new QComboBox(parent);
    combo->addItem(when_false, false);
    combo->addItem(when_true, true);
    return combo;
}

// Taking the array by reference lets the compiler deduce N, so lists of different lengths share
// this function. The id is stored as a QString because select_data looks it up with a QString.
template <std::size_t N>
QComboBox* item_combo(QWidget* parent, const DialogItem (&items)[N]) {
    auto* combo = new QComboBox(parent);
    for (const DialogItem& item : items) combo->addItem(item.label, QString(item.id));
    return combo;
}

QCheckBox* on_check(QWidget* parent) {
    return new QCheckBox("On", parent);
}

/// Selects the item whose data is value, else the first item.
void select_data(QComboBox* combo, const QVariant& value) {
    // findData returns -1 for an unknown value, which max turns into index 0. An unknown freq_axis
    // therefore selects "Hz", and a later apply_to writes "hz" in its place.
    combo->setCurrentIndex(std::max(0, combo->findData(value)));
}

void set_clamped(QSpinBox* spin, long long value) {
    // The clamp works on long long before the cast to int, so a large value stops at the limit
    // instead of wrapping: 5,000,000,000 in the window length box becomes 50,000,000.
    spin->setValue(static_cast<int>(std::clamp<long long>(value, spin->minimum(), spin->maximum())));
}

QString data_or(const QComboBox* combo, const char* fallback) {
    // With nothing selected, currentData is an invalid QVariant and its text is empty, which
    // brings in the fallback.
    const QString value = combo->currentData().toString();
    return value.isEmpty() ? fallback : value;
}

// Only blanks are removed. An empty or relative text is kept as typed and gets its meaning later,
// from canonicalize_folder.
std::string trimmed(const QLineEdit* edit) {
    return trim_blanks(edit->text().toStdString());
}

constexpr QSize TRACE_BUTTON_SIZE(36, 24);

// A style sheet's minimum height outranks a fixed size, so the theme's push-button minimum
// height and padding would grow the trace buttons and squeeze their numbers: their own sheet
// pins the height inside the swatch's 1 px border and drops the padding.
QString trace_button_style(const QString& color) {
    // 24 px less one border pixel at the top and one at the bottom gives 22, and arg puts it in
    // both %1 places. The arg call binds to the second string alone, so it never touches the text
    // from swatch_style.
    return swatch_style(color, 700) + QString(" QPushButton { padding: 0px; min-height: %1px; max-height: %1px; }")
                                          .arg(TRACE_BUTTON_SIZE.height() - 2);
}

}  // namespace

FolderChooser default_folder_chooser() {
    return [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, title, start);
    };
}

ParameterConfigurationDialog::ParameterConfigurationDialog(QWidget* parent, const AppConfig& config) : QDialog(parent) {
    setWindowTitle("Parameter configuration");
    setWindowIcon(app_parameters_icon());
    setModal(true);
    setMinimumWidth(560);
    resize(600, 700);

    auto* intro = new QLabel(
        "Folder paths default to the Tavrel application directory. Plot values below are used when a new plot "
        "window opens. Save Configuration to keep everything in a file. Time\u2013frequency plots round N to the "
        "nearest power of 2.",
        this);
    intro->setWordWrap(true);

    // Created without a parent because the scroll area takes ownership in setWidget below.
    auto* page = new QWidget;
    auto* page_layout = new QVBoxLayout(page);
    page_layout->setContentsMargins(0, 0, 0, 0);
    page_layout->addWidget(_folders_group());
    page_layout->addWidget(_parameters_group());
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page follow the width of the scroll area; otherwise it would stay at its own size.
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A button with ResetRole emits neither accepted nor rejected, so the dialog stays open after
    // the defaults are loaded.
    _e.restore_defaults = buttons->addButton("Restore defaults", QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Fills the editors only. The record passed to the constructor is not changed, and Cancel
    // still discards the defaults.
    connect(_e.restore_defaults, &QPushButton::clicked, this, [this] { _load(AppConfig{}); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons);

    // Must come after both groups are built, because _load dereferences the editor pointers and
    // paints the trace buttons.
    _load(config);
}

// Builds one line of the folder form. edit and browse refer to fields of _e, so assigning them
// here is what registers the widgets for _load, apply_to and editors().
QWidget* ParameterConfigurationDialog::_folder_row(QLineEdit*& edit, QPushButton*& browse, const QString& tool_tip) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    edit = new QLineEdit(row);
    edit->setToolTip(tool_tip);
    // Shows the folder that an empty text stands for in canonicalize_folder.
    edit->setPlaceholderText(QString::fromStdString(application_directory()));
    browse = new QPushButton("Browse\u2026", row);
    browse->setCursor(Qt::PointingHandCursor);
    // The handler captures this pointer by value, so each Browse button keeps working on the
    // editor of its own row.
    QLineEdit* target = edit;
    connect(browse, &QPushButton::clicked, this, [this, target] {
        // The text may name a folder that does not exist; resolved_folder then starts the chooser
        // at the application directory or the home folder. _choose_folder is read at each click,
        // so a chooser set after construction takes effect.
        const QString start = QString::fromStdString(resolved_folder(target->text().toStdString()));
        const QString chosen = _choose_folder(this, "Choose folder", start);
        if (!chosen.isEmpty()) target->setText(chosen);
    });
    layout->addWidget(edit, 1);
    layout->addWidget(browse);
    return row;
}

QWidget* ParameterConfigurationDialog::_folders_group() {
    auto* box = new QGroupBox("Folders");
    auto* form = new QFormLayout(box);
    form->setSpacing(6);
    form->addRow("Signal files", _folder_row(_e.signals_dir, _e.browse[0], "Folder where signal files are stored"));
    form->addRow("Configuration files",
                 _folder_row(_e.configuration_dir, _e.browse[1], "Folder for Read / Save Configuration JSON files"));
    form->addRow("Plot images (SVG / PNG / JPG)",
                 _folder_row(_e.images_dir, _e.browse[2], "Folder for saved plot images"));
    return box;
}

QWidget* ParameterConfigurationDialog::_plot_size_row() {
    // Has no parent yet; the form's addRow places it in the group box, which then owns it.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    _e.plot_width = int_spin(row, 400, 8000, " px");
    _e.plot_height = int_spin(row, 240, 4000, " px");
    layout->addWidget(_e.plot_width);
    layout->addWidget(new QLabel("\u00d7", row));
    layout->addWidget(_e.plot_height);
    layout->addStretch(1);
    return row;
}

QWidget* ParameterConfigurationDialog::_trace_color_grid() {
    auto* grid_widget = new QWidget;
    auto* grid = new QGridLayout(grid_widget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    // Eight buttons to a row: index 9 is labelled 10 and lands in row 1, column 1. The index is
    // captured by value, since the loop variable is gone by the time of a click.
    for (int i = 0; i < TRACE_COLOR_BUTTONS; ++i) {
        auto* button = new QPushButton(QString::number(i + 1), grid_widget);
        button->setFixedSize(TRACE_BUTTON_SIZE);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, i] { _choose_trace_color(i); });
        grid->addWidget(button, i / 8, i % 8);
        _e.trace[static_cast<std::size_t>(i)] = button;
    }
    return grid_widget;
}

QWidget* ParameterConfigurationDialog::_parameters_group() {
    auto* box = new QGroupBox("Default parameters");
    auto* form = new QFormLayout(box);
    form->setSpacing(6);

    // The ranges set here are also the limits _load clamps to, so narrowing one changes what an
    // existing configuration turns into after OK.
    _e.n = int_spin(box, 2, 50'000'000);
    _e.n->setToolTip("Window length in samples");
    _e.advance_percent = int_spin(box, 1, 100, " %");
    _e.slide_hops_per_s = int_spin(box, 1, 200, " hops/s");
    _e.gain_percent = int_spin(box, 1, 1000, " %");
    _e.auto_range = on_check(box);
    // flag_combo takes the text for false first, so "Stacked" is false and "Overlay" is true.
    // Swapping the texts would invert the stored meaning.
    _e.overlay = flag_combo(box, "Stacked", "Overlay");
    _e.show_time = flag_combo(box, "Sample index", "Elapsed time (s)");
    _e.discrete_waveform = flag_combo(box, "Continuous", "Discrete");
    _e.discrete_dft = flag_combo(box, "Continuous", "Discrete");
    _e.freq_axis = item_combo(box, FREQ_AXIS_ITEMS);
    _e.dft_window = new QComboBox(box);
    // The label is shown and the key is the item's data; _load and apply_to work with the key
    // alone, so labels can change without affecting saved configurations.
    for (const dsp::WindowType& type : dsp::WINDOW_TYPES) _e.dft_window->addItem(text(type.label), text(type.key));
    _e.grid = on_check(box);
    _e.grid_alpha = real_spin(box, 0.05, 1.0, 0.05, 2);
    _e.pen_width = real_spin(box, 0.5, 12.0, 0.5, 1);
    _e.marker_size = int_spin(box, 2, 24);
    _e.antialias = on_check(box);
    // Six decimals are the fewest that can hold the lower limit: with two, 1e-6 would be rounded
    // to 0 and a rate of zero could be entered.
    _e.last_raw_fs = real_spin(box, 1e-6, 1e12, 1.0, 6, " Hz");
    // A step of 1 Hz is tiny against the upper limit of 1e12, so holding an arrow speeds the
    // stepping up.
    _e.last_raw_fs->setAccelerated(true);
    _e.last_raw_dtype = item_combo(box, SAMPLE_TYPE_ITEMS);

    form->addRow("Window length N", _e.n);
    form->addRow("Advance", _e.advance_percent);
    form->addRow("Sliding speed", _e.slide_hops_per_s);
    form->addRow("Gain step", _e.gain_percent);
    form->addRow("Auto range", _e.auto_range);
    form->addRow("Layout", _e.overlay);
    form->addRow("Time axis", _e.show_time);
    form->addRow("Waveform", _e.discrete_waveform);
    form->addRow("DFT display", _e.discrete_dft);
    form->addRow("Frequency axis", _e.freq_axis);
    form->addRow("DFT window", _e.dft_window);
    form->addRow("Grid", _e.grid);
    form->addRow("Grid opacity", _e.grid_alpha);
    form->addRow("Pen width", _e.pen_width);
    form->addRow("Marker size", _e.marker_size);
    form->addRow("Antialias", _e.antialias);
    form->addRow("Plot window size", _plot_size_row());
    form->addRow("Default .sig fs", _e.last_raw_fs);
    form->addRow("Default .sig type", _e.last_raw_dtype);
    form->addRow("Trace colors", _trace_color_grid());
    return box;
}

// Overwrites every editor and the whole trace colour list, dropping unsaved edits. The folders are
// shown in canonical form, so an empty folder in the record appears as the application directory
// and is written back as that path.
void ParameterConfigurationDialog::_load(const AppConfig& c) {
    _e.signals_dir->setText(QString::fromStdString(canonicalize_folder(c.signals_dir)));
    _e.configuration_dir->setText(QString::fromStdString(canonicalize_folder(c.configuration_dir)));
    _e.images_dir->setText(QString::fromStdString(canonicalize_folder(c.images_dir)));

    set_clamped(_e.n, c.n);
    set_clamped(_e.advance_percent, c.advance_percent);
    set_clamped(_e.slide_hops_per_s, c.slide_hops_per_s);
    set_clamped(_e.gain_percent, c.gain_percent);
    set_clamped(_e.marker_size, c.marker_size);
    set_clamped(_e.plot_width, c.plot_width);
    set_clamped(_e.plot_height, c.plot_height);
    // The real boxes round to their decimals and clamp by themselves: a grid_alpha of 0.333 is
    // held as 0.33, and 0.01 is raised to 0.05.
    _e.grid_alpha->setValue(c.grid_alpha);
    _e.pen_width->setValue(c.pen_width);
    // Zero is replaced by 1000 Hz, since the box would otherwise clamp it to 0.000001 Hz.
    _e.last_raw_fs->setValue(c.last_raw_fs == 0 ? 1000.0 : c.last_raw_fs);
    _e.auto_range->setChecked(c.auto_range);
    _e.grid->setChecked(c.grid);
    _e.antialias->setChecked(c.antialias);

    // The items hold bool data, so passing the flag itself finds the match.
    select_data(_e.overlay, c.overlay);
    select_data(_e.show_time, c.show_time);
    select_data(_e.discrete_waveform, c.discrete_waveform);
    select_data(_e.discrete_dft, c.discrete_dft);
    select_data(_e.freq_axis, QString::fromStdString(c.freq_axis));
    select_data(_e.dft_window, QString::fromStdString(c.dft_window));
    // The ids in the list are lower case and findData matches case, so "Float32" is found only
    // after toLower. The two texts above get no such treatment.
    select_data(_e.last_raw_dtype, QString::fromStdString(c.last_raw_dtype).toLower());

    // Exactly sixteen: short lists are padded with the defaults of the same positions.
    const std::vector<std::string>& given = c.trace_colors.empty() ? default_trace_colors() : c.trace_colors;
    // _load runs again on Restore defaults; without the clear the new colours would land behind
    // the old ones and the buttons would show stale entries.
    _trace_colors.clear();
    for (int i = 0; i < TRACE_COLOR_BUTTONS; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // With three given colours, positions 0 to 2 come from the record and 3 to 15 from the
        // defaults. Colours past the sixteenth are not taken over, so apply_to drops them from the
        // record.
        _trace_colors.append(at < given.size() ? QString::fromStdString(given[at]) : text(DEFAULT_TRACE_COLORS[at]));
        // Has to follow the append, because painting reads _trace_colors at this index.
        _paint_trace_button(i);
    }
}

void ParameterConfigurationDialog::_paint_trace_button(int index) {
    // Only the style sheet changes; the button's number stays as set in _trace_color_grid.
    _e.trace[static_cast<std::size_t>(index)]->setStyleSheet(trace_button_style(_trace_colors[index]));
}

void ParameterConfigurationDialog::_choose_trace_color(int index) {
    // The title counts from 1 to agree with the number on the button.
    const QColor chosen = _choose_color(this, QColor(_trace_colors[index]), QString("Trace color %1").arg(index + 1));
    // An invalid colour means no choice was made, so the old one stays.
    if (!chosen.isValid()) return;
    // name() gives "#rrggbb", so any transparency in the chosen colour is lost.
    _trace_colors[index] = chosen.name();
    _paint_trace_button(index);
}

// The reverse of _load: a setting added to one needs its line in the other, or it would be shown
// but not stored. last_open_dir and last_export_dir are left alone here; apply_folder_parameters
// derives them from the new folders.
void ParameterConfigurationDialog::apply_to(AppConfig& c) const {
    c.n = _e.n->value();
    c.advance_percent = _e.advance_percent->value();
    c.slide_hops_per_s = _e.slide_hops_per_s->value();
    c.gain_percent = _e.gain_percent->value();
    c.marker_size = _e.marker_size->value();
    c.plot_width = _e.plot_width->value();
    c.plot_height = _e.plot_height->value();
    c.grid_alpha = _e.grid_alpha->value();
    c.pen_width = _e.pen_width->value();
    c.last_raw_fs = _e.last_raw_fs->value();
    c.auto_range = _e.auto_range->isChecked();
    c.grid = _e.grid->isChecked();
    c.antialias = _e.antialias->isChecked();
    c.overlay = _e.overlay->currentData().toBool();
    c.show_time = _e.show_time->currentData().toBool();
    c.discrete_waveform = _e.discrete_waveform->currentData().toBool();
    c.discrete_dft = _e.discrete_dft->currentData().toBool();
    // The fallbacks apply only when a combo has no current item; each is an id the rest of the
    // record format uses.
    c.freq_axis = data_or(_e.freq_axis, "hz").toStdString();
    c.dft_window = data_or(_e.dft_window, "rectangular").toStdString();
    c.last_raw_dtype = data_or(_e.last_raw_dtype, "int16").toStdString();
    // Replaces the record's list rather than adding to it. _load has left exactly sixteen colours,
    // so sixteen are written.
    c.trace_colors.clear();
    for (const QString& color : _trace_colors) c.trace_colors.push_back(color.toStdString());
    // Stored as typed apart from outer blanks, so a cleared field stays empty in the record.
    c.signals_dir = trimmed(_e.signals_dir);
    c.configuration_dir = trimmed(_e.configuration_dir);
    c.images_dir = trimmed(_e.images_dir);
}

}  // namespace tavrel
