// The dark theme: merging colours, the palette, the style sheet's substitution, the font, and
// open widgets taking a new map at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFontInfo>
#include <QImage>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <algorithm>

#include "app_look_guard.h"
#include "shell/theme.h"

namespace tavrel {
namespace {

// Gives colour maps to the theme functions and reads back the current map, the style sheet, the
// palette, the font and painted pixels. Some tests only compute a result, passing a map through
// merge_colors and then theme_style_sheet or theme_palette. The others call apply_theme on qApp,
// whose look is shared by the whole process, so a test that starts from the defaults applies them
// itself first. The baselines are merge_colors() without an argument and
// app_style_sheet_template().
class ThemeTest : public ::testing::Test {
    // GoogleTest builds a new fixture for each test, so this guard is constructed before the test
    // body and destroyed after it, even when an ASSERT leaves the body early.
    testing::AppLookGuard _look;
};

// The map holds just the listed roles, and a role listed twice keeps its last colour. Defaults for
// the other roles come in later, through merge_colors or apply_theme.
ColorMap colors(std::initializer_list<std::pair<std::string, std::string>> entries) {
    ColorMap map;
    for (const auto& [role, color] : entries) map.insert_or_assign(role, color);
    return map;
}

// The declarations of the first rule whose selector list is exactly selector.
QString rule(const QString& sheet, const QString& selector) {
    // The newline in front and the brace behind tie the match to the start of a line and the end
    // of the selector list, so "QDialog" is not found inside "QDialog QLabel {".
    const qsizetype at = sheet.indexOf("\n" + selector + " {");
    // A missing rule gives an empty string, which contains none of the expected declarations, so
    // the caller's check fails.
    if (at < 0) return {};
    const qsizetype open = sheet.indexOf('{', at);
    // Takes the text strictly between the braces: with '{' at 10 and '}' at 30 this is mid(11,
    // 19), positions 11 to 29. Rules in a Qt style sheet do not nest, so the first '}' closes this
    // one.
    return sheet.mid(open + 1, sheet.indexOf('}', open) - open - 1);
}

TEST_F(ThemeTest, TemplateIsOneCompleteSheetWithEveryRoleDefault) {
    const QString sheet = app_style_sheet_template();
    // Stops here on an empty sheet, which would pass the check for leftover placeholders.
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_FALSE(sheet.contains('@'));  // the placeholders' mark
    for (const ColorRole& role : DEFAULT_COLORS) {
        // Plot roles need not occur in the sheet; EntriesThatChangeNothing shows that setting them
        // leaves it unchanged. The text is read by explicit length, so it needs no terminating
        // null.
        if (QString::fromLatin1(role.role.data(), role.role.size()).startsWith("plot_")) continue;
        EXPECT_TRUE(sheet.contains(QString::fromLatin1(role.color.data(), role.color.size()))) << role.role;
    }
}

TEST_F(ThemeTest, NoColoursOrAnEmptyMapGiveExactlyTheDefaultLook) {
    for (bool with_map : {false, true}) {
        // Both call forms must give the same look. The second pass also has to restore the sheet
        // that the first pass cleared.
        with_map ? apply_theme(*qApp, ColorMap{}) : apply_theme(*qApp);
        EXPECT_EQ(current_colors(), merge_colors());
        EXPECT_EQ(qApp->styleSheet(), app_style_sheet_template());
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor("#1a2330"));
        // Cleared only after the sheet has been compared above.
        qApp->setStyleSheet({});  // a style sheet wraps the style and hides its name
        EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    }
}

TEST_F(ThemeTest, EntriesThatChangeNothing) {
    struct Case {
        const char* what;
        ColorMap given;
    };
    const Case cases[] = {
        {"unknown role", colors({{"bogus", "#ff0000"}})},
        {"empty text", colors({{"text", ""}})},
        {"plot roles", colors({{"plot_background", "#ff0000"}, {"plot_foreground", "#00ff00"}})},
    };
    // Computed from the merged defaults without touching the application, so it does not depend on
    // what an earlier call applied.
    const QPalette defaults = theme_palette(merge_colors());
    for (const Case& c : cases) {
        // The plot roles must stay the last case: the check after the loop reads the map that this
        // call leaves behind.
        apply_theme(*qApp, c.given);
        EXPECT_EQ(qApp->styleSheet(), app_style_sheet_template()) << c.what;
        EXPECT_EQ(QApplication::palette(), defaults) << c.what;
    }
    // The plot roles are still kept and shown with the others.
    EXPECT_EQ(current_colors().at("plot_background"), "#ff0000");
}

// A chosen colour equal to another role's default is substituted once, whichever of the two
// roles comes first in the table.
TEST_F(ThemeTest, ChosenColourEqualToAnotherRolesDefaultIsNotSubstitutedAgain) {
    struct Case {
        ColorMap given;
        const char* selector;
        const char* expected;
    };
    // In the third case window becomes #223044, which is also chrome's default, while chrome
    // becomes #abcdef. Replacing role by role in the finished text would turn the new window
    // colour into #abcdef too. The border cases set the same trap with #4d6a84 and #1a2330, in
    // both directions.
    const Case cases[] = {
        {colors({{"window", "#223044"}}), "QMainWindow", "background: #223044"},
        {colors({{"window", "#223044"}}), "QToolBar", "background: #223044"},
        {colors({{"window", "#223044"}, {"chrome", "#abcdef"}}), "QMainWindow", "background: #223044"},
        {colors({{"window", "#223044"}, {"chrome", "#abcdef"}}), "QToolBar", "background: #abcdef"},
        {colors({{"window", "#223044"}, {"chrome", "#abcdef"}}), "QDialog", "background: #abcdef"},
        {colors({{"window", "#4d6a84"}, {"border", "#00ff00"}}), "QMainWindow", "background: #4d6a84"},
        {colors({{"window", "#4d6a84"}, {"border", "#00ff00"}}), "QMainWindow", "border: 1px solid #00ff00"},
        {colors({{"border", "#1a2330"}, {"window", "#00ff00"}}), "QMainWindow", "border: 1px solid #1a2330"},
        {colors({{"border", "#1a2330"}, {"window", "#00ff00"}}), "QMainWindow", "background: #00ff00"},
    };
    for (const Case& c : cases) {
        const QString sheet = theme_style_sheet(merge_colors(c.given));
        // Looks inside one rule, because the same colour may well stand elsewhere in the sheet.
        EXPECT_TRUE(rule(sheet, c.selector).contains(c.expected)) << c.selector << ": " << c.expected;
    }
}

TEST_F(ThemeTest, RolesReachIndicatorsInputsAndViews) {
    struct Case {
        const char* role;
        const char* selector;
    };
    // Each selector must repeat the sheet's selector list character for character, commas and
    // order included, or rule() finds nothing.
    const Case cases[] = {
        {"border", "QCheckBox::indicator:indeterminate"},
        {"title", "QCheckBox::indicator"},
        {"title", "QWidget#titleBar"},
        {"window", "QComboBox, QDoubleSpinBox, QSpinBox, QLineEdit"},
        {"window", "QTextEdit, QTextBrowser"},
        {"window", "QTreeWidget"},
        {"window", "QWidget#plotSignalList"},
        {"window", "QCheckBox::indicator:disabled"},
    };
    for (const Case& c : cases) {
        const QString sheet = theme_style_sheet(merge_colors(colors({{c.role, "#123456"}})));
        EXPECT_TRUE(rule(sheet, c.selector).contains("background: #123456")) << c.role << " -> " << c.selector;
    }
}

TEST_F(ThemeTest, PaletteTakesTheRolesAndItsFixedColours) {
    // Eight different colours, so a palette entry fed from the wrong role shows up as a mismatch.
    const ColorMap map = merge_colors(colors({{"window", "#010101"},
                                              {"chrome", "#020202"},
                                              {"title", "#030303"},
                                              {"accent", "#040404"},
                                              {"accent_text", "#050505"},
                                              {"text", "#060606"},
                                              {"button", "#070707"},
                                              {"border", "#080808"}}));
    const QPalette palette = theme_palette(map);
    struct Case {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
        const char* color;
    };
    // Base, ToolTipBase and the three disabled text entries expect colours that are not in the
    // map: these are the fixed ones. The disabled group differs only in its text; its Window still
    // follows the role.
    const Case cases[] = {
        {QPalette::Active, QPalette::Window, "#010101"},
        {QPalette::Inactive, QPalette::WindowText, "#060606"},
        {QPalette::Active, QPalette::Base, "#16202c"},
        {QPalette::Disabled, QPalette::AlternateBase, "#020202"},
        {QPalette::Active, QPalette::Text, "#060606"},
        {QPalette::Active, QPalette::Button, "#070707"},
        {QPalette::Active, QPalette::ButtonText, "#060606"},
        {QPalette::Active, QPalette::Highlight, "#040404"},
        {QPalette::Active, QPalette::HighlightedText, "#050505"},
        {QPalette::Active, QPalette::ToolTipBase, "#243447"},
        {QPalette::Active, QPalette::ToolTipText, "#060606"},
        {QPalette::Disabled, QPalette::WindowText, "#7a8b9c"},
        {QPalette::Disabled, QPalette::Text, "#7a8b9c"},
        {QPalette::Disabled, QPalette::ButtonText, "#7a8b9c"},
        {QPalette::Disabled, QPalette::Window, "#010101"},
    };
    // QColor::name() returns lower-case #rrggbb, so the expected strings must be written that way.
    for (const Case& c : cases) EXPECT_EQ(palette.color(c.group, c.role).name(), c.color) << c.group << "/" << c.role;
}

TEST_F(ThemeTest, TextThatNamesNoColourPaintsAsTheDefaultButIsKept) {
    // The map keeps the text as given, while the sheet and the palette both fall back to the
    // role's default.
    apply_theme(*qApp, colors({{"window", "no colour"}}));
    EXPECT_EQ(current_colors().at("window"), "no colour");
    EXPECT_EQ(qApp->styleSheet(), app_style_sheet_template());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor("#1a2330"));
}

