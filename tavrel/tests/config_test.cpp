#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "config/app_config.h"
#include "config/folders.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

TEST(AppConfigDefaults, EveryFieldStartsAtItsDefault) {
    const AppConfig c;
    EXPECT_EQ(c.config_version, 1);
    EXPECT_EQ(c.last_raw_fs, 1000.0);
    EXPECT_EQ(c.last_raw_dtype, "int16");
    EXPECT_EQ(c.trace_colors.size(), 16u);
    EXPECT_EQ(c.trace_colors.front(), "#3ec6e0");
    EXPECT_EQ(c.trace_colors.back(), "#9b2226");
    EXPECT_TRUE(c.grid);
    EXPECT_EQ(c.grid_alpha, 0.35);
    EXPECT_EQ(c.n, 1024);
    EXPECT_EQ(c.freq_axis, "hz");
    EXPECT_EQ(c.dft_window, "rectangular");
    EXPECT_EQ(c.plot_width, 2200);
    EXPECT_EQ(c.plot_height, 640);
    EXPECT_TRUE(c.system_colors.empty());
    EXPECT_TRUE(c.signals_dir.empty());
}

TEST(Folders, EmptyRelativeMissingAndHomeFolders) {
    const std::string app = application_directory();
    ASSERT_TRUE(fs::path(app).is_absolute());
    EXPECT_TRUE(fs::is_directory(app));
    EXPECT_EQ(canonicalize_folder("   "), app);
    EXPECT_EQ(canonicalize_folder("."), app);
    EXPECT_EQ(canonicalize_folder("no_such_sub/x"), (fs::path(app) / "no_such_sub/x").string());
    EXPECT_EQ(resolved_folder("no_such_sub/x"), app);
    EXPECT_EQ(canonicalize_folder("/no/such/folder"), "/no/such/folder");
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(canonicalize_folder("~"), fs::canonical(home).string());
    EXPECT_EQ(canonicalize_folder(" /tmp/../tmp "), fs::canonical("/tmp").string());
}

TEST(Folders, ApplyingResetsTheSessionFolders) {
    AppConfig c;
    c.signals_dir = "/tmp";
    c.images_dir = "/no/such/images";
    c.last_open_dir = "/elsewhere";
    c.last_export_dir = "/elsewhere";
    apply_folder_parameters(c);
    EXPECT_EQ(c.signals_dir, fs::canonical("/tmp").string());
    EXPECT_EQ(c.images_dir, "/no/such/images");
    EXPECT_EQ(c.configuration_dir, application_directory());
    EXPECT_EQ(c.last_open_dir, fs::canonical("/tmp").string());
    EXPECT_EQ(c.last_export_dir, application_directory());
}

}  // namespace
}  // namespace tavrel
