// A folder shown in the desktop's file manager. Tried in turn until one shows it:
// `xdg-open`, `gio open`, then the file manager's D-Bus interface
// (org.freedesktop.FileManager1.ShowFolders) through `gdbus call` or `dbus-send`. Each is
// started without a shell, the folder an argument of its own (for D-Bus a file: URI with
// every byte but letters, digits, "-._~/" percent-encoded, so no character of the path
// can reach the call's syntax).
#pragma once

#include <string>
#include <vector>

namespace gd {

// The command lines, in the order they are tried, for an absolute `folder`.
std::vector<std::vector<std::string>> FolderOpenerCommands(const std::string& folder);

// The folder as a file: URI, e.g. "file:///home/ann/My%20mols".
std::string FileUri(const std::string& folder);

// Runs the commands in turn until one shows the folder: it ends with status 0, or it still
// runs after `patience_seconds` (a file manager started in the foreground; a thread reaps
// it). One that is not installed or ends with another status gives way to the next. False,
// with each command's fate in `error`, when none showed it.
bool OpenFolderInFileManager(const std::string& folder, double patience_seconds,
                             std::string& error);

}  // namespace gd
