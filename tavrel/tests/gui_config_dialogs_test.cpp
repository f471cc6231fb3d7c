// The colour and parameter dialogs and the configuration commands of the main window, driven
// through their widgets.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/config_commands.h"
#include "app/main_window.h"
#include "app_look_guard.h"
#include "config/config_file.h"
#include "config/folders.h"
#include "config/parameter_configuration_dialog.h"
#include "config/system_colors_dialog.h"
#include "config/system_configuration_dialog.h"
#include "config/theme_colors.h"
#include "output_test_support.h"
#include "scripted_ui.h"
#include "shell/theme.h"
#include "test_support.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using kaldex::testing::TempDir;
using testing::ScriptedUi;

/// A colour chooser that records its title and answers with a fixed colour.
struct FakeChooser {
    // The colour is only the first answer. A test may assign `answer` between clicks, and an
    // invalid QColor plays the part of a cancelled chooser.
    explicit FakeChooser(QColor color) : answer(color) {}
    QColor answer;
    QStringList titles;
    // The returned function captures `this` and reads `answer` at call time, so one chooser
    // follows later changes to the fake. The fake must therefore outlive every click that can
    // reach the chooser.
    ColorChooser chooser() {
        return [this](QWidget*, const QColor&, const QString& title) {
            titles << title;
            return answer;
        };
    }
};

/// The value labels of a form, by row label.
QMap<QString, QString> form_texts(QWidget* page) {
    // Gathers the rows of all forms below the page into one map. If two forms used the same row
    // label, the later one would replace the earlier.
    QMap<QString, QString> texts;
    for (QFormLayout* form : page->findChildren<QFormLayout*>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
            auto* value = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::FieldRole)->widget());
            // Rows whose field is not a plain label are left out. Looking up an absent row yields
            // an empty string, so a missing row fails a comparison instead of crashing the test.
            if (label && value) texts.insert(label->text(), value->text());
        }
    }
    return texts;
}

// Matches the whole text, case included, on labels at any depth and whether or not they are
// visible.
bool shows_label(QWidget* page, const QString& text) {
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->text() == text) return true;
    return false;
}

TEST(SystemColorsDialog, SwatchesFollowTheContrastRuleAndTheChooser) {
    // Only two colours are given, yet the dialog reports ten: the others are filled in from the
    // defaults.
    ColorMap colors;
    colors.insert_or_assign("window", "#FFFFFF");
    colors.insert_or_assign("text", "#101010");
    SystemColorsDialog dialog(nullptr, colors);
    EXPECT_EQ(dialog.windowTitle(), "System colors");
    EXPECT_EQ(dialog.colors().size(), 10u);
    QPushButton* light = dialog.swatch("window");
    // The colour went in as "#FFFFFF". Lower case here shows that the dialog keeps its own
    // normalised spelling and not the text it was given.
    EXPECT_EQ(light->text(), "#ffffff");
    // White gets the dark lettering and #101010 gets the light one, so the two given colours cover
    // both sides of the contrast rule.
    EXPECT_TRUE(light->styleSheet().contains("color: #062328"));
    EXPECT_TRUE(light->styleSheet().contains("font-weight: 600"));
    EXPECT_TRUE(light->styleSheet().contains("border: 1px solid #4d6a84"));
    EXPECT_TRUE(dialog.swatch("text")->styleSheet().contains("color: #f4f8fb"));
    EXPECT_EQ(dialog.swatch("accent_text"), nullptr);  // no row of its own

    FakeChooser fake{QColor(255, 255, 255)};
    dialog.set_color_chooser(fake.chooser());
    QTest::mouseClick(dialog.swatch("plot_background"), Qt::LeftButton);
    EXPECT_EQ(fake.titles, QStringList{"Choose plot background"});
    // One click has to change the stored colour, the swatch's caption and its lettering together.
    // The white answer makes the last of these visible.
    EXPECT_EQ(dialog.colors().at("plot_background"), "#ffffff");
    EXPECT_EQ(dialog.swatch("plot_background")->text(), "#ffffff");
    EXPECT_TRUE(dialog.swatch("plot_background")->styleSheet().contains("color: #062328"));

    fake.answer = QColor();  // cancelled
    QTest::mouseClick(dialog.swatch("accent"), Qt::LeftButton);
    // Cancelling leaves the default accent, which was never given or chosen in this test.
    EXPECT_EQ(dialog.colors().at("accent"), "#1aa3c4");

    QTest::mouseClick(dialog.restore_defaults_button(), Qt::LeftButton);
    // Restoring drops the given window and text colours as well as the plot background chosen
    // above, so the result equals a merge with nothing to override it.
    EXPECT_EQ(dialog.colors(), merge_colors());
    EXPECT_EQ(dialog.swatch("window")->text(), "#1a2330");
}