TEST_F(ThemeTest, FontFallsBackToAPackagedSansSerifAtTheSameSize) {
    apply_theme(*qApp);
    const QFont font = QApplication::font();
    EXPECT_EQ(font.families().value(0), THEME_FONT_FAMILY);
    EXPECT_EQ(font.pointSize(), THEME_FONT_POINTS);
    // QFont holds only the request; QFontInfo reports the font the system actually matched, which
    // may be the fallback where the first family is not installed.
    const QFontInfo shown(font);
    EXPECT_TRUE(shown.family() == THEME_FONT_FAMILY || shown.family() == THEME_FALLBACK_FAMILY)
        << shown.family().toStdString();
    EXPECT_EQ(shown.pointSize(), THEME_FONT_POINTS);
}

TEST_F(ThemeTest, AnOpenWindowTakesANewMapAtOnce) {
    apply_theme(*qApp);
    QDialog dialog;
    dialog.resize(200, 100);
    dialog.show();
    // The middle of the 200 by 100 dialog, which has no child widgets, so the pixel is plain
    // background.
    const QPoint inside(100, 50);
    EXPECT_EQ(dialog.grab().toImage().pixelColor(inside), QColor("#223044"));
    apply_theme(*qApp, colors({{"chrome", "#804020"}}));
    // The same dialog is grabbed again without being closed or rebuilt, so the new colour must
    // have reached the existing widget.
    EXPECT_EQ(dialog.grab().toImage().pixelColor(inside), QColor("#804020"));
}

