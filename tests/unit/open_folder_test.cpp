/*
 * Checks which opener commands OpenFolderInFileManager starts, in what order and with which
 * arguments, and what error it leaves. The fixture points PATH at a temporary folder, Openers
 * fills that folder with shell scripts, and Calls reads back the lines they appended to a shared
 * record. Expected lines are built by Call in the same tab-separated form, so script and helper
 * must change together. PATH belongs to the whole process and is put back when each test's fixture
 * is destroyed.
 */
#ifndef _WIN32
// Showing a folder in the file manager, with stand-ins for the openers on a PATH of their
// own: each writes its arguments to a record and ends with the status the test chose.
#include "platform/posix/open_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace gd {
namespace {

constexpr int kMissing = -1;  // the opener is not installed
// The script outlives the 0.5 passed as the wait; an opener still running then counts as having
// shown the folder.
constexpr int kKeepsRunning = -2;

class OpenFolderTest : public ::testing::Test {
 protected:
  OpenFolderTest() {
    if (const char* path = std::getenv("PATH")) old_path_ = path;
    ::setenv("PATH", bin_.path().c_str(), 1);
  }
  ~OpenFolderTest() override { ::setenv("PATH", old_path_.c_str(), 1); }

  // Puts the stand-ins in place: opener name -> how it ends.
  void Openers(const std::map<std::string, int>& endings) {
    for (const auto& [name, ending] : endings) {
      // No file is written, so the search along PATH finds nothing under this name.
      if (ending == kMissing) continue;
      const std::filesystem::path file = bin_.path() / name;
      std::ofstream(file) << "#!/bin/sh\n{ printf '%s' '" << name
                          << "'; for a in \"$@\"; do printf '\\t%s' \"$a\"; done; echo; } >> '"
                          << Record() << "'\n"
                          << (ending == kKeepsRunning ? "exec /bin/sleep 3\n"
                                                      : "exit " + std::to_string(ending) + "\n");
      std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
  }

  // One line per opener started: its name and arguments, tab-separated.
  std::vector<std::string> Calls() const {
    // If no opener ran there is no record; the stream then fails to open and the list stays empty.
    std::ifstream in(Record());
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
  }

  std::string Record() const { return (bin_.path() / "record").string(); }

  test::ScopedTempDir bin_{"gd-openers-"};
  std::string old_path_;
};

std::string Call(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) line += (line.empty() ? "" : "\t") + w;
  return line;
}

TEST_F(OpenFolderTest, EachOpenerIsTriedInTurnUntilOneShowsTheFolder) {
  const std::string folder = "/home/ann/.local/share/glimmerdrift/molecules";
  const std::string uri = "file://" + folder;
  const std::string xdg_open = Call({"xdg-open", folder});
  const std::string gio = Call({"gio", "open", folder});
  // gdbus parses its parameters as value text, so the brackets and inner quotes are part of the
  // argument. dbus-send puts the type before a colon instead.
  const std::string gdbus =
      Call({"gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
            "/org/freedesktop/FileManager1", "--method", "org.freedesktop.FileManager1.ShowFolders",
            "['" + uri + "']", "''"});
  const std::string dbus_send =
      Call({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.FileManager1",
            "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowFolders",
            "array:string:" + uri, "string:"});
  struct Row {
    int xdg_open, gio, gdbus, dbus_send;
    bool shown;
    std::vector<std::string> calls;
    const char* error;
  };
  // Statuses 3, 2, 0 mean two failures and then success at gdbus: dbus-send is not started and the
  // earlier failures leave no error text. Only when all four fail does the error list each reason.
  const Row rows[] = {
      {0, 0, 0, 0, true, {xdg_open}, ""},
      {kMissing, 0, 0, 0, true, {gio}, ""},
      {3, 2, 0, 0, true, {xdg_open, gio, gdbus}, ""},
      {kMissing, kMissing, kMissing, 0, true, {dbus_send}, ""},
      {kKeepsRunning, 0, 0, 0, true, {xdg_open}, ""},  // a file manager in the foreground
      {4,
       2,
       1,
       1,
       false,
       {xdg_open, gio, gdbus, dbus_send},
       "nothing here could show it (xdg-open ended with status 4; gio ended with status 2; "
       "gdbus ended with status 1; dbus-send ended with status 1)"},
      {kMissing,
       kMissing,
       kMissing,
       kMissing,
       false,
       {},
       "nothing here could show it (xdg-open is not installed; gio is not installed; "
       "gdbus is not installed; dbus-send is not installed)"},
  };
  for (const Row& r : rows) {
    // Clears the last row's scripts and record, which would otherwise count as installed openers
    // and extra calls. The folder returns under the same path, so PATH stays valid.
    std::filesystem::remove_all(bin_.path());
    std::filesystem::create_directory(bin_.path());
    Openers(
        {{"xdg-open", r.xdg_open}, {"gio", r.gio}, {"gdbus", r.gdbus}, {"dbus-send", r.dbus_send}});
    std::string error;
    EXPECT_EQ(OpenFolderInFileManager(folder, 0.5, error), r.shown) << r.error;
    EXPECT_EQ(error, r.error);
    EXPECT_EQ(Calls(), r.calls) << r.error;
  }
}

TEST_F(OpenFolderTest, TheFolderIsOneArgumentWhateverItHolds) {
  const std::string folder = "/tmp/it's a \"mol\", $HOME; `x` & ü\\n";
  // Every opener fails, so all four are started and each form of the argument can be checked.
  Openers({{"xdg-open", 3}, {"gio", 3}, {"gdbus", 3}, {"dbus-send", 3}});
  std::string error;
  EXPECT_FALSE(OpenFolderInFileManager(folder, 0.5, error));
  // Encoding matters inside the D-Bus arguments: a bare quote would end the gdbus string, and a
  // bare comma would split the dbus-send array. The letter ü becomes its two UTF-8 bytes, C3 and
  // BC, while slashes stay.
  const std::string uri =
      "file:///tmp/it%27s%20a%20%22mol%22%2C%20%24HOME%3B%20%60x%60%20%26%20"
      "%C3%BC%5Cn";
  EXPECT_EQ(FileUri(folder), uri);
  const std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], Call({"xdg-open", folder}));
  EXPECT_EQ(calls[1], Call({"gio", "open", folder}));
  EXPECT_NE(calls[2].find("\t['" + uri + "']\t''"), std::string::npos) << calls[2];
  EXPECT_NE(calls[3].find("\tarray:string:" + uri + "\tstring:"), std::string::npos) << calls[3];
}

TEST_F(OpenFolderTest, ARelativePathIsRefusedBeforeAnythingStarts) {
  // An opener that would succeed is installed, so an empty record shows that the path was refused
  // first. Passed on, the leading dash could be taken for an option.
  Openers({{"xdg-open", 0}});
  std::string error;
  EXPECT_FALSE(OpenFolderInFileManager("-n mols", 0.5, error));
  EXPECT_EQ(error, "not an absolute path: -n mols");
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace gd
#endif