TEST(ParameterConfigurationDialog, EditorsHaveTheirRangesStepsDecimalsAndSuffixes) {
    ParameterConfigurationDialog dialog(nullptr, AppConfig{});
    const auto& e = dialog.editors();
    // One row per integer editor: the allowed range and the unit shown behind the number.
    const struct {
        QSpinBox* spin;
        int low, high;
        const char* suffix;
    } ints[] = {
        {e.n, 2, 50'000'000, ""},         {e.advance_percent, 1, 100, " %"}, {e.slide_hops_per_s, 1, 200, " hops/s"},
        {e.gain_percent, 1, 1000, " %"},  {e.marker_size, 2, 24, ""},        {e.plot_width, 400, 8000, " px"},
        {e.plot_height, 240, 4000, " px"}};
    for (const auto& c : ints) {
        // The trace shows only the lower bound, which several rows share (2 for n and marker_size,
        // for instance). The failing value or suffix tells them apart.
        SCOPED_TRACE(c.low);
        EXPECT_EQ(c.spin->minimum(), c.low);
        EXPECT_EQ(c.spin->maximum(), c.high);
        EXPECT_EQ(c.spin->suffix(), c.suffix);
    }
    const struct {
        QDoubleSpinBox* spin;
        double low, high, step;
        int decimals;
        const char* suffix;
    } reals[] = {{e.grid_alpha, 0.05, 1.0, 0.05, 2, ""},
                 {e.pen_width, 0.5, 12.0, 0.5, 1, ""},
                 {e.last_raw_fs, 1e-6, 1e12, 1.0, 6, " Hz"}};
    for (const auto& c : reals) {
        SCOPED_TRACE(c.low);
        // QDoubleSpinBox rounds its limits to its number of decimals. The lower limit of 1e-6 for
        // last_raw_fs survives only because that editor has six decimals; with two it would become
        // 0.
        EXPECT_DOUBLE_EQ(c.spin->minimum(), c.low);
        EXPECT_DOUBLE_EQ(c.spin->maximum(), c.high);
        EXPECT_DOUBLE_EQ(c.spin->singleStep(), c.step);
        EXPECT_EQ(c.spin->decimals(), c.decimals);
        EXPECT_EQ(c.spin->suffix(), c.suffix);
    }
    EXPECT_EQ(e.grid_alpha->value(), 0.35);
    EXPECT_EQ(e.dft_window->count(), 22);
    EXPECT_EQ(e.last_raw_dtype->itemText(1), "float32  (floating-point)");
    EXPECT_EQ(e.signals_dir->placeholderText().toStdString(), application_directory());
    // Trace buttons are numbered from one, so index 9 carries "10", the widest caption.
    EXPECT_EQ(e.trace[9]->text(), "10");
}