// The themed spin boxes' padding leaves their step buttons room for the arrows: each button
// shows a glyph in the light text colour.
TEST_F(ThemeTest, SpinBoxesShowTheirStepArrows) {
    apply_theme(*qApp);
    QSpinBox ints;
    QDoubleSpinBox reals;
    // The casts give both addresses one type; the braced list could not be deduced from two
    // different pointer types.
    for (QAbstractSpinBox* box : {static_cast<QAbstractSpinBox*>(&ints), static_cast<QAbstractSpinBox*>(&reals)}) {
        SCOPED_TRACE(box->metaObject()->className());
        box->resize(160, box->sizeHint().height());
        box->show();
        QStyleOptionSpinBox option;
        // The widget's own initStyleOption is protected, so the option is filled by hand with what
        // the style needs to place the buttons.
        option.initFrom(box);
        option.subControls = QStyle::SC_All;
        option.frame = true;
        const QImage image = box->grab().toImage();
        for (QStyle::SubControl button : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
            // The rectangle is in the box's own coordinates and is used directly as image
            // coordinates, which assumes a device pixel ratio of 1.
            const QRect rect = box->style()->subControlRect(QStyle::CC_SpinBox, &option, button, box);
            int lightest = 0;
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    lightest = std::max(lightest, qGray(image.pixel(x, y)));
            // One light pixel is enough to prove the glyph. On the qGray scale a dark colour such
            // as #223044 gives only 46, so a button without its arrow stays far below 160.
            EXPECT_GT(lightest, 160) << "button " << button;
        }
    }
}

}  // namespace
}  // namespace tavrel
