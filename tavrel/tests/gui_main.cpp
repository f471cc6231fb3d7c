// GUI tests run offscreen inside one application object, in the look the program starts with.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "shell/theme.h"

namespace {

// A primary offscreen screen larger than the plot windows' default sizes, so that windows open
// at their configured size; tests of windows too large for the screen configure larger ones.
// Beside it, apart so that no window strays onto them, a desktop and a laptop screen narrower
// than the default plot width, for tests that place a window's parent there. The platform
// orders its screens by name and takes the first as the primary one.
constexpr const char* OFFSCREEN_SCREENS = R"({"screens": [
    {"name": "test", "x": 0, "y": 0, "width": 3840, "height": 2400, "logicalDpi": 96},
    {"name": "test-desktop", "x": 10000, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96},
    {"name": "test-laptop", "x": 20000, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96}]})";

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir config_dir;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        const QString path = config_dir.filePath("offscreen.json");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(OFFSCREEN_SCREENS) > 0) {
            file.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    QApplication app(argc, argv);
    // As at start-up: the tests measure what users see.
    tavrel::apply_theme(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
