#!/usr/bin/env bash
# Re-makes the README's pictures in docs/screenshots from the example files: builds the
# screenshot tool and runs it offscreen.
# Usage: tools/help_screenshots/readme_screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" --target tavrel_help_screenshots
"$build/tavrel/tavrel_help_screenshots" --examples "$root/examples" "$root/docs/screenshots"
