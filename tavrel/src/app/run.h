#pragma once

namespace tavrel {

/// The program's entry: creates (or reuses) the application object, shows the main window and
/// runs the event loop, whose result is the exit status.
int run(int argc, char** argv);

}  // namespace tavrel