// The theme's push-button minimum height and padding must not reach the trace buttons, also
// after new colours are applied (which repolishes every widget).
TEST(ParameterConfigurationDialog, TraceButtonsKeepTheirSizeAndShowTheirNumbersUnderTheTheme) {
    // Declared before the dialog and so destroyed after it: the dialog is gone by the time the
    // guard ends.
    testing::AppLookGuard look;
    ParameterConfigurationDialog dialog(nullptr, AppConfig{});
    // The sizes mean nothing until the dialog is shown, because only then are the style applied
    // and the layout run.
    dialog.show();
    const auto expect_fitting = [&dialog](const char* when) {
        for (QPushButton* button : dialog.editors().trace) {
            SCOPED_TRACE(std::string(when) + " " + button->text().toStdString());
            EXPECT_EQ(button->size(), QSize(36, 24));
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            // This is the area the style leaves for the caption once border and padding are taken
            // off. Comparing it with the text's width catches padding that would cut the number
            // off even though the button's outer size is right.
            const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            EXPECT_GE(contents.width(), button->fontMetrics().horizontalAdvance(button->text()));
        }
    };
    expect_fitting("at start");
    // A single changed colour is enough to make the theme differ from the one in force and to run
    // the styling again on a dialog that is already visible.
    apply_theme(*qApp, ColorMap{{"button", "#804020"}});
    expect_fitting("after new colours");
}

