#pragma once

namespace tavrel {

/// Names the application and its organisation "Tavrel". The display name is not set on its
/// own: it then reads the application name, and the window system shows every window title
/// exactly as given instead of appending " — Tavrel" to it.
void name_application();

/// The program's entry: creates (or reuses) the application object, shows the main window and
/// runs the event loop, whose result is the exit status.
int run(int argc, char** argv);

}  // namespace tavrel
