#pragma once
// Folder rules: an empty or relative folder means one under the application directory, and an
// unusable folder falls back to the application directory, then to the home folder.

#include <string>
#include <string_view>

#include "config/app_config.h"

namespace tavrel {

/// The text with blanks around it removed, as folder and path texts are read.
std::string trim_blanks(std::string_view text);

/// The folder of the running executable, absolute, links resolved.
std::string application_directory();

/// Trimmed; empty means the application directory; "~" is the home folder; relative paths are
/// taken under the application directory; an existing path is made canonical.
std::string canonicalize_folder(const std::string& text);

/// The canonical folder when it exists as a folder, else the application directory, else home.
std::string resolved_folder(const std::string& text);

/// Canonicalises the three folders and resets last_open_dir and last_export_dir from them.
AppConfig& apply_folder_parameters(AppConfig& config);

}  // namespace tavrel
