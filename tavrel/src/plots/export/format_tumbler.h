#pragma once
// The save cluster's format chooser: a Qt Quick tumbler of SVG, PNG and JPG when Qt Quick and its
// QML file are there, else three labels turned by the mouse wheel.

#include <QObject>
#include <QString>
#include <QWidget>
#include <array>

class QLabel;
class QQuickWidget;
class QWheelEvent;

namespace tavrel {

/// The formats offered, in the tumbler's order.
inline constexpr std::array<const char*, 3> SAVE_FORMATS = {"SVG", "PNG", "JPG"};

/// Upper case, with "JPEG" read as "JPG".
QString normalised_format(const QString& format);

/// The tumbler's QML file in the resources folder.
QString format_tumbler_qml_file();

/// Every Qt Quick window of the process draws with the software renderer, which the embedded
/// tumbler view relies on; call it before the first window is created.
void configure_qt_quick_for_widgets();

/// The chosen format, shared with QML as the context object "saveFormat".
class PlotSaveFormat : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString format READ format WRITE set_format NOTIFY formatChanged)
  public:
    using QObject::QObject;
    QString format() const { return _format; }
    /// Normalised; a value outside SAVE_FORMATS, or the current one, changes nothing.
    void set_format(const QString& value);

  signals:
    void formatChanged(const QString& format);

  private:
    QString _format = "PNG";
};

class FormatTumbler : public QWidget {
    Q_OBJECT
  public:
    /// qml_file: the tumbler's QML; when it does not load, the label fallback is built.
    explicit FormatTumbler(QWidget* parent = nullptr, const QString& qml_file = format_tumbler_qml_file());

    QString current_format() const { return _choice->format(); }
    PlotSaveFormat* choice() const { return _choice; }
    /// The embedded QML view, or nullptr in the fallback.
    QQuickWidget* quick_view() const { return _quick; }
    /// The fallback's labels top to bottom (null when the QML tumbler is used).
    std::array<QLabel*, 3> labels() const { return _labels; }

  protected:
    void wheelEvent(QWheelEvent* event) override;

  private:
    bool _try_qml(const QString& qml_file);
    void _build_fallback();
    void _refresh_fallback();

    PlotSaveFormat* _choice = nullptr;
    QQuickWidget* _quick = nullptr;
    std::array<QLabel*, 3> _labels{};
    int _index = 1;
};

}  // namespace tavrel