TEST(ParameterConfigurationDialog, LoadingClampsAndFallsBackToTheFirstItem) {
    // Each case changes a default configuration and names what must come back. For "n past int",
    // 1LL << 40 narrowed to a 32-bit int would be 0 and clamp to 2; the expected 50,000,000
    // demands clamping before narrowing. A frequency of 0 counts as unset and gives 1000, while -5
    // is clamped to the lower limit of 1e-6.
    const struct {
        const char* name;
        std::function<void(AppConfig&)> change;
        std::function<void(const AppConfig&)> check;
    } cases[] = {
        {"n of 1", [](AppConfig& c) { c.n = 1; }, [](const AppConfig& c) { EXPECT_EQ(c.n, 2); }},
        {"n of 1e8", [](AppConfig& c) { c.n = 100'000'000; }, [](const AppConfig& c) { EXPECT_EQ(c.n, 50'000'000); }},
        {"n past int", [](AppConfig& c) { c.n = 1LL << 40; }, [](const AppConfig& c) { EXPECT_EQ(c.n, 50'000'000); }},
        {"unknown window kind", [](AppConfig& c) { c.dft_window = "no_such"; },
         [](const AppConfig& c) { EXPECT_EQ(c.dft_window, "rectangular"); }},
        {"capital FLOAT32", [](AppConfig& c) { c.last_raw_dtype = "FLOAT32"; },
         [](const AppConfig& c) { EXPECT_EQ(c.last_raw_dtype, "float32"); }},
        {"unknown dtype", [](AppConfig& c) { c.last_raw_dtype = "int8"; },
         [](const AppConfig& c) { EXPECT_EQ(c.last_raw_dtype, "int16"); }},
        {"fs of 0", [](AppConfig& c) { c.last_raw_fs = 0; },
         [](const AppConfig& c) { EXPECT_EQ(c.last_raw_fs, 1000.0); }},
        {"fs below range", [](AppConfig& c) { c.last_raw_fs = -5; },
         [](const AppConfig& c) { EXPECT_EQ(c.last_raw_fs, 1e-6); }},
        {"booleans and axis",
         [](AppConfig& c) {
             // Only two of the checkboxes are switched. discrete_dft keeps its default, so an
             // editor connected to the wrong field would show up in the check.
             c.overlay = c.show_time = true;
             c.freq_axis = "index";
         },
         [](const AppConfig& c) {
             EXPECT_TRUE(c.overlay);
             EXPECT_TRUE(c.show_time);
             EXPECT_FALSE(c.discrete_dft);
             EXPECT_EQ(c.freq_axis, "index");
         }},
        {"20 trace colours", [](AppConfig& c) { c.trace_colors.resize(20, "#000000"); },
         [](const AppConfig& c) { EXPECT_EQ(c.trace_colors, default_trace_colors()); }},
        {"3 trace colours",
         [](AppConfig& c) {
             c.trace_colors = {"#000001", "#000002", "#000003"};
         },
         [](const AppConfig& c) {
             // A short list replaces the first colours only. With three given, the fourth and
             // later traces keep their defaults, and a list that is too long loses its surplus
             // entries.
             auto expected = default_trace_colors();
             expected[0] = "#000001", expected[1] = "#000002", expected[2] = "#000003";
             EXPECT_EQ(c.trace_colors, expected);
         }},
        {"no trace colours", [](AppConfig& c) { c.trace_colors.clear(); },
         [](const AppConfig& c) { EXPECT_EQ(c.trace_colors, default_trace_colors()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppConfig given;
        c.change(given);
        ParameterConfigurationDialog dialog(nullptr, given);
        // The result starts as a copy of the bad input. A field that apply_to failed to write
        // would keep its bad value and fail the check.
        AppConfig result = given;
        dialog.apply_to(result);
        c.check(result);
    }
    // The cases above see only the stored key; this looks at the caption the user sees for the
    // same fallback.
    AppConfig unknown;
    unknown.dft_window = "no_such";
    ParameterConfigurationDialog dialog(nullptr, unknown);
    EXPECT_EQ(dialog.editors().dft_window->currentText(), "Rectangular");
}

TEST(ParameterConfigurationDialog, TraceButtonsChooseAndRestoreDefaultsReloadsEverything) {
    AppConfig given;
    given.n = 4096;
    given.grid = false;
    given.signals_dir = "/tmp";
    // White and black put the first two buttons on opposite sides of the contrast rule. The third
    // has no given colour and is the one clicked below.
    given.trace_colors = {"#ffffff", "#000000"};
    given.system_colors.insert_or_assign("accent", "#123456");
    ParameterConfigurationDialog dialog(nullptr, given);
    const auto& e = dialog.editors();
    EXPECT_TRUE(e.trace[0]->styleSheet().contains("color: #062328"));
    EXPECT_TRUE(e.trace[1]->styleSheet().contains("color: #f4f8fb"));
    EXPECT_TRUE(e.trace[1]->styleSheet().contains("font-weight: 700"));

    FakeChooser fake{QColor("#ABCDEF")};
    dialog.set_color_chooser(fake.chooser());
    QTest::mouseClick(e.trace[2], Qt::LeftButton);
    // Index 2 is announced as trace 3, in step with the numbers on the buttons.
    EXPECT_EQ(fake.titles, QStringList{"Trace color 3"});
    EXPECT_EQ(dialog.trace_colors()[2], "#abcdef");

    QStringList starts;
    // Records title and start folder in one string, so a single comparison covers both.
    dialog.set_folder_chooser([&](QWidget*, const QString& title, const QString& start) {
        starts << title + " " + start;
        return QString("/chosen");
    });
    QTest::mouseClick(e.browse[0], Qt::LeftButton);
    // The dialog offers the canonical folder. Where /tmp is itself a link, the expected start is
    // the folder it leads to, not the text that was given.
    EXPECT_EQ(starts, QStringList{"Choose folder " + QString::fromStdString(fs::canonical("/tmp").string())});
    EXPECT_EQ(e.signals_dir->text(), "/chosen");

    QTest::mouseClick(e.restore_defaults, Qt::LeftButton);
    // Starting from `given` makes the last check meaningful: the custom accent can survive only if
    // apply_to leaves system_colors alone.
    AppConfig result = given;
    dialog.apply_to(result);
    EXPECT_EQ(result.n, 1024);
    EXPECT_TRUE(result.grid);
    EXPECT_EQ(result.trace_colors, default_trace_colors());
    EXPECT_EQ(result.signals_dir, application_directory());
    EXPECT_EQ(result.system_colors, given.system_colors);  // not the dialog's business
}

TEST(SystemConfigurationDialog, EveryPopulateBuildsAFreshPageWithTheRowTexts) {
    SystemConfigurationDialog view(nullptr);
    AppConfig c;
    // The two unknown values are treated differently: a DFT window that is not in the list is
    // shown as the first item, "Rectangular", while an unknown frequency axis is shown as it
    // stands.
    c.dft_window = "no_such";
    c.freq_axis = "bark";
    // A whole number that must still show its decimal, "2.0", whereas the frequency of 44100 below
    // is shown without any.
    c.pen_width = 2.0;
    c.last_raw_fs = 44100;
    c.system_colors.insert_or_assign("accent", "#ABCDEF");
    view.populate(c);
    QWidget* first = view.scroll_area()->widget();
    const QMap<QString, QString> texts = form_texts(first);
    EXPECT_EQ(texts["Window length N"], "1024");
    EXPECT_EQ(texts["Advance"], "1 % of N");
    EXPECT_EQ(texts["Sliding speed"], "4 hops/s");
    EXPECT_EQ(texts["Gain step"], "20 %");
    EXPECT_EQ(texts["Auto range"], "On");
    EXPECT_EQ(texts["Layout"], "Stacked");
    EXPECT_EQ(texts["Time axis"], "Sample index");
    EXPECT_EQ(texts["Frequency axis"], "bark");
    EXPECT_EQ(texts["DFT window"], "Rectangular");
    EXPECT_EQ(texts["Grid opacity"], "0.35");
    EXPECT_EQ(texts["Pen width"], "2.0");
    EXPECT_EQ(texts["Plot window size"], QString::fromUtf8("2200 \u00d7 640 px"));
    EXPECT_EQ(texts["Default .sig fs"], "44100 Hz");
    EXPECT_EQ(texts["Default .sig type"], "int16");
    EXPECT_EQ(texts["Signal files"].toStdString(), application_directory());

    // A QPointer turns null when its object is destroyed. Comparing raw addresses would prove
    // nothing, since a new page may be allocated where the old one was. No events are processed in
    // between, so the page has to be deleted during populate itself.
    QPointer<QWidget> old = first;
    c.n = 8;
    view.populate(c);
    EXPECT_TRUE(old.isNull());  // the previous page is deleted
    EXPECT_EQ(form_texts(view.scroll_area()->widget())["Window length N"], "8");
}

// A main window whose file dialogs, message boxes and modal dialogs are answered by a script, with
// its configuration folder inside a temporary one.
class ConfigCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto scripted = std::make_unique<ScriptedUi>();
        // The pointer is taken before ownership moves to the window. It is for scripting and
        // inspection only and must not be deleted here.
        ui = scripted.get();
        window.set_user_interaction(std::move(scripted));
        window.config().configuration_dir = dir.path().string();
    }
    // Null until show_system_configuration has created the view, so `shown` may be called only
    // after that.
    SystemConfigurationDialog* view() { return window.findChild<SystemConfigurationDialog*>(); }
    // Fetches the page on every call, because populate replaces it and a remembered page would
    // dangle.
    QString shown(const QString& row) { return form_texts(view()->scroll_area()->widget())[row]; }
    // The commands report canonical paths, and the temporary folder may be reached through a link,
    // so expectations are built from the resolved form.
    QString folder() { return QString::fromStdString(fs::canonical(dir.path()).string()); }

    // Members are destroyed in reverse order: the window goes first, then its folder, and the look
    // guard last.
    testing::AppLookGuard look;  // the commands apply the theme
    TempDir dir;
    MainWindow window;
    ScriptedUi* ui = nullptr;
};

TEST_F(ConfigCommandsTest, ChoicesReachTheConfigurationOnlyOnOk) {
    // The handler acts as the user while the dialog is open, and the number it returns is the
    // dialog's result.
    ui->on_dialog = [](QDialog& dialog) {
        auto& colors = dynamic_cast<SystemColorsDialog&>(dialog);
        // The fake lives only as long as the handler, so every click that opens the chooser has to
        // happen inside it.
        FakeChooser fake{QColor("#ff0000")};
        colors.set_color_chooser(fake.chooser());
        QTest::mouseClick(colors.swatch("accent"), Qt::LeftButton);
        QTest::mouseClick(colors.restore_defaults_button(), Qt::LeftButton);
        return int(QDialog::Rejected);
    };
    // An accent that is neither the default nor the chosen red: both a leaked choice and a leaked
    // restore would change the comparison.
    window.config().system_colors.insert_or_assign("accent", "#123456");
    const ColorMap before = window.config().system_colors;
    window.configure_system_colors();
    EXPECT_EQ(window.config().system_colors, before);
    // An empty status bar shows that the cancelled command did not announce an update either.
    EXPECT_EQ(window.statusBar()->currentMessage(), "");

    ui->on_dialog = [](QDialog& dialog) {
        auto& parameters = dynamic_cast<ParameterConfigurationDialog&>(dialog);
        parameters.editors().n->setValue(77);
        return int(QDialog::Rejected);
    };
    window.configure_parameters();
    EXPECT_EQ(window.config().n, 1024);
}

TEST_F(ConfigCommandsTest, TheSystemConfigurationViewRefreshesOnParametersNotOnColours) {
    window.show_system_configuration();
    ASSERT_NE(view(), nullptr);
    EXPECT_TRUE(view()->isVisible());

    ui->on_dialog = [](QDialog& dialog) {
        auto& colors = dynamic_cast<SystemColorsDialog&>(dialog);
        FakeChooser fake{QColor("#ff0000")};
        colors.set_color_chooser(fake.chooser());
        QTest::mouseClick(colors.swatch("accent"), Qt::LeftButton);
        return int(QDialog::Accepted);
    };
    // Looks at the current page each time it is called, so the same check serves before and after
    // the refresh.
    const auto accent_shown = [this] { return shows_label(view()->scroll_area()->widget(), "#ff0000"); };
    window.configure_system_colors();
    // An accepted colour has to arrive in three places: the window's record, the colours in use
    // and the application's palette.
    EXPECT_EQ(window.config().system_colors.at("accent"), "#ff0000");
    EXPECT_EQ(current_colors().at("accent"), "#ff0000");
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor("#ff0000"));  // the theme took them
    EXPECT_EQ(window.statusBar()->currentMessage(), "System colors updated. Save the configuration to keep them.");
    // The open view is deliberately expected to lag here. It catches up when the parameters are
    // accepted below.
    EXPECT_FALSE(accent_shown());

    ui->on_dialog = [](QDialog& dialog) {
        auto& parameters = dynamic_cast<ParameterConfigurationDialog&>(dialog);
        parameters.editors().n->setValue(4096);
        parameters.editors().images_dir->setText("   ");
        return int(QDialog::Accepted);
    };
    window.configure_parameters();
    EXPECT_EQ(window.config().n, 4096);
    EXPECT_EQ(window.config().images_dir, application_directory());  // empty, then canonicalised
    EXPECT_EQ(shown("Window length N"), "4096");
    EXPECT_TRUE(accent_shown());  // the refresh shows the colours in use
    EXPECT_EQ(window.statusBar()->currentMessage(),
              "Folder paths and plot defaults updated. Save the configuration to keep them.");
}

