/*
 * Lets the user tick channels, grouped by file, up to a limit, and returns them in the order they
 * were ticked. The constructor builds the rows and records their boxes in _channel_boxes and
 * _file_boxes. After that _selection_order is the state that counts: a click handler changes it
 * together with the ticks, then brings the file box, the counter, the Plot button and the order
 * numbers into line. A channel's box is ticked exactly when it stands in _selection_order, and
 * code that changes one must change the other.
 */
#include "plots/select/signal_select_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "plots/select/visible_check_box.h"

namespace tavrel {

PlotSignalSelectDialog::PlotSignalSelectDialog(QWidget* parent, const QString& plot_title,
                                               std::vector<ChannelGroup> channels_by_file, int max_signals)
    : QDialog(parent), _max_signals(std::max(1, max_signals)) {
    setWindowTitle(QString::fromUtf8("Plot \u2014 ") + plot_title);
    setModal(true);
    resize(860, 580);

    // The title is filled in last, so a percent marker inside it is not taken for a placeholder.
    _intro = new QLabel(QString("Check the box next to each signal you want to plot. You can choose up to %1 for "
                                "<b>%2</b>. Signals are plotted in the order you select them (<b>1</b> at the top).")
                            .arg(_max_signals)
                            .arg(plot_title),
                        this);
    _intro->setTextFormat(Qt::RichText);
    _intro->setWordWrap(true);

    _count = new QLabel(this);
    _count->setObjectName("plotSelectionCount");

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::StyledPanel);
    scroll->setWidgetResizable(true);
    // The list is created without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(_build_list(channels_by_file));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    _ok = buttons->button(QDialogButtonBox::Ok);
    _ok->setText("Plot");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_intro);
    layout->addWidget(scroll, 1);
    layout->addWidget(_count);
    layout->addWidget(buttons);
    // Needs _count, _ok and the rows to exist, so it comes last. With nothing selected yet it also
    // disables the Plot button.
    _update_count();
}

// Empties the groups it is given: each channel is moved into _channel_boxes, so the caller's
// vector must not be used for channel data afterwards.
QWidget* PlotSignalSelectDialog::_build_list(std::vector<ChannelGroup>& channels_by_file) {
    auto* list = new QWidget;
    list->setObjectName("plotSignalList");
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    for (auto& [label, channels] : channels_by_file) {
        const std::size_t k = channels.size();
        const bool any = k > 0;
        const Row file_row =
            _make_row(label, QString("%1 %2").arg(k).arg(k == 1 ? "signal" : "signals"), "", true, any, false);
        file_row.widget->setToolTip(any ? QString::fromStdString(channels.front().path.string()) : label);
        layout->addWidget(file_row.widget);
        FileBoxes file{file_row.box, {}};
        for (PlotChannel& channel : channels) {
            const QString name = QString::fromStdString(channel.name);
            const Row row = _make_row("    " + name, QString::number(channel.n_samples),
                                      QString::fromStdString(channel.dtype), false, true, true);
            row.widget->setToolTip(QString::fromStdString(channel.file_name) + "  /  " + name);
            layout->addWidget(row.widget);
            // clicked is emitted for user clicks but not for setChecked, so ticks set by the
            // handlers do not come back here. The lambda holds the box itself and not its entry in
            // _channel_boxes, which may move as that vector grows.
            connect(row.box, &QAbstractButton::clicked, this, [this, box = row.box] { _on_channel_clicked(box); });
            file.channels.push_back(row.box);
            // The move comes after the labels and tooltip have read the channel's name, type and
            // file name.
            _channel_boxes.push_back({row.box, std::move(channel), row.order});
        }
        // A file without channels gets a disabled box and no handler.
        if (any) connect(file.box, &QAbstractButton::clicked, this, [this, box = file.box] { _on_file_clicked(box); });
        _file_boxes.push_back(std::move(file));
    }
    layout->addStretch(1);
    return list;
}

PlotSignalSelectDialog::Row PlotSignalSelectDialog::_make_row(const QString& name, const QString& samples,
                                                              const QString& dtype, bool bold, bool enabled,
                                                              bool with_order) {
    auto* widget = new QWidget;
    widget->setObjectName("plotSignalRow");
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(6, 6, 10, 6);
    layout->setSpacing(10);

    auto* box = new VisibleCheckBox(widget);
    box->setEnabled(enabled);
    box->setToolTip("Select this signal to plot");
    layout->addWidget(box);

    auto* name_label = new QLabel(name, widget);
    name_label->setObjectName("plotSignalName");
    QFont font = name_label->font();
    font.setBold(bold);
    font.setPointSize(13);
    name_label->setFont(font);
    name_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(name_label, 1);

    // Stays null for file rows, which have no place in the order; only rows stored in
    // _channel_boxes are asked for this label.
    QLabel* order = nullptr;
    if (with_order) {
        order = new QLabel(widget);
        order->setObjectName("plotSignalOrder");
        order->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        order->setMinimumWidth(28);
        order->setToolTip("Selection order (plotted from top to bottom)");
        layout->addWidget(order);
    }
    auto* samples_label = new QLabel(samples, widget);
    samples_label->setMinimumWidth(110);
    samples_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(samples_label);
    auto* type_label = new QLabel(dtype, widget);
    type_label->setMinimumWidth(90);
    layout->addWidget(type_label);
    return {widget, box, order};
}

