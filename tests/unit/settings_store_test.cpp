/*
 * Checks how the saver's settings are loaded and saved through the registry interface and, outside
 * Windows, how the key file behind it survives bad content, failing writes and competing
 * processes. A test plants raw values with Put or writes the key file by hand, runs the load and
 * save functions on kKey, then compares the struct, the raw value from Get or the bytes on disk.
 * The fixture deletes the key before and after each test, so state passes only between the steps
 * of one test. Steps that change the process for good, or must really compete for the file, run in
 * forked children, which report through their exit status or a pipe.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/registry.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "platform/posix/file_registry.h"
#include "platform/stop_flag.h"
#include "temp_config.h"
#endif

namespace gd {
namespace {

// Each test works on a key of its own: a throw-away config folder on Linux, a test key in
// the real registry on Windows.
class SettingsStoreTest : public ::testing::Test {
 protected:
  static constexpr std::string_view kKey = "Software\\Glimmerdrift-tests";

  // The throw-away config folder has to be in place before the key is touched. The delete then
  // clears what an interrupted earlier run may have left in a real registry.
  void SetUp() override {
#ifndef _WIN32
    config_ = std::make_unique<test::ScopedConfigHome>();
    dir_ = config_->dir();
#endif
    DeleteCurrentUserKey(kKey);
  }

  // The key is deleted first, while the throw-away config folder still stands.
  void TearDown() override {
    DeleteCurrentUserKey(kKey);
#ifndef _WIN32
    config_.reset();
#endif
  }

  // Writes bytes under any type without going through the settings code, so a test can store what
  // a save would never produce. A failed ASSERT here returns from Put only; the calling test goes
  // on, with the failure recorded.
  static void Put(const std::string& name, std::uint32_t type, std::vector<std::uint8_t> data) {
    auto key = OpenCurrentUserKey(kKey, true);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->Write(name, type, data));
  }

  // Gives nullopt for a missing key as well as for a missing value. The key is opened without
  // creating it, so a look at the store does not change it.
  static std::optional<RegValue> Get(const std::string& name) {
    auto key = OpenCurrentUserKey(kKey, false);
    return key ? key->Query(name) : std::nullopt;
  }

  // Turns the outcome of a load into text: the error's message, or an empty string when the load
  // went through. A load that wrongly succeeds therefore fails the comparison with an expected
  // message.
  static std::string LoadError() {
    TSaverSettings s;
    try {
      LoadSettings(s, kKey);
    } catch (const SettingsError& e) {
      return e.what();
    }
    return "";
  }

#ifndef _WIN32
  // Held by pointer so that SetUp and TearDown decide when it starts and ends, relative to the key
  // deletes.
  std::unique_ptr<test::ScopedConfigHome> config_;
  std::filesystem::path dir_;

  // The parts of the registry path become folders and a file name below the config folder. Tests
  // that write the file by hand depend on this mapping.
  std::filesystem::path KeyFile() const {
    return dir_ / "glimmerdrift" / "Software" / "Glimmerdrift-tests.reg";
  }
  std::filesystem::path LockFile() const {
    return KeyFile().string() + ".lock";
  }

  // Binary mode keeps line ends and zero bytes as stored. A file that cannot be opened gives an
  // empty string, which then fails against any real content.
  static std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  // Files in the key's folder other than the key file and its lock: temp files, copies.
  std::vector<std::string> Strays() const {
    // The key's folder must exist by now, since directory_iterator throws on a missing one.
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(KeyFile().parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name != "Glimmerdrift-tests.reg" && name != "Glimmerdrift-tests.reg.lock")
        found.push_back(name);
    }
    return found;
  }

  // Runs `body` in a child process; true when it returned true.
  static bool InChild(const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    // _Exit runs no destructors, so the fixture's config_ is not destroyed in the child while the
    // parent still uses it.
    if (pid == 0) std::_Exit(body() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has not exited normally and counts as false. The tests below use
    // this to notice SIGALRM and SIGXFSZ.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
#endif
};

TEST_F(SettingsStoreTest, MissingKeyGivesDefaultsAndLeavesAnEmptyKey) {
  TSaverSettings s;
  // Starts away from the default, so the 0 expected below proves that the load assigns the field
  // even when nothing is stored.
  s.ShowFPS = 1;
  LoadSettings(s, kKey);
  EXPECT_EQ(s.ShowFPS, 0);
  for (auto flag : s.ShowRes) EXPECT_EQ(flag, 1);
  EXPECT_EQ(LoadMeshResolution(kKey), 1);
  // Loading creates the key itself but stores no value in it, which is why the key opens while
  // isShowFPS is still missing.
  EXPECT_TRUE(OpenCurrentUserKey(kKey, false));
  EXPECT_FALSE(Get("isShowFPS"));
}

TEST_F(SettingsStoreTest, SavedValuesHaveTheirTypesAndReadBack) {
  TSaverSettings s;
  // A flag of 2 is stored as 1, as the bytes 1, 0, 0, 0 of a little-endian DWORD, and so reads
  // back as 1.
  s.ShowFPS = 2;
  // The first and last of the 28 entries are set, so a list that is shifted or cut short shows up
  // in the comparison below.
  s.ShowRes[0] = 1;
  s.ShowRes[27] = 1;
  SaveSettings(s, kKey);
  SaveMeshResolution(7, kKey);

  const auto fps = Get("isShowFPS");
  ASSERT_TRUE(fps);
  EXPECT_EQ(fps->type, kRegDword);
  EXPECT_EQ(fps->data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  const auto res = Get("ArrayIsShowRes");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->type, kRegBinary);
  ASSERT_EQ(res->data.size(), 28u);

  TSaverSettings back;
  LoadSettings(back, kKey);
  EXPECT_EQ(back.ShowFPS, 1);
  EXPECT_EQ(back.ShowRes, s.ShowRes);
  EXPECT_EQ(LoadMeshResolution(kKey), 7);  // outside 0..4 is kept as it stands
}

TEST_F(SettingsStoreTest, FrameCapAndIdleMinutesAreReadAndNeverWritten) {
  TSaverSettings s;
  // 99 is neither default, so a load that skipped a missing value would leave it standing.
  s.MaxFrameRate = 99;
  s.IdleMinutes = 99;
  LoadSettings(s, kKey);
  EXPECT_EQ(s.MaxFrameRate, 0u);  // missing: no cap
  EXPECT_EQ(s.IdleMinutes, 10u);  // missing: ten minutes

  Put("MaxFrameRate", kRegDword, {30, 0, 0, 0});
  Put("IdleMinutes", kRegDword, {3, 0, 0, 0});
  LoadSettings(s, kKey);
  EXPECT_EQ(s.MaxFrameRate, 30u);
  EXPECT_EQ(s.IdleMinutes, 3u);

  // These differ from the stored 30 and 3; a save that wrote them would change the first byte
  // checked below. Both stored numbers fit in that byte.
  s.MaxFrameRate = 5;
  s.IdleMinutes = 5;
  SaveSettings(s, kKey);  // the dialog's save keeps the stored values as they were
  for (const char* name : {"MaxFrameRate", "IdleMinutes"}) {
    const auto stored = Get(name);
    ASSERT_TRUE(stored) << name;
    EXPECT_EQ(stored->data[0], std::string(name) == "IdleMinutes" ? 3 : 30) << name;
  }
}

// The values beside the dialog's own are read on their own: one that cannot be used gives
// one warning and its default, the others are read as always, and nothing is rewritten.
TEST_F(SettingsStoreTest, AnUnusableValueBesideTheDialogsOwnGivesItsDefaultAndOneWarning) {
  // One stored value and what the load must make of it. A row sets only one of the two values, so
  // the other is expected at its default: 0 for the cap, 10 for the minutes.
  struct Row {
    const char* name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    std::uint32_t max_frame_rate, idle_minutes;
    const char* warning;  // empty: none
  };
  // The rows sit on both sides of each limit. Bytes e8 03 are 0x03e8 = 1000 and are taken, e9 03
  // are 1001 and are refused; 0f 27 are 9999 and 10 27 are 10000. Four 0xff bytes must be reported
  // as 4294967295, not as -1, so the value is read unsigned. Four binary bytes have the right size
  // and are still refused for their type.
  const Row rows[] = {
      {"MaxFrameRate",
       kRegString,
       {'3', '0', 0},
       0,
       10,
       "settings: MaxFrameRate is a string, not a DWORD; 0 (no cap) is used"},
      {"MaxFrameRate",
       kRegDword,
       {0xff, 0xff, 0xff, 0xff},
       0,
       10,
       "settings: MaxFrameRate holds 4294967295, outside 0 to 1000; 0 (no cap) is used"},
      {"MaxFrameRate",
       kRegDword,
       {0xe9, 0x03, 0, 0},
       0,
       10,
       "settings: MaxFrameRate holds 1001, outside 0 to 1000; 0 (no cap) is used"},
      {"MaxFrameRate",
       kRegBinary,
       {30, 0, 0, 0},
       0,
       10,
       "settings: MaxFrameRate is binary data, not a DWORD; 0 (no cap) is used"},
      {"MaxFrameRate", kRegDword, {0xe8, 0x03, 0, 0}, 1000, 10, ""},
      {"IdleMinutes", kRegDword, {0, 0, 0, 0}, 0, 0, ""},
      {"IdleMinutes", kRegDword, {0x0f, 0x27, 0, 0}, 0, 9999, ""},
      {"IdleMinutes",
       kRegDword,
       {0x10, 0x27, 0, 0},
       0,
       10,
       "settings: IdleMinutes holds 10000, outside 0 to 9999; 10 is used"},
      {"IdleMinutes",
       kRegExpandString,
       {'5', 0},
       0,
       10,
       "settings: IdleMinutes is an expandable string, not a DWORD; 10 is used"},
      {"IdleMinutes",
       kRegDword,
       {5, 0, 0, 0, 0, 0, 0, 0},
       0,
       10,
       "settings: IdleMinutes is a DWORD of 8 bytes; 10 is used"},
  };
  // One cleared entry makes the list differ from the default of all ones. Together with ShowFPS 1
  // and mesh 3, whose defaults are 0 and 1, it shows that a bad neighbour does not push the
  // dialog's values back to their defaults.
  std::vector<std::uint8_t> ticks(28, 1);
  ticks[3] = 0;
  for (const Row& r : rows) {
    // Without a fresh key, the bad value of an earlier row would still be there and add its own
    // warning.
    DeleteCurrentUserKey(kKey);
    Put("isShowFPS", kRegDword, {1, 0, 0, 0});
    Put("ArrayIsShowRes", kRegBinary, ticks);
    Put("MeshResolutions", kRegDword, {3, 0, 0, 0});
    Put(r.name, r.type, r.data);
    TSaverSettings s;
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(LoadSettings(s, kKey)) << r.name;
    // The whole output is compared, so a repeated warning, or one about another value, fails the
    // row too.
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string want = *r.warning ? "glimmerdrift: " + std::string(r.warning) + "\n" : "";
    EXPECT_EQ(err, want) << r.name;
    EXPECT_EQ(s.MaxFrameRate, r.max_frame_rate) << r.warning;
    EXPECT_EQ(s.IdleMinutes, r.idle_minutes) << r.warning;
    EXPECT_EQ(s.ShowFPS, 1) << r.warning;
    EXPECT_EQ(std::vector<std::uint8_t>(s.ShowRes.begin(), s.ShowRes.end()), ticks) << r.warning;
    EXPECT_EQ(LoadMeshResolution(kKey), 3) << r.warning;
    // The load replaced the bad value by its default in the struct only. After a save the store
    // must still hold the original type and bytes, so the user's entry is not lost.
    SaveSettings(s, kKey);
    const auto kept = Get(r.name);
    ASSERT_TRUE(kept) << r.warning;
    EXPECT_EQ(kept->type, r.type) << r.warning;
    EXPECT_EQ(kept->data, r.data) << r.warning;
  }
}

TEST_F(SettingsStoreTest, AMoleculeFolderThatIsNotTextIsPassedOverWithOneWarning) {
  struct Row {
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    std::optional<std::string> folder;
    const char* warning;
  };
  // Text ends at its first zero byte: '/', 'x', 0, 'y' gives "/x". A lone terminator counts as no
  // folder and brings no warning, unlike a value of the wrong type.
  const Row rows[] = {
      {kRegString, {'/', 'm', 0}, "/m", ""},
      {kRegExpandString, {'/', 'x', 0, 'y'}, "/x", ""},
      {kRegString, {0}, std::nullopt, ""},
      {kRegDword,
       {1, 0, 0, 0},
       std::nullopt,
       "settings: MoleculeFolder is a DWORD, not text; the default folder is used"},
      {kRegBinary,
       {'/', 'm'},
       std::nullopt,
       "settings: MoleculeFolder is binary data, not text; the default folder is used"},
  };
  for (const Row& r : rows) {
    // This string would make LoadSettings throw, so the row also shows that the folder is read
    // without going through it.
    Put("isShowFPS", kRegString, {'x', 0});  // the dialog's own values do not matter here
    Put("MoleculeFolder", r.type, r.data);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(LoadMoleculeFolderValue(kKey), r.folder) << r.warning;
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, *r.warning ? "glimmerdrift: " + std::string(r.warning) + "\n" : "");
  }
}

TEST_F(SettingsStoreTest, StoredTwoReadsAsTrue) {
  // SaveSettings already turns 2 into 1, so the raw 2 has to be planted to test the same rule on
  // loading.
  Put("isShowFPS", kRegDword, {2, 0, 0, 0});
  TSaverSettings s;
  LoadSettings(s, kKey);
  EXPECT_EQ(s.ShowFPS, 1);
}

TEST_F(SettingsStoreTest, ShortFlagListFillsOnlyItsLeadingEntries) {
  Put("ArrayIsShowRes", kRegBinary, std::vector<std::uint8_t>(10, 1));
  TSaverSettings s;
  LoadSettings(s, kKey);
  // The 18 entries beyond the stored bytes are 0, not the 1 that they get when the whole value is
  // missing.
  for (int i = 0; i < 28; ++i) EXPECT_EQ(s.ShowRes[i], i < 10 ? 1 : 0) << i;

  Put("ArrayIsShowRes", kRegNone, std::vector<std::uint8_t>(28, 1));  // other types: raw bytes
  LoadSettings(s, kKey);
  EXPECT_EQ(s.ShowRes[27], 1);
}

// A value the load must refuse: its bytes are filler of the given size, since only type and size
// matter here.
struct BadValue {
  const char* name;
  std::uint32_t type;
  std::size_t size;
  const char* message;
};

TEST_F(SettingsStoreTest, WrongTypesAreReportedByName) {
  // For isShowFPS the size comes first: 4 binary bytes are a type error, while 8 binary bytes
  // already fail as a read. For ArrayIsShowRes one byte more than the 28 flags is reported as a
  // type error, although a shorter binary value is accepted.
  const BadValue cases[] = {
      {"isShowFPS", kRegString, 2, "Invalid data type for 'isShowFPS'"},
      {"isShowFPS", kRegBinary, 4, "Invalid data type for 'isShowFPS'"},
      {"isShowFPS", kRegBinary, 8, "Failed to get data for 'isShowFPS'"},
      {"ArrayIsShowRes", kRegString, 28, "Invalid data type for 'ArrayIsShowRes'"},
      {"ArrayIsShowRes", kRegExpandString, 4, "Invalid data type for 'ArrayIsShowRes'"},
      {"ArrayIsShowRes", kRegDword, 4, "Invalid data type for 'ArrayIsShowRes'"},
      {"ArrayIsShowRes", kRegBinary, 29, "Invalid data type for 'ArrayIsShowRes'"},
  };
  for (const BadValue& c : cases) {
    DeleteCurrentUserKey(kKey);
    std::vector<std::uint8_t> data(c.size, 'a');
    // Strings get their terminator, so they are well-formed text and are refused for their type
    // alone.
    if (c.type == kRegString || c.type == kRegExpandString) data.back() = 0;
    Put(c.name, c.type, data);
    EXPECT_EQ(LoadError(), c.message);
  }
  DeleteCurrentUserKey(kKey);
  Put("MeshResolutions", kRegString, {'1', 0});
  EXPECT_THROW(LoadMeshResolution(kKey), SettingsError);
}

TEST_F(SettingsStoreTest, FailedReadKeepsLaterFieldsAsTheyWere) {
  Put("isShowFPS", kRegString, {'x', 0});
  Put("ArrayIsShowRes", kRegBinary, std::vector<std::uint8_t>(28, 1));
  TSaverSettings s;
  EXPECT_THROW(LoadSettings(s, kKey), SettingsError);
  // The stored list holds ones, so a 0 here means the throw at isShowFPS came before the list was
  // read. Fields are filled in order, and a caller that catches the error has a partly loaded
  // struct.
  EXPECT_EQ(s.ShowRes[0], 0);
}

#ifndef _WIN32
TEST_F(SettingsStoreTest, UnwritableStoreFailsTheFirstWriteByName) {
  // With a regular file where the config folder should be, no path below it can exist or be
  // created. Loading takes that as nothing stored and gives defaults; only saving has to fail.
  const auto blocker = dir_ / "not-a-folder";
  std::ofstream(blocker) << "x";
  ::setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
  TSaverSettings s;
  LoadSettings(s, kKey);  // defaults, no error
  EXPECT_EQ(s.ShowRes[5], 1);
  // The message names isShowFPS because it is the first value a save writes. Calling rfind with
  // position 0 can match only at the start, so it is a prefix test.
  try {
    SaveSettings(s, kKey);
    ADD_FAILURE() << "no error";
  } catch (const SettingsError& e) {
    // The registry's words, then why.
    EXPECT_EQ(std::string(e.what()).rfind("Failed to set data for 'isShowFPS': cannot save ", 0),
              0u)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("Not a directory"), std::string::npos) << e.what();
  }
  EXPECT_THROW(SaveMeshResolution(1, kKey), SettingsError);
}

TEST_F(SettingsStoreTest, ALineThatCannotBeReadIsSkippedAndTheRestKept) {
  std::filesystem::create_directories(KeyFile().parent_path());
  // The dword with a single digit is the unreadable line. It stands between two good ones, so the
  // value after it shows that reading goes on past it.
  const std::string original =
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Glimmerdrift-tests]\n"
      "\"isShowFPS\"=dword:00000001\n\"Broken\"=dword:1\n\"MeshResolutions\"=dword:00000004\n";
  std::ofstream(KeyFile()) << original;
  TSaverSettings s;
  LoadSettings(s, kKey);
  EXPECT_EQ(s.ShowFPS, 1);
  EXPECT_EQ(LoadMeshResolution(kKey), 4);

  // The save keeps every value it read, and a copy of the file as it was.
  SaveSettings(s, kKey);
  EXPECT_EQ(LoadMeshResolution(kKey), 4);
  const std::vector<std::string> strays = Strays();
  // The save stores two values but may leave just one copy: once the file has been rewritten, it
  // no longer holds an unreadable line.
  ASSERT_EQ(strays.size(), 1u);
  EXPECT_NE(strays[0].find(".unreadable-"), std::string::npos);
  EXPECT_EQ(ReadAll(KeyFile().parent_path() / strays[0]), original);
}

TEST_F(SettingsStoreTest, RegeditExportsInUtf16AndOtherCaseNamesAreRead) {
  std::filesystem::create_directories(KeyFile().parent_path());
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Glimmerdrift-tests]\r\n\"ISSHOWFPS\"=dword:00000001\r\n"
      "@=\"\"\r\n\"Gone\"=-\r\n\r\n";
  // FF FE is the byte order mark of little-endian UTF-16. The text is plain ASCII, so each
  // character becomes itself followed by a zero byte; the braced list appends that zero, where a C
  // string would end at it.
  std::string utf16 = "\xFF\xFE";
  for (char c : text) utf16 += {c, '\0'};
  std::ofstream(KeyFile(), std::ios::binary) << utf16;
  TSaverSettings s;
  LoadSettings(s, kKey);
  EXPECT_EQ(s.ShowFPS, 1);
  s.ShowFPS = 0;
  SaveSettings(s, kKey);
  const std::string saved = ReadAll(KeyFile());
  // The save finds the value whatever its case and keeps the stored spelling. Searching the raw
  // bytes also shows that the file is no longer written in UTF-16.
  EXPECT_NE(saved.find("\"ISSHOWFPS\"=dword:00000000"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("isShowFPS"), std::string::npos) << saved;  // one value, not two
  EXPECT_TRUE(Strays().empty());                                   // nothing was unreadable
}

// A settings file that exists but cannot be read is reported, and no save replaces it;
// none of them blocks, whatever the path leads to.
TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsReportedAndNeverOverwritten) {
  const std::filesystem::path file = KeyFile();
  std::filesystem::create_directories(file.parent_path());
  const std::string stored =
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Glimmerdrift-tests]\n"
      "\"MeshResolutions\"=dword:00000003\n";
  // Lies beside the key file, so Strays would count it; each case removes it before that check.
  const std::filesystem::path fifo = file.parent_path() / "fifo";
  const struct {
    const char* what;
    std::function<void()> make;
    bool as_other_user;  // run the saver as a user who may not read the file
    const char* error;   // part of the message
  } cases[] = {
      {"permission denied",
       [&] {
         std::ofstream(file) << stored;
         std::filesystem::permissions(file, std::filesystem::perms::none);
         // Anyone may create and rename files in this folder, so its own permissions are not what
         // stops a save from replacing the unreadable file.
         std::filesystem::permissions(file.parent_path(), std::filesystem::perms::all);
       },
       true, "Permission denied"},
      {"a folder in its place", [&] { std::filesystem::create_directory(file); }, false,
       "not a regular file"},
      {"a loop of links", [&] { std::filesystem::create_symlink(file.filename(), file); }, false,
       "Too many levels of symbolic links"},
      // Neither may block: a FIFO waits for a writer, /dev/zero never ends.
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, false, "not a regular file"},
      {"a link to a FIFO",
       [&] {
         std::filesystem::remove(fifo);
         ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
         std::filesystem::create_symlink(fifo, file);
       },
       false, "not a regular file"},
      {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", file); }, false,
       "not a regular file"},
      {"larger than 4 MiB",
       [&] {
         std::ofstream(file) << stored;
         // 4 << 20 is 4194304 bytes, and one more is the smallest size that must be refused.
         std::filesystem::resize_file(file, (std::size_t{4} << 20) + 1);
       },
       false, "larger than 4 MiB"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(file);
    c.make();
    // symlink_status looks at the link and not at its target, so a link that a save replaced by a
    // regular file is noticed.
    const auto before = std::filesystem::symlink_status(file).type();
    // file_size is asked only for a regular file, as it fails for folders and other kinds.
    const auto size_before = before == std::filesystem::file_type::regular
                                 ? std::filesystem::file_size(file)
                                 : std::uintmax_t{0};
    // A child is needed because giving up root cannot be undone and the alarm ends the whole
    // process.
    const bool reported = InChild([&] {
      ::alarm(20);  // a read that blocks fails the case instead of hanging the tests
      // Root may read a file whatever its mode, so a root run first becomes another user. The
      // group changes before the user, because after setuid the process no longer has the right to
      // change it. Without root the owner is already refused by the empty mode.
      if (c.as_other_user && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        return false;
      TSaverSettings s;
      try {
        LoadSettings(s, kKey);
        // Quietly falling back to defaults would hide the user's settings, so a load without an
        // error fails the case.
        return false;
      } catch (const SettingsError& e) {
        const std::string what = e.what();
        if (what.find(file.string()) == std::string::npos) return false;
        if (what.find(c.error) == std::string::npos) return false;
      }
      // The save must fail as well; had it gone through, a file with this one value would stand in
      // place of the old one.
      try {
        SaveMeshResolution(1, kKey);
        return false;
      } catch (const SettingsError&) {
      }
      return true;
    });
    EXPECT_TRUE(reported) << c.what;
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), before) << c.what;
    if (before == std::filesystem::file_type::regular && !c.as_other_user) {
      EXPECT_EQ(std::filesystem::file_size(file), size_before) << c.what;
    }
    if (c.as_other_user) {
      // The mode was empty, so the owner needs read permission back before the parent can compare
      // the content.
      std::filesystem::permissions(file, std::filesystem::perms::owner_read);
      EXPECT_EQ(ReadAll(file), stored) << c.what;
    }
    std::filesystem::remove(fifo);
    EXPECT_TRUE(Strays().empty()) << c.what;
  }
  std::filesystem::remove_all(file);
}

TEST_F(SettingsStoreTest, ASymlinkedFileStaysALinkAndItsTargetIsReplacedKeepingItsMode) {
  const std::filesystem::path dotfiles = dir_ / "dotfiles";
  std::filesystem::create_directories(dotfiles);
  std::filesystem::create_directories(KeyFile().parent_path());
  std::ofstream(dotfiles / "gd.reg")
      << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Glimmerdrift-tests]\n"
         "\"MeshResolutions\"=dword:00000002\n";
  // A relative link counts from the folder that holds it: two steps up from glimmerdrift/Software
  // is dir_, and from there it leads to dotfiles/gd.reg.
  const std::filesystem::path link_text = "../../dotfiles/gd.reg";
  std::filesystem::create_symlink(link_text, KeyFile());
  const auto readable_by_all =
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
      std::filesystem::perms::group_read | std::filesystem::perms::others_read;
  std::filesystem::permissions(dotfiles / "gd.reg", readable_by_all);
  EXPECT_EQ(LoadMeshResolution(kKey), 2);
  // Two saves in a row, so the second meets a target that the first has already replaced. Link,
  // mode and the first save's value must outlast both.
  SaveMeshResolution(4, kKey);
  TSaverSettings s;
  s.ShowFPS = 1;
  SaveSettings(s, kKey);
  ASSERT_TRUE(std::filesystem::is_symlink(KeyFile()));
  EXPECT_EQ(std::filesystem::read_symlink(KeyFile()), link_text);
  const std::string target = ReadAll(dotfiles / "gd.reg");
  EXPECT_NE(target.find("\"MeshResolutions\"=dword:00000004"), std::string::npos) << target;
  EXPECT_NE(target.find("\"isShowFPS\"=dword:00000001"), std::string::npos) << target;
  EXPECT_EQ(std::filesystem::status(dotfiles / "gd.reg").permissions(), readable_by_all);
  EXPECT_TRUE(Strays().empty());
  // Only gd.reg may be left here. Strays looks in the link's folder and would miss a temp or lock
  // file beside the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dotfiles), {}), 1);
}

// A save that fails halfway leaves the old file as it was and no temp file behind.
TEST_F(SettingsStoreTest, ASaveThatFailsHalfwayLeavesTheOldFileWhole) {
  SaveMeshResolution(3, kKey);
  TSaverSettings s;
  s.ShowRes.fill(1);
  SaveSettings(s, kKey);
  const std::string before = ReadAll(KeyFile());
  using file_registry::Calls;
  using file_registry::DefaultCalls;
  // Each inject runs in its own child, so the replaced calls and the size limit vanish with it and
  // the next case starts with working ones.
  const struct {
    const char* what;
    std::function<void()> inject;  // in the child that saves
  } cases[] = {
      {"short write, then a full disk",
       [] {
         Calls().write = [](int fd, const void* data, std::size_t size) -> ssize_t {
           static bool first = true;
           // exchange returns the old value: true on the first call, which writes half the data,
           // and false afterwards, which fails. The save must continue after the short write and
           // then report the full disk.
           if (!std::exchange(first, false)) {
             errno = ENOSPC;
             return -1;
           }
           return DefaultCalls().write(fd, data, size / 2);
         };
       }},
      {"file-size limit",
       [] {
         // The limit holds for every file the child writes: its warning must not go to a
         // test log that is a file, where the write would end it by SIGXFSZ.
         const int null = ::open("/dev/null", O_WRONLY);
         ::dup2(null, STDERR_FILENO);
         ::close(null);
         // 16 bytes are fewer than the file needs. Writing past the limit raises SIGXFSZ, which by
         // default ends the process, so the save has to survive the signal to report an error.
         const rlimit limit{16, 16};
         ::setrlimit(RLIMIT_FSIZE, &limit);
       }},
      {"failing fsync",
       [] {
         // Fails once the data is written, so the save must give up before the new file takes the
         // old one's place.
         Calls().fsync = [](int) {
           errno = EIO;
           return -1;
         };
       }},
      {"failing rename",
       [] {
         Calls().rename = [](const char*, const char*) {
           errno = EIO;
           return -1;
         };
       }},
  };
  for (const auto& c : cases) {
    const bool failed_cleanly = InChild([&] {
      c.inject();
      try {
        SaveMeshResolution(4, kKey);
      } catch (const SettingsError& e) {
        return std::string(e.what()).rfind("Failed to set data for 'MeshResolutions': ", 0) == 0;
      }
      // Reached only when the save claimed success in spite of the injected failure.
      return false;
    });
    EXPECT_TRUE(failed_cleanly) << c.what;  // reported, and not ended by SIGXFSZ
    EXPECT_EQ(ReadAll(KeyFile()), before) << c.what;
    EXPECT_TRUE(Strays().empty()) << c.what << ": " << (Strays().empty() ? "" : Strays()[0]);
    EXPECT_FALSE(std::filesystem::exists(LockFile())) << c.what << ": the lock stayed";
  }
  EXPECT_EQ(LoadMeshResolution(kKey), 3);
}

// Another process holding the lock (hung, or stopped with Ctrl+Z) costs a save a few
// seconds and a clear error, never a hang; a termination signal ends the wait at once.
TEST_F(SettingsStoreTest, ALockHeldElsewhereIsGivenUpWithTheReason) {
  SaveMeshResolution(3, kKey);
  const std::string before = ReadAll(KeyFile());
  int ready[2];
  // The pipe tells the parent when the lock is taken. Without it the first save could run before
  // the holder has the lock and simply succeed.
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    const int fd = ::open(LockFile().c_str(), O_RDWR | O_CREAT, 0600);
    const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    [[maybe_unused]] const ssize_t n = ::write(ready[1], locked ? "y" : "n", 1);
    ::pause();
    std::_Exit(0);
  }
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  const auto Seconds = [](auto since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  };

  auto start = std::chrono::steady_clock::now();
  try {
    SaveMeshResolution(4, kKey);
    ADD_FAILURE() << "saved under another's lock";
  } catch (const SettingsError& e) {
    EXPECT_NE(std::string(e.what()).find("another process has held its lock"), std::string::npos)
        << e.what();
  }
  EXPECT_GT(Seconds(start), 2.5);  // a save of another process is waited for
  EXPECT_LT(Seconds(start), 5.0);
  EXPECT_EQ(ReadAll(KeyFile()), before);

  // A missing file is not made while the lock is held elsewhere: the defaults hold.
  std::filesystem::remove(KeyFile());
  // Loading a missing key normally creates it, which needs the lock. Here that step is given up
  // without an error, and ShowFPS still goes from 1 to its default 0.
  TSaverSettings s;
  s.ShowFPS = 1;
  start = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(LoadSettings(s, kKey));
  EXPECT_EQ(s.ShowFPS, 0);
  EXPECT_LT(Seconds(start), 5.0);

  // The request arrives 200 ms into the wait. Ending within 0.5 s, far below the 2.5 s that the
  // full wait exceeds, shows that the request ended it.
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RequestStop();  // what a termination signal's handler does
  });
  start = std::chrono::steady_clock::now();
  EXPECT_THROW(SaveMeshResolution(5, kKey), SettingsError);
  const double stopped_after = Seconds(start);
  stopper.join();
  // Cleared only after the join, so the thread cannot set the request again. Left set, it would
  // still be there for the later saves.
  ClearStopRequest();
  EXPECT_LT(stopped_after, 0.5);

  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // The holder's lock file, left behind by its death, keeps no later save away.
  EXPECT_NO_THROW(SaveMeshResolution(6, kKey));
  EXPECT_EQ(LoadMeshResolution(kKey), 6);
  // The kernel drops a flock when its holder dies but leaves the file. The next save takes the
  // lock on it and removes it afterwards.
  EXPECT_FALSE(std::filesystem::exists(LockFile()));
}

// Two savers, each saving 1,000 times as the dialog does (its OK and its item clicks, and a
// counter of its own), while a third process reads: every read sees a whole file whose
// counters never go back, and at the end no save of either is lost.
TEST_F(SettingsStoreTest, TwoSaversAndAReaderLoseNothing) {
  constexpr int kSaves = 1000;
  const std::string counters[] = {"SaverA", "SaverB"};
  // Joins the two low bytes, enough for counts up to 999: e7 03 is 231 + 3 * 256 = 999. A counter
  // not yet written gives -1, below any real count.
  const auto counter = [&](RegistryKey& key, int w) {
    const auto v = key.Query(counters[w]);
    return v && v->data.size() == 4 ? static_cast<int>(v->data[0] | v->data[1] << 8) : -1;
  };
  std::vector<pid_t> savers;
  for (int w = 0; w < 2; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Durability is not what this is about: spare the shared disk 6,000 flushes.
      file_registry::Calls().fsync = [](int) { return 0; };
      bool ok = true;
      try {
        for (int r = 0; r < kSaves && ok; ++r) {
          if (r % 2 == 0) {
            // The saver's number goes into the thousands and the round into the rest: saver 1 in
            // round 998 stores 10998, and 10998 % 10000 is 998, the last even round.
            SaveMeshResolution(w * 10000 + r, kKey);
          } else {
            TSaverSettings s;
            s.ShowFPS = static_cast<std::uint8_t>(w);
            // Gives 1 to 200, which fits a byte, the same for all 28 entries, so a list mixed from
            // two saves is visible. The last odd round gives 999 % 200 + 1 = 200.
            s.ShowRes.fill(static_cast<std::uint8_t>(r % 200 + 1));
            SaveSettings(s, kKey);
          }
          const std::uint8_t n[4] = {static_cast<std::uint8_t>(r),
                                     static_cast<std::uint8_t>(r >> 8), 0, 0};
          // The other saver writes in between, so each write must build on the file as it is now.
          // Writing back an older copy would undo the other's counter.
          auto key = OpenCurrentUserKey(kKey, true);
          ok = key && key->Write(counters[w], kRegDword, n);
        }
      } catch (...) {
        ok = false;
      }
      std::_Exit(ok ? 0 : 1);
    }
    savers.push_back(pid);
  }
  const bool reads_whole = InChild([&] {
    int last[2] = {-1, -1};
    // Runs until both counters have reached 999, so the reads cover the whole time in which the
    // savers compete.
    for (int reads = 0; last[0] < kSaves - 1 || last[1] < kSaves - 1; ++reads) {
      TSaverSettings s;
      try {
        LoadSettings(s, kKey);
      } catch (...) {
        return false;
      }
      for (auto flag : s.ShowRes)
        if (flag != s.ShowRes[0]) return false;
      auto key = OpenCurrentUserKey(kKey, false);
      if (!key || !key->ReadError().empty()) return false;
      for (int w = 0; w < 2; ++w) {
        const int now = counter(*key, w);
        // A counter that drops means a save put back an older state of the file.
        if (now < last[w]) return false;
        last[w] = now;
      }
      // Ends the loop if a saver died and its counter can no longer reach the end.
      if (reads > 1000000) return false;
    }
    return true;
  });
  for (pid_t pid : savers) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_TRUE(reads_whole);
  auto key = OpenCurrentUserKey(kKey, false);
  ASSERT_TRUE(key);
  EXPECT_EQ(counter(*key, 0), kSaves - 1);
  EXPECT_EQ(counter(*key, 1), kSaves - 1);
  const std::int32_t mesh = LoadMeshResolution(kKey);
  EXPECT_EQ(mesh % 10000, kSaves - 2);  // the last item click of one of them
  TSaverSettings s;
  LoadSettings(s, kKey);
  EXPECT_EQ(s.ShowRes[0], (kSaves - 1) % 200 + 1);  // and the last OK of one of them
  EXPECT_TRUE(Strays().empty());
}

TEST_F(SettingsStoreTest, ConcurrentSaversLeaveOneCompleteFile) {
  constexpr int kWriters = 4, kRounds = 50;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int status = 0;
      try {
        for (int r = 0; r < kRounds; ++r) {
          SaveMeshResolution(w * 1000 + r, kKey);
          TSaverSettings s;
          // One number per writer in the whole list, so a read that finds two different entries
          // has seen parts of two saves.
          s.ShowRes.fill(static_cast<std::uint8_t>(w));
          SaveSettings(s, kKey);
        }
      } catch (...) {
        status = 1;
      }
      std::_Exit(status);
    }
    children.push_back(pid);
  }
  // Meanwhile every read sees a whole file.
  for (int r = 0; r < 200; ++r) {
    TSaverSettings s;
    ASSERT_NO_THROW(LoadSettings(s, kKey));
    for (auto flag : s.ShowRes) ASSERT_EQ(flag, s.ShowRes[0]);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::int32_t mesh = LoadMeshResolution(kKey);
  // Each writer's numbers rise by round, so whichever wrote last left its round 49: for writer 3
  // that is 3049, and 3049 % 1000 is 49.
  EXPECT_EQ(mesh % 1000, kRounds - 1);  // the last write of some writer; nothing lost
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "glimmerdrift" / "Software"))
    EXPECT_EQ(entry.path().string().find(".tmp."), std::string::npos) << entry.path();
}
#endif

}  // namespace
}  // namespace gd