TEST_F(ConfigCommandsTest, ReadRefusesAnArrayAndKeepsTheConfiguration) {
    // A value other than the default of 1024, so that a failed read which reset the record would
    // be noticed.
    window.config().n = 333;
    // The file is valid JSON, so the refusal comes from the check for an object and not from the
    // parser.
    const fs::path file = dir.write("array.json", "[1, 2, 3]");
    ui->next_file = QString::fromStdString(file.string());
    EXPECT_FALSE(window.read_configuration());
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(ui->messages[0].title, "Read Configuration");
    EXPECT_EQ(ui->messages[0].text, "Could not read configuration:\nConfiguration file must contain a JSON object.");
    EXPECT_EQ(window.config().n, 333);
    EXPECT_EQ(ui->file_dialog_titles, std::vector<QString>{"Read Configuration"});
    EXPECT_EQ(ui->last_filter, "JSON files (*.json);;All files (*.*)");
    // With no file read or saved before, the dialog starts at the default file name in the
    // configuration folder.
    EXPECT_EQ(ui->last_folder, folder() + "/tavrel_config.json");
}

TEST_F(ConfigCommandsTest, SaveThenReadReplacesTheRecordAndTheNextDialogStartsAtTheFile) {
    window.config().n = 4096;
    window.config().system_colors.insert_or_assign("accent", "#abcdef");
    const QString path = folder() + "/mine.json";
    ui->next_file = path;
    EXPECT_TRUE(window.save_configuration());
    EXPECT_EQ(window.statusBar()->currentMessage(), "Saved system colors and parameters to " + path);
    EXPECT_EQ(window.config().last_config_path, path.toStdString());
    EXPECT_EQ(window.config().last_config_dir, folder().toStdString());
    EXPECT_EQ(window.config().open_file_filter, open_file_filter());
    // Reads the file independently of the application's own reader, so an error made alike in
    // saving and reading cannot hide.
    const auto file = nlohmann::ordered_json::parse(std::ifstream(path.toStdString()));
    EXPECT_EQ(file["session"]["last_config_path"], path.toStdString());
    EXPECT_EQ(file["system_colors"]["accent"], "#abcdef");

    // Wipes the record so that 4096 and the accent can come back only from the file. The folder
    // and the last path are set again because the next dialog starts from them.
    window.config() = AppConfig{};
    window.config().configuration_dir = dir.path().string();
    window.config().last_config_path = path.toStdString();
    EXPECT_TRUE(window.read_configuration());
    EXPECT_EQ(ui->last_folder, path);
    EXPECT_EQ(window.config().n, 4096);
    EXPECT_EQ(current_colors().at("accent"), "#abcdef");
    EXPECT_EQ(window.statusBar()->currentMessage(), "Loaded configuration from " + path);
    EXPECT_TRUE(window.loaded().empty());  // the file's recent_files reopen nothing

    ui->next_file.clear();  // cancelled
    EXPECT_FALSE(window.save_configuration());
    EXPECT_FALSE(window.read_configuration());
}

