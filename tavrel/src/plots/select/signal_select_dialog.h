#pragma once
// Lets the user tick the channels to plot, a whole file at once or one by one, numbers them in
// the order they were ticked, and never lets more than the limit be ticked.

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

#include "signals/plot_channels.h"

class QLabel;
class QPushButton;
class QWidget;

namespace tavrel {

class VisibleCheckBox;

inline constexpr int TIME_DOMAIN_MAX_SIGNALS = 16;
inline constexpr int OTHER_PLOT_MAX_SIGNALS = 8;

/// One group of the dialog: a file label and that file's channels.
using ChannelGroup = std::pair<QString, std::vector<PlotChannel>>;

class PlotSignalSelectDialog : public QDialog {
    Q_OBJECT
  public:
    PlotSignalSelectDialog(QWidget* parent, const QString& plot_title, std::vector<ChannelGroup> channels_by_file,
                           int max_signals);

    /// The ticked channels in the order they were ticked.
    std::vector<PlotChannel> selected_channels() const;

    // For tests and the stylesheet: the widgets a user sees.
    struct FileBoxes {
        VisibleCheckBox* box;
        std::vector<VisibleCheckBox*> channels;
    };
    struct ChannelRow {
        VisibleCheckBox* box;
        PlotChannel channel;
        QLabel* order;
    };
    const std::vector<FileBoxes>& file_boxes() const { return _file_boxes; }
    const std::vector<ChannelRow>& channel_rows() const { return _channel_boxes; }
    QLabel* count_label() const { return _count; }
    QPushButton* ok_button() const { return _ok; }
    QLabel* intro_label() const { return _intro; }

  private:
    struct Row {
        QWidget* widget;
        VisibleCheckBox* box;
        QLabel* order;
    };
    Row _make_row(const QString& name, const QString& samples, const QString& dtype, bool bold, bool enabled,
                  bool with_order);
    QWidget* _build_list(std::vector<ChannelGroup>& channels_by_file);

    bool _add_to_order(VisibleCheckBox* box);
    void _remove_from_order(VisibleCheckBox* box);
    void _refresh_order_labels();
    void _on_channel_clicked(VisibleCheckBox* box);
    void _on_file_clicked(VisibleCheckBox* file_box);
    void _sync_file_box(const FileBoxes& file);
    const FileBoxes* _file_of_channel(const VisibleCheckBox* box) const;
    void _update_count();

    int _max_signals;
    bool _updating = false;
    std::vector<VisibleCheckBox*> _selection_order;
    std::vector<FileBoxes> _file_boxes;
    std::vector<ChannelRow> _channel_boxes;
    QLabel* _intro = nullptr;
    QLabel* _count = nullptr;
    QPushButton* _ok = nullptr;
};

}  // namespace tavrel
