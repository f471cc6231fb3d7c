#pragma once
// AppConfig: every persisted setting of the program, with its defaults. A plain value record:
// copying it copies every field.

#include <array>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "config/theme_colors.h"

namespace tavrel {

inline constexpr int CONFIG_VERSION = 1;
inline constexpr std::string_view DEFAULT_CONFIG_NAME = "tavrel_config.json";

/// The sixteen default trace colours; channel i takes colour i modulo the list length.
inline constexpr std::array<std::string_view, 16> DEFAULT_TRACE_COLORS = {
    "#3ec6e0", "#f0c14a", "#e07a5f", "#81b29a", "#c9a0dc", "#f4a261", "#90be6d", "#577590",
    "#f94144", "#43aa8b", "#277da1", "#f9c74f", "#9b5de5", "#00bbf9", "#fee440", "#9b2226"};

/// The frequency-axis names.
inline constexpr std::string_view FREQ_AXIS_HZ = "hz";
inline constexpr std::string_view FREQ_AXIS_INDEX = "index";
inline constexpr std::string_view FREQ_AXIS_NORMALIZED = "normalized";

std::vector<std::string> default_trace_colors();

struct AppConfig {
    int config_version = CONFIG_VERSION;
    std::string last_open_dir;
    std::string last_config_path;
    std::string last_config_dir;
    std::string last_export_dir;
    std::vector<std::string> recent_files;
    std::string signals_dir;
    std::string configuration_dir;
    std::string images_dir;
    double last_raw_fs = 1000.0;
    std::string last_raw_dtype = "int16";
    std::string open_file_filter;
    double pen_width = 1.0;
    std::vector<std::string> trace_colors = default_trace_colors();
    bool grid = true;
    double grid_alpha = 0.35;
    int marker_size = 6;
    bool antialias = true;
    ColorMap system_colors;
    long long n = 1024;
    int advance_percent = 1;
    int slide_hops_per_s = 4;
    int gain_percent = 20;
    bool auto_range = true;
    bool overlay = false;
    bool show_time = false;
    bool discrete_waveform = false;
    bool discrete_dft = false;
    std::string freq_axis = std::string(FREQ_AXIS_HZ);
    std::string dft_window = "rectangular";
    int plot_width = 2200;
    int plot_height = 640;

    // The configuration file (config_file.cpp).

    /// Applies the folder rules to this record, creates the missing parent folders of path and
    /// writes the file beside its old version, replacing it only once complete.
    void save(const std::filesystem::path& path);
    /// Reads, checks and parses the file, then builds the record with from_file_data.
    static AppConfig load(const std::filesystem::path& path);
    /// From a parsed JSON object in the grouped layout, the older flat one, or a mixture.
    static AppConfig from_file_data(const nlohmann::ordered_json& data);
    /// From a flat key -> value mapping, each value converted by the kind of its field.
    static AppConfig from_mapping(const nlohmann::ordered_json& data);
    /// Every field as a flat mapping; from_mapping(to_mapping()) copies a record.
    nlohmann::ordered_json to_mapping() const;
};

}  // namespace tavrel
