/*
 * Checks how an AppConfig record starts, how its folders are settled, and how it travels to JSON
 * and back. The folder tests fix the path rules that saving and reading also apply; the file tests
 * follow a record out through configuration_text and save, and in through load, from_file_data and
 * from_mapping. Conversions and error messages are driven by tables, where SCOPED_TRACE names the
 * row that failed. Tests that touch the disk work in TempDir folders of their own.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "config/app_config.h"
#include "config/config_file.h"
#include "config/folders.h"
#include "config/theme_colors.h"
#include "kaldex/errors.h"
#include "output_test_support.h"
#include "test_support.h"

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
    // A plainly constructed record has no colours and no folder yet. The tests below rely on this:
    // saving such a record still writes every colour role and a real folder.
    EXPECT_TRUE(c.system_colors.empty());
    EXPECT_TRUE(c.signals_dir.empty());
}

TEST(Folders, EmptyRelativeMissingAndHomeFolders) {
    const std::string app = application_directory();
    ASSERT_TRUE(fs::path(app).is_absolute());
    EXPECT_TRUE(fs::is_directory(app));
    // Blank text and "." both mean the application directory, so surrounding spaces must be
    // trimmed before the path is looked at.
    EXPECT_EQ(canonicalize_folder("   "), app);
    EXPECT_EQ(canonicalize_folder("."), app);
    // A relative path hangs off the application directory, not the working directory, and is kept
    // even when nothing exists there. resolved_folder differs in that it falls back to the
    // application directory for a missing folder.
    EXPECT_EQ(canonicalize_folder("no_such_sub/x"), (fs::path(app) / "no_such_sub/x").string());
    EXPECT_EQ(resolved_folder("no_such_sub/x"), app);
    EXPECT_EQ(canonicalize_folder("/no/such/folder"), "/no/such/folder");
    const char* home = std::getenv("HOME");
    // This must stop the test when HOME is unset, because the next line builds a path from the
    // pointer.
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(canonicalize_folder("~"), fs::canonical(home).string());
    // The expected value is itself canonical, since /tmp is a symbolic link on some systems.
    EXPECT_EQ(canonicalize_folder(" /tmp/../tmp "), fs::canonical("/tmp").string());
}

// A missing absolute folder stays as the user gave it, while an empty one becomes the application
// directory. The session folders lose their old values: last_open_dir takes the canonical
// signals_dir, and last_export_dir ends at the application directory although images_dir keeps its
// missing path.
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

using Json = nlohmann::ordered_json;
using kaldex::testing::TempDir;

// ordered_json keeps keys in the order they were read, so the result shows the order in the file
// and can be compared as a list.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// Binary mode keeps line ends untouched, which the byte-for-byte comparison of two saves needs.
std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ConfigFile, SavedFileHasItsGroupsKeysAndAllTenColourRolesInOrder) {
    TempDir dir;
    AppConfig c;                                 // the user never changed a colour
    c.save(dir / "sub" / "tavrel_config.json");  // the missing folder is created
    const Json file = Json::parse(file_bytes(dir / "sub" / "tavrel_config.json"));
    EXPECT_EQ(keys_of(file), (std::vector<std::string>{"config_version", "system_colors", "parameters", "session"}));
    // Every role appears although the record's own colour map is empty, so a user can find and
    // edit each one in the file.
    EXPECT_EQ(keys_of(file["system_colors"]),
              (std::vector<std::string>{"window", "chrome", "title", "accent", "accent_text", "text", "button",
                                        "border", "plot_background", "plot_foreground"}));
    EXPECT_EQ(file["system_colors"]["accent_text"], "#062328");
    EXPECT_EQ(keys_of(file["parameters"]),
              (std::vector<std::string>{"signals_dir",     "configuration_dir", "images_dir",        "last_raw_fs",
                                        "last_raw_dtype",  "pen_width",         "trace_colors",      "grid",
                                        "grid_alpha",      "marker_size",       "antialias",         "n",
                                        "advance_percent", "slide_hops_per_s",  "gain_percent",      "auto_range",
                                        "overlay",         "show_time",         "discrete_waveform", "discrete_dft",
                                        "freq_axis",       "dft_window",        "plot_width",        "plot_height"}));
    EXPECT_EQ(keys_of(file["session"]),
              (std::vector<std::string>{"last_open_dir", "last_config_path", "last_config_dir", "last_export_dir",
                                        "recent_files", "open_file_filter"}));
    // The folder rules ran on the record before it was written.
    EXPECT_EQ(file["parameters"]["signals_dir"], application_directory());
    // save changes the caller's record too, not just the text it writes.
    EXPECT_EQ(c.signals_dir, application_directory());
}

// Compares the whole text, so a change of indentation, key order or number form shows up here.
// configuration_text leaves the folders alone: the session folders are empty in the record and
// empty in the text. The text ends at the closing brace, without a newline.
TEST(ConfigFile, TextLayoutIsExact) {
    AppConfig c;
    c.signals_dir = c.configuration_dir = c.images_dir = "/";
    c.trace_colors = {"#3ec6e0"};
    // The paths hold a quote, a backslash and a tab, which must be escaped, and a two-byte UTF-8
    // letter, which must be written as it is.
    c.recent_files = {"/data/a\"b\\c\td.csv", "/data/\xc3\xbc.h5"};
    c.last_raw_fs = 1e-6;
    c.pen_width = 2.5;
    c.grid_alpha = 1e16;
    c.n = 4096;
    const std::string expected = R"({
  "config_version": 1,
  "system_colors": {
    "window": "#1a2330",
    "chrome": "#223044",
    "title": "#15202c",
    "accent": "#1aa3c4",
    "accent_text": "#062328",
    "text": "#e7eef5",
    "button": "#31485f",
    "border": "#4d6a84",
    "plot_background": "#1a2330",
    "plot_foreground": "#e7eef5"
  },
  "parameters": {
    "signals_dir": "/",
    "configuration_dir": "/",
    "images_dir": "/",
    "last_raw_fs": 1e-06,
    "last_raw_dtype": "int16",
    "pen_width": 2.5,
    "trace_colors": [
      "#3ec6e0"
    ],
    "grid": true,
    "grid_alpha": 1e+16,
    "marker_size": 6,
    "antialias": true,
    "n": 4096,
    "advance_percent": 1,
    "slide_hops_per_s": 4,
    "gain_percent": 20,
    "auto_range": true,
    "overlay": false,
    "show_time": false,
    "discrete_waveform": false,
    "discrete_dft": false,
    "freq_axis": "hz",
    "dft_window": "rectangular",
    "plot_width": 2200,
    "plot_height": 640
  },
  "session": {
    "last_open_dir": "",
    "last_config_path": "",
    "last_config_dir": "",
    "last_export_dir": "",
    "recent_files": [
      "/data/a\"b\\c\td.csv",
      "/data/)"
                                 "\xc3\xbc"
                                 R"(.h5"
    ],
    "open_file_filter": ""
  }
})";
    EXPECT_EQ(configuration_text(c), expected);
    c.recent_files.clear();
    // An empty list stays on one line, while a filled one takes a line for each entry.
    EXPECT_NE(configuration_text(c).find("\"recent_files\": [],"), std::string::npos);
}

TEST(ConfigFile, RealsTakeTheirShortestPlainOrExponentForm) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{1000.0, "1000.0"}, {0.35, "0.35"},        {100000.0, "100000.0"},
                 {1e-4, "0.0001"},   {9.5e-5, "9.5e-05"},   {1e15, "1000000000000000.0"},
                 {1e16, "1e+16"},    {-2.5e20, "-2.5e+20"}, {0.1 + 0.2, "0.30000000000000004"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AppConfig config;
        config.pen_width = c.value;
        // The trailing comma and newline pin the end of the number; without them "1000.0" would
        // also be found in 1000.05.
        EXPECT_NE(configuration_text(config).find(std::string("\"pen_width\": ") + c.text + ",\n"), std::string::npos);
    }
}

// A flat file has its keys at the top level instead of in the groups. Absent keys keep their
// defaults, and from_file_data also runs the folder rules, which is why the folders are filled.
TEST(ConfigFile, FlatFilesAndMixturesReadTheSameWay) {
    const AppConfig flat = AppConfig::from_file_data(Json::parse(R"({"n": 4096, "grid": false})"));
    EXPECT_EQ(flat.n, 4096);
    EXPECT_FALSE(flat.grid);
    EXPECT_EQ(flat.plot_width, 2200);
    EXPECT_EQ(flat.freq_axis, "hz");
    EXPECT_EQ(flat.signals_dir, application_directory());
    EXPECT_EQ(flat.last_open_dir, application_directory());

    // The grouped value wins over the flat one; a group that is no object is ignored.
    const AppConfig mixed = AppConfig::from_file_data(
        Json::parse(R"({"n": 8, "parameters": {"n": 16}, "session": 5, "recent_files": ["x"]})"));
    EXPECT_EQ(mixed.n, 16);
    // The flat key still counts when its group cannot be used.
    EXPECT_EQ(mixed.recent_files, std::vector<std::string>{"x"});
    // Here the flat key comes after the group, so the winner cannot depend on the order in the
    // file.
    const AppConfig after = AppConfig::from_file_data(Json::parse(R"({"parameters": {"n": 16}, "n": 8})"));
    EXPECT_EQ(after.n, 16);
}

// Numbers are cut towards zero (-2.9 gives -2) and clamped to the field's range, so 1e300 in n
// ends at the 64-bit maximum and 1e12 in marker_size at the 32-bit one. Text is trimmed and must
// be a number of the right kind as a whole: "512" is taken for n, but "2.5" leaves the default
// 1024. Flags follow emptiness, not meaning, so the text "false" gives true.
TEST(ConfigFile, EachValueIsConvertedByTheKindOfItsField) {
    const struct {
        const char* key;
        const char* given;     // JSON
        // Where a value cannot be converted, this is the field's default, such as 1.0 for
        // pen_width or "hz" for freq_axis. An unknown dft_window, in contrast, is kept as given.
        const char* expected;  // JSON of the field afterwards
    } cases[] = {
        {"n", "2048.9", "2048"},
        {"n", "-2.9", "-2"},
        {"n", "\"512\"", "512"},
        {"n", "\" +7 \"", "7"},
        {"n", "\"2.5\"", "1024"},
        {"n", "null", "1024"},
        {"n", "[3]", "1024"},
        {"n", "true", "1"},
        {"n", "1e300", "9223372036854775807"},
        {"marker_size", "1e12", "2147483647"},
        {"marker_size", "\"99999999999999999999\"", "2147483647"},
        {"grid", "\"false\"", "true"},
        {"grid", "0", "false"},
        {"grid", "0.0", "false"},
        {"grid", "\"\"", "false"},
        {"grid", "[]", "false"},
        {"grid", "{}", "false"},
        {"grid", "null", "false"},
        {"antialias", "[0]", "true"},
        {"pen_width", "3", "3.0"},
        {"pen_width", "\" 2.5 \"", "2.5"},
        {"pen_width", "\"inf\"", "1.0"},
        {"pen_width", "\"2.5x\"", "1.0"},
        {"pen_width", "false", "0.0"},
        {"pen_width", "{}", "1.0"},
        {"last_raw_dtype", "5", "\"5\""},
        {"last_raw_dtype", "2.5", "\"2.5\""},
        {"last_raw_dtype", "null", "\"int16\""},
        {"dft_window", "\"no_such_window\"", "\"no_such_window\""},
        {"freq_axis", "\" Index \"", "\"index\""},
        {"freq_axis", "\"NORMALIZED\"", "\"normalized\""},
        {"freq_axis", "\"bark\"", "\"hz\""},
        {"trace_colors", "[\"#112233\", null]", "[\"#112233\"]"},
        {"recent_files", "[\"a\", null, 3]", "[\"a\", \"3\"]"},
        {"recent_files", "\"a\"", "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.given);
        // Each row gets an object with its one key, so no other value can influence the result.
        Json data = Json::object();
        data[c.key] = Json::parse(c.given);
        EXPECT_EQ(AppConfig::from_mapping(data).to_mapping()[c.key], Json::parse(c.expected));
    }
    // One good entry is enough to keep a list, as the table above shows, but a list left without
    // entries or a value that is no list brings back the default colours.
    for (const char* given : {"[]", "\"#fff\"", "[null]"}) {
        SCOPED_TRACE(given);
        // nlohmann reads this nested pair as an object with one key, not as an array.
        Json data = {{"trace_colors", Json::parse(given)}};
        EXPECT_EQ(AppConfig::from_mapping(data).trace_colors, default_trace_colors());
    }
}

TEST(ConfigFile, SystemColoursMergeOverTheDefaults) {
    const AppConfig c = AppConfig::from_mapping(Json::parse(
        R"({"system_colors": {"accent": "#123456", "no_such_role": "#000000", "text": "", "title": null}})"));
    // Only accent may differ from the defaults: the unknown role is dropped, and an empty or null
    // colour leaves its role as it was.
    ColorMap expected = merge_colors();
    expected.insert_or_assign("accent", "#123456");
    EXPECT_EQ(c.system_colors, expected);
    EXPECT_EQ(c.system_colors.keys(), expected.keys());
    // A value that is no object still means every role at its default once the key is there;
    // without the key the map stays empty.
    EXPECT_EQ(AppConfig::from_mapping(Json::parse(R"({"system_colors": 3})")).system_colors, merge_colors());
    EXPECT_TRUE(AppConfig::from_mapping(Json::object()).system_colors.empty());
    // So a copy of a record keeps an empty map empty.
    EXPECT_TRUE(AppConfig::from_mapping(AppConfig{}.to_mapping()).system_colors.empty());
}

// No file named here exists, so the choice rests on the folder of the last path alone. A match
// returns that path in its own spelling, even with ".." in it; otherwise the start is the standard
// file name in the canonical configuration folder.
TEST(ConfigFile, DialogsStartAtTheLastFileOnlyInTheConfigurationFolder) {
    TempDir dir;
    fs::create_directories(dir / "configs");
    fs::create_directories(dir / "elsewhere");
    const std::string folder = fs::canonical(dir / "configs").string();
    const struct {
        const char* name;
        std::string last;
        std::string start;
    } cases[] = {
        {"in the folder", (dir / "configs" / "mine.json").string(), (dir / "configs" / "mine.json").string()},
        {"through another spelling", (dir / "elsewhere" / ".." / "configs" / "m.json").string(),
         (dir / "elsewhere" / ".." / "configs" / "m.json").string()},
        {"in another folder", (dir / "elsewhere" / "mine.json").string(), folder + "/tavrel_config.json"},
        {"in a missing folder", (dir / "missing" / "mine.json").string(), folder + "/tavrel_config.json"},
        {"blank", "   ", folder + "/tavrel_config.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppConfig config;
        config.configuration_dir = (dir / "configs").string();
        config.last_config_path = c.last;
        EXPECT_EQ(configuration_file_start(config), c.start);
        EXPECT_EQ(config.configuration_dir, folder);  // the folder rules ran on the record
    }
}

// Messages are compared in full, including the path and the system's reason. The broken JSON row
// carries the parser's own wording; its column 7 is the closing brace of {"n": }, counted from 1.
TEST(ConfigFile, LoadRefusesFilesThatAreNoConfigurationObject) {
    TempDir dir;
    fs::create_directories(dir / "folder");
    const struct {
        const char* name;
        std::string bytes;  // empty: no file written
        std::string path;
        std::string message;
    } cases[] = {
        {"a JSON array", "[1, 2]", "a.json", "Configuration file must contain a JSON object."},
        {"a byte-order mark", "\xEF\xBB\xBF{}", "b.json",
         "Invalid JSON: unexpected UTF-8 byte-order mark at the start"},
        {"broken JSON", "{\"n\": }", "c.json",
         "Invalid JSON: parse error at line 1, column 7: syntax error while parsing value - unexpected '}'; "
         "expected '[', '{', or a literal"},
        {"a missing file", "", "missing.json",
         "Cannot read " + (dir / "missing.json").string() + ": No such file or directory"},
        {"a folder", "", "folder", "Cannot read " + (dir / "folder").string() + ": Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last two rows write nothing: one path stays missing, the other is the folder made
        // above.
        if (!c.bytes.empty()) dir.write(c.path, c.bytes);
        EXPECT_EQ(kaldex::testing::message_of([&] { AppConfig::load(dir / c.path); }), c.message);
    }
    // The byte 0xFF cannot occur in UTF-8. Only part of the message is checked, so the rest may be
    // worded freely.
    dir.write("bad.json", "{\"last_raw_dtype\": \"\xff\"}");
    EXPECT_NE(kaldex::testing::message_of([&] { AppConfig::load(dir / "bad.json"); }).find("UTF-8"), std::string::npos);
}

TEST(ConfigFile, AFailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
    // Root may write into a folder whatever its permission bits say, so the read-only row cannot
    // fail as intended and is skipped.
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        std::function<fs::path(const TempDir&)> target;  // empty: case skipped
        rlim_t size_limit;                               // 0: none
        std::string reason;
    } cases[] = {
        // A full disk as far as the writer can tell; works as root, unlike a read-only folder.
        {"past the file size limit", [](const TempDir& d) { return d / "tavrel_config.json"; }, 16, "File too large"},
        {"a read-only folder",
         [root](const TempDir& d) {
             // Read and execute still allow the old file to be opened, but no entry can be created
             // or renamed in the folder.
             fs::permissions(d.path(), fs::perms::owner_read | fs::perms::owner_exec);
             return root ? fs::path() : d / "tavrel_config.json";
         },
         0, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("tavrel_config.json", "old file");
        const fs::path target = c.target(dir);
        if (target.empty()) {
            // The target function has already taken the write permission away, even for a skipped
            // row, and TempDir needs it back to be removed.
            fs::permissions(dir.path(), fs::perms::owner_all);
            continue;
        }
        AppConfig config;
        std::string message = "(no error)";
        {
            // The limit lives only in this inner scope, so it is gone before the checks run and
            // report. Sixteen bytes are far fewer than any configuration text, so the write must
            // break off part way.
            std::optional<kaldex::testing::FileSizeLimit> limit;
            if (c.size_limit) limit.emplace(c.size_limit);
            message = kaldex::testing::message_of([&] { config.save(target); });
        }
        fs::permissions(dir.path(), fs::perms::owner_all);
        EXPECT_EQ(message, "Cannot write " + target.string() + ": " + c.reason);
        EXPECT_TRUE(kaldex::testing::holds(target, "old file"));
        // The old file being the only name left shows that the failed save cleaned up after
        // itself.
        EXPECT_EQ(kaldex::testing::folder_names(dir.path()), std::vector<std::string>{"tavrel_config.json"});
    }
    TempDir dir;
    dir.write("plain_file", "x");
    AppConfig config;
    // rfind with position 0 tests for a prefix, which leaves the system's reason after the colon
    // open. The folder cannot be made because a plain file already has its name.
    EXPECT_EQ(kaldex::testing::message_of([&] {
                  config.save(dir / "plain_file" / "c.json");
              }).rfind("Cannot create folder " + (dir / "plain_file").string() + ": ", 0),
              0u);
}

// The second save runs the folder rules on values they have already settled, so equal bytes also
// show that applying them again changes nothing.
TEST(ConfigFile, SaveLoadSaveGivesTheSameBytes) {
    TempDir dir;
    AppConfig c;
    c.signals_dir = dir.path().string();
    // The space after \xbc also ends the escape, which would otherwise take in the b and e that
    // follow as hex digits.
    c.recent_files = {"/data/\xc3\xbc ber \"quoted\".csv", "C:\\back\\slash.mat", "tab\there"};
    c.trace_colors = {"#010203", "#a0b0c0"};
    c.system_colors.insert_or_assign("accent", "#abcdef");
    c.last_raw_fs = 48000.5;
    c.grid_alpha = 0.1 + 0.2;
    c.pen_width = 1e-7;
    c.n = 50'000'000;
    c.freq_axis = "normalized";
    c.dft_window = "hft90d";
    c.last_config_path = "/somewhere/c.json";
    c.save(dir / "first.json");
    AppConfig loaded = AppConfig::load(dir / "first.json");
    loaded.save(dir / "second.json");
    EXPECT_EQ(file_bytes(dir / "first.json"), file_bytes(dir / "second.json"));
    EXPECT_EQ(loaded.recent_files, c.recent_files);
    // Exact comparison is right here, because the shortest form written must read back as the same
    // double.
    EXPECT_EQ(loaded.grid_alpha, 0.1 + 0.2);
    EXPECT_EQ(loaded.pen_width, 1e-7);
}

}  // namespace
}  // namespace tavrel