// Returns whether the box is in the order afterwards. One already there succeeds even at the limit
// and keeps its place; a new one is turned away once the limit is reached.
bool PlotSignalSelectDialog::_add_to_order(VisibleCheckBox* box) {
    if (std::find(_selection_order.begin(), _selection_order.end(), box) != _selection_order.end()) return true;
    if (static_cast<int>(_selection_order.size()) >= _max_signals) return false;
    _selection_order.push_back(box);
    return true;
}

void PlotSignalSelectDialog::_remove_from_order(VisibleCheckBox* box) {
    // The remaining boxes keep their relative order and close the gap: after removing the second
    // of three, the third becomes number 2.
    _selection_order.erase(std::remove(_selection_order.begin(), _selection_order.end(), box), _selection_order.end());
}

// Goes through all the rows, because removing one selection changes the number of each later one.
void PlotSignalSelectDialog::_refresh_order_labels() {
    for (const ChannelRow& row : _channel_boxes) {
        const auto it = std::find(_selection_order.begin(), _selection_order.end(), row.box);
        row.order->setText(it == _selection_order.end() ? QString()
                                                        : QString::number(it - _selection_order.begin() + 1));
    }
}

// The pointer leads into _file_boxes and holds only until that vector changes.
const PlotSignalSelectDialog::FileBoxes* PlotSignalSelectDialog::_file_of_channel(const VisibleCheckBox* box) const {
    for (const FileBoxes& file : _file_boxes) {
        if (std::find(file.channels.begin(), file.channels.end(), box) != file.channels.end()) return &file;
    }
    return nullptr;
}

void PlotSignalSelectDialog::_on_channel_clicked(VisibleCheckBox* box) {
    if (_updating) return;
    _updating = true;
    // The box has already switched when clicked arrives, so isChecked gives the new state.
    if (box->isChecked()) {
        if (!_add_to_order(box)) box->setChecked(false);  // the limit holds
    } else {
        _remove_from_order(box);
    }
    if (const FileBoxes* file = _file_of_channel(box)) _sync_file_box(*file);
    _update_count();
    _updating = false;
}

void PlotSignalSelectDialog::_on_file_clicked(VisibleCheckBox* file_box) {
    if (_updating) return;
    _updating = true;
    const auto file = std::find_if(_file_boxes.begin(), _file_boxes.end(),
                                   [file_box](const FileBoxes& f) { return f.box == file_box; });
    if (file != _file_boxes.end()) {
        const auto& boxes = file->channels;
        // The decision rests on the channel boxes, since the click has already changed the file
        // box itself. One ticked channel is enough to make the click clear the whole file.
        const bool any_checked = std::any_of(boxes.begin(), boxes.end(), [](auto* b) { return b->isChecked(); });
        if (any_checked) {
            for (VisibleCheckBox* b : boxes) {
                b->setChecked(false);
                _remove_from_order(b);
            }
        } else {
            for (VisibleCheckBox* b : boxes) {
                if (b->isChecked()) continue;
                // Channels are added from the top until the limit is met. With a limit of 4 and 2
                // chosen in other files, a file of 5 channels gets its first 2 ticked and its box
                // ends up partly checked.
                if (!_add_to_order(b)) break;
                b->setChecked(true);
            }
        }
        // Replaces the state the click gave the file box with the one its channels call for; if
        // the limit let none in, it returns to unchecked.
        _sync_file_box(*file);
    }
    _update_count();
    _updating = false;
}

void PlotSignalSelectDialog::_sync_file_box(const FileBoxes& file) {
    if (file.channels.empty()) return;
    const auto checked =
        std::count_if(file.channels.begin(), file.channels.end(), [](auto* b) { return b->isChecked(); });
    // Holds back the file box's own signals until this method returns, so adjusting its state
    // looks like no user action to listeners.
    const QSignalBlocker block(file.box);
    if (checked == 0)
        file.box->setCheckState(Qt::Unchecked);
    else if (checked == static_cast<long>(file.channels.size()))
        file.box->setCheckState(Qt::Checked);
    else
        file.box->setCheckState(Qt::PartiallyChecked);
}

void PlotSignalSelectDialog::_update_count() {
    const int n = static_cast<int>(_selection_order.size());
    _count->setText(QString("Selected: %1 / %2").arg(n).arg(_max_signals));
    // At least one signal is required before the dialog can be accepted through this button.
    _ok->setEnabled(n > 0);
    _refresh_order_labels();
}

// The outer loop follows the selection order and the inner one finds each box's channel, so the
// result runs from top to bottom of the plot. Channels are copied, which leaves the dialog's own
// data intact. The selection is returned however the dialog was closed, so the caller has to check
// for a cancel.
std::vector<PlotChannel> PlotSignalSelectDialog::selected_channels() const {
    std::vector<PlotChannel> out;
    for (VisibleCheckBox* box : _selection_order) {
        for (const ChannelRow& row : _channel_boxes) {
            if (row.box == box) out.push_back(row.channel);
        }
    }
    return out;
}

}  // namespace tavrel