TEST_F(ConfigCommandsTest, AFailedSaveReportsTheCauseAndKeepsTheOldFile) {
    const fs::path target = dir.write("tavrel_config.json", "old file");
    ui->next_file = QString::fromStdString(target.string());
    {
        // The limit must end with this block, or it would also hold for anything the test writes
        // afterwards. Sixteen bytes is far less than a configuration needs, so the write fails
        // partway.
        const kaldex::testing::FileSizeLimit limit(16);  // a full disk; works as root too
        EXPECT_FALSE(window.save_configuration());
    }
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].title, "Save Configuration");
    EXPECT_EQ(ui->messages[0].text, QString::fromStdString("Could not save configuration:\nCannot write " +
                                                           target.string() + ": File too large"));
    // The old content must survive in full, and the folder listing that follows shows that no
    // partly written file is left beside it.
    EXPECT_TRUE(kaldex::testing::holds(target, "old file"));
    EXPECT_EQ(kaldex::testing::folder_names(dir.path()), std::vector<std::string>{"tavrel_config.json"});
}

TEST(ConfigSnapshot, AWidgetThatIsNoMainWindowGivesDefaultsWithTheColoursInUse) {
    ColorMap in_use;
    in_use.insert_or_assign("title", "#000000");
    // The colours in use are shared by the whole process. The last line resets them for the tests
    // that follow, so the checks in between use EXPECT, which does not leave the function early.
    set_current_colors(in_use);
    QWidget other;
    const AppConfig snapshot = collect_configuration(&other);
    // Only the title colour was set; the snapshot must carry the complete set, with defaults for
    // the rest.
    EXPECT_EQ(snapshot.system_colors, merge_colors(in_use));
    EXPECT_EQ(snapshot.open_file_filter, open_file_filter());
    EXPECT_EQ(snapshot.signals_dir, application_directory());
    set_current_colors({});
}

}  // namespace
}  // namespace tavrel
