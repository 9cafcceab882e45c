#pragma once

// The user's settings file and data folder hold personal data (role, user id
// and name while signed in; caches and histories): readable by the user alone.

namespace Shell {

// Makes the settings file's folder and the application's data folders (the
// organisation's folder included) 0700 and the settings file 0600, creating
// them when missing. Run at start, before the settings are first written: a
// file rewritten later keeps its mode.
void makeUserFilesPrivate();

} // namespace Shell
