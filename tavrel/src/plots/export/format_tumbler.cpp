/*
 * Lets the user pick an image format and keeps the choice in one PlotSaveFormat object, which is
 * also shared with QML. The constructor tries the QML view first and builds three labels only if
 * that fails; _quick staying null marks the fallback from then on. In the fallback the wheel moves
 * _index, and _refresh_fallback redraws the labels and passes the middle one to the choice.
 */
#include "plots/export/format_tumbler.h"

#include <QFileInfo>
#include <QLabel>
#include <QQmlContext>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "shell/resource_folders.h"

namespace tavrel {
namespace {

constexpr int TUMBLER_WIDTH = 56;
constexpr int TUMBLER_HEIGHT = 64;
constexpr int FORMAT_COUNT = static_cast<int>(SAVE_FORMATS.size());
const QColor TUMBLER_BACKGROUND(0xED, 0xED, 0xED);

// Compares as text and minds case, so the argument must already be normalised; -1 means the format
// is not offered.
int format_index(const QString& format) {
    const auto it = std::find(SAVE_FORMATS.begin(), SAVE_FORMATS.end(), format);
    return it == SAVE_FORMATS.end() ? -1 : static_cast<int>(it - SAVE_FORMATS.begin());
}

}  // namespace

QString normalised_format(const QString& format) {
    const QString upper = format.toUpper();
    return upper == "JPEG" ? QStringLiteral("JPG") : upper;
}

QString format_tumbler_qml_file() {
    return ResourceFolders::found().resources + "/qml/format_tumbler.qml";
}

void configure_qt_quick_for_widgets() {
    // Once the scene graph runs the choice is fixed, and asking again only prints a warning.
    if (QQuickWindow::sceneGraphBackend() != QLatin1String("software"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void PlotSaveFormat::set_format(const QString& value) {
    const QString format = normalised_format(value);
    if (format_index(format) < 0 || format == _format) return;
    // Stored before the signal, so a slot that calls format() already sees the new value.
    _format = format;
    emit formatChanged(_format);
}

FormatTumbler::FormatTumbler(QWidget* parent, const QString& qml_file)
    : QWidget(parent), _choice(new PlotSaveFormat(this)) {
    setObjectName("plotFormatTumbler");
    setFixedSize(TUMBLER_WIDTH, TUMBLER_HEIGHT);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!_try_qml(qml_file)) _build_fallback();
}

bool FormatTumbler::_try_qml(const QString& qml_file) {
    if (!QFileInfo(qml_file).isFile()) return false;
    // The renderer has to be chosen before the view below creates its Quick window.
    configure_qt_quick_for_widgets();
    auto* view = new QQuickWidget(this);
    view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    view->setClearColor(TUMBLER_BACKGROUND);
    // Set before the source is loaded, so that bindings to saveFormat resolve while the QML is
    // being created.
    view->rootContext()->setContextProperty("saveFormat", _choice);
    view->setSource(QUrl::fromLocalFile(qml_file));
    if (!view->errors().isEmpty()) {
        // _quick is still null here, so the constructor goes on to the labels and wheelEvent
        // serves them.
        view->deleteLater();
        return false;
    }
    view->setFixedSize(TUMBLER_WIDTH, TUMBLER_HEIGHT);
    layout()->addWidget(view);
    _quick = view;
    return true;
}

void FormatTumbler::_build_fallback() {
    for (QLabel*& label : _labels) {
        label = new QLabel(this);
        label->setAlignment(Qt::AlignCenter);
        layout()->addWidget(label);
    }
    setStyleSheet("QWidget#plotFormatTumbler { background: #EDEDED; border: 1px solid #8A8A8A; }");
    // A plain QWidget paints its style-sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // Index 1 is PNG, the same format PlotSaveFormat starts with, so this first refresh emits no
    // signal.
    _index = 1;
    _refresh_fallback();
}

void FormatTumbler::_refresh_fallback() {
    for (int row = 0; row < FORMAT_COUNT; ++row) {
        // Row 1 shows the current format, with its neighbours above and below. FORMAT_COUNT is
        // added so that the remainder is not negative: at _index 0 (SVG), row 0 gives (0 + 0 - 1 +
        // 3) % 3 = 2, which is JPG.
        const int shown = (_index + row - 1 + FORMAT_COUNT) % FORMAT_COUNT;
        _labels[static_cast<std::size_t>(row)]->setText(SAVE_FORMATS[static_cast<std::size_t>(shown)]);
        _labels[static_cast<std::size_t>(row)]->setStyleSheet(
            row == 1 ? "color: #1A1A1A; font-weight: 700; font-size: 11pt;" : "color: #8A8A8A; font-size: 8pt;");
    }
    _choice->set_format(SAVE_FORMATS[static_cast<std::size_t>(_index)]);
}

void FormatTumbler::wheelEvent(QWheelEvent* event) {
    if (_quick) {
        QWidget::wheelEvent(event);
        return;
    }
    const int dy = event->angleDelta().y();
    if (dy == 0) {
        // Purely horizontal scrolling is left to the parent widget.
        event->ignore();
        return;
    }
    // One place per event whatever its size: a turn away from the user goes back one format.
    _index = (_index + (dy > 0 ? -1 : 1) + FORMAT_COUNT) % FORMAT_COUNT;
    _refresh_fallback();
    event->accept();
}

}  // namespace tavrel
