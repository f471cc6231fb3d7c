#include "shell/theme.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <array>

namespace tavrel {

namespace {

// The roles whose default colours the template is written with, in substitution order. The
// two plot roles have no say in the chrome.
constexpr std::array<std::string_view, 8> STYLED_ROLES = {"window",      "chrome", "title",  "accent",
                                                          "accent_text", "text",   "button", "border"};

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString default_color(std::string_view role) {
    for (const ColorRole& entry : DEFAULT_COLORS)
        if (entry.role == role) return latin1(entry.color);
    return {};
}

// The role's colour in colors. A text that names no colour (only a hand-edited configuration
// file can hold one) paints as the role's default, so the chrome never turns black.
QString painted(const ColorMap& colors, std::string_view role) {
    const std::string* given = colors.find(std::string(role));
    const QString text = given ? QString::fromStdString(*given) : QString();
    return QColor::isValidColorName(text) ? text : default_color(role);
}

QString placeholder(std::string_view role) {
    return "@" + latin1(role) + "@";
}

}  // namespace

QString app_style_sheet_template() {
    QFile file(":/theme/app.qss");
    if (!file.open(QIODevice::ReadOnly)) return {};  // compiled in: cannot fail in a working build
    return QString::fromUtf8(file.readAll());
}

QString theme_style_sheet(const ColorMap& colors) {
    QString sheet = app_style_sheet_template();
    // Every default becomes a placeholder first, so a chosen colour that equals a later role's
    // default is not picked up by that role's pass.
    for (std::string_view role : STYLED_ROLES) sheet.replace(default_color(role), placeholder(role));
    for (std::string_view role : STYLED_ROLES) sheet.replace(placeholder(role), painted(colors, role));
    return sheet;
}

QPalette theme_palette(const ColorMap& colors) {
    const auto role = [&colors](std::string_view name) { return QColor(painted(colors, name)); };
    QPalette palette;
    palette.setColor(QPalette::Window, role("window"));
    palette.setColor(QPalette::WindowText, role("text"));
    palette.setColor(QPalette::Base, QColor("#16202c"));
    palette.setColor(QPalette::AlternateBase, role("chrome"));
    palette.setColor(QPalette::Text, role("text"));
    palette.setColor(QPalette::Button, role("button"));
    palette.setColor(QPalette::ButtonText, role("text"));
    palette.setColor(QPalette::Highlight, role("accent"));
    palette.setColor(QPalette::HighlightedText, role("accent_text"));
    palette.setColor(QPalette::ToolTipBase, QColor("#243447"));
    palette.setColor(QPalette::ToolTipText, role("text"));
    const QColor disabled("#7a8b9c");
    for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, text, disabled);
    return palette;
}

QFont theme_font() {
    QFont font(QStringList{THEME_FONT_FAMILY, THEME_FALLBACK_FAMILY}, THEME_FONT_POINTS);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void apply_theme(QApplication& app, const ColorMap& colors) {
    set_current_colors(colors);
    const ColorMap current = current_colors();
    QApplication::setStyle("Fusion");
    QApplication::setFont(theme_font());
    QApplication::setPalette(theme_palette(current));
    app.setStyleSheet(theme_style_sheet(current));
}

}  // namespace tavrel
