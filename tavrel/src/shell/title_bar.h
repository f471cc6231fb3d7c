#pragma once
// The title bar of a frameless window: its icon, title, minimise and close buttons, and
// dragging the window by the bar.

#include <QPoint>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace tavrel {

class TitleBar : public QWidget {
    Q_OBJECT
  public:
    /// Builds the bar inside host, which it moves, minimises and closes. The title follows the
    /// host's window title.
    explicit TitleBar(QWidget* host);

    void set_title(const QString& text);

    QToolButton* icon_button() const { return _icon; }
    QLabel* title_label() const { return _title; }
    QPushButton* minimize_button() const { return _minimize; }
    QPushButton* close_button() const { return _close; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void _show_identity();

    QWidget* _host;
    std::optional<QPoint> _drag_offset;
    QToolButton* _icon = nullptr;
    QLabel* _title = nullptr;
    QPushButton* _minimize = nullptr;
    QPushButton* _close = nullptr;
};

}  // namespace tavrel
