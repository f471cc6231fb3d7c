#pragma once
// The configuration file's text and the start path of the Read and Save Configuration dialogs.
// Reading and writing the file are AppConfig's own operations (app_config.h).

#include <string>
#include <string_view>

#include "config/app_config.h"

namespace tavrel {

/// The exact text save writes: four groups, keys in their fixed order, two-space indentation,
/// reals in their shortest plain form, no line break after the closing brace.
std::string configuration_text(const AppConfig& config);

/// A copy of config made as a file reading makes it: AppConfig::from_mapping(config.to_mapping()).
AppConfig mapping_copy(const AppConfig& config);

/// The path the Read and Save Configuration dialogs start at: the last configuration file when
/// it lies in the configuration folder, else name in that folder. Applies the folder rules to
/// config first.
std::string configuration_file_start(AppConfig& config, std::string_view name = DEFAULT_CONFIG_NAME);

}  // namespace tavrel
