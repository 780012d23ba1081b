/*
 * Checks how settings files are found, read, saved and cleaned up, using real files in temporary
 * folders. A save takes the folder's .settings.lock, reads the current file, changes one key and
 * puts the new content in place by a rename, so the cases look at the file, the lock and leftover
 * .tmp files afterwards. Other processes and threads stand in for competing writers, with pipes or
 * a held lock to fix the order of events. The suite-wide settings are parsed on top of the same
 * files, where one bad key fails the whole read.
 */
#include "libs/ulvo-platform/settings.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/fork_child.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ulvo_platform::settings {
namespace {

namespace fs = std::filesystem;
using ulvo_base::ErrorKind;

// Lists the names that start with .tmp; rfind with position 0 matches only at the start. The save
// tests expect an empty list, since a finished or refused save leaves no temporary file behind.
std::vector<std::string> temp_files_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(".tmp", 0) == 0) names.push_back(name);
  }
  return names;
}

TEST(SettingsFiles, LiveInTheSuiteAndAppFolders) {
  ulvo_test::ScopedEnv env("XDG_DATA_HOME", "/data");
  EXPECT_EQ(*suite_settings_file(), fs::path("/data/UlvoOffice/settings.json"));
  EXPECT_EQ(*app_settings_file(apps::App::UlvoTree), fs::path("/data/UlvoOffice/ulvo-tree/settings.json"));
}

TEST(LoadSettings, MissingFileIsEmptyAndKeyOrderIsTheFilesOwn) {
  ulvo_test::TempDir dir;
  auto missing = load_settings(dir / "settings.json");
  ASSERT_TRUE(missing.ok());
  EXPECT_TRUE(missing->is_object());
  EXPECT_TRUE(missing->empty());

  // The repeated zeta keeps its first place but takes its last value, 4. White space after the
  // closing brace is accepted, and version 0 is loaded as it stands, without being raised to 1.
  ulvo_test::write_file(dir / "settings.json", "{\"zeta\": 1, \"alpha\": {\"b\": 2, \"a\": 3}, \"zeta\": 4, \"version\": 0}\n\t \r\n");
  auto loaded = load_settings(dir / "settings.json");
  ASSERT_TRUE(loaded.ok()) << loaded.error().chain();
  EXPECT_EQ(loaded->dump(), R"({"zeta":4,"alpha":{"b":2,"a":3},"version":0})");
}

TEST(LoadSettings, RefusesWhatItCannotReadWithTheReasonAfterThePath) {
  ulvo_test::TempDir dir;
  const fs::path path = dir / "settings.json";
  struct Case {
    std::string content;
    std::string reason;
  };
  // The version may be absent but must be a number when it is there, so the text "1" is refused.
  // Negative and fractional versions get the same wording as a newer one, with the number printed
  // as it was written.
  const Case cases[] = {
      {"[]", "not a JSON object"},
      {"\"text\"", "not a JSON object"},
      {R"({"version": "1"})", "the version is not a number"},
      {R"({"version": 2})", "version 2 is newer than this Ulvo reads"},
      {R"({"version": -1})", "version -1 is newer than this Ulvo reads"},
      {R"({"version": 1.5})", "version 1.5 is newer than this Ulvo reads"},
  };
  for (const Case& c : cases) {
    ulvo_test::write_file(path, c.content);
    auto loaded = load_settings(path);
    ASSERT_FALSE(loaded.ok()) << c.content;
    EXPECT_EQ(loaded.error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(loaded.error().text(), path.string() + ": " + c.reason);
  }

  // The reader's description names where it stopped.
  for (std::string bad : {std::string("{} x"), std::string("{\"a\": "), std::string(200, '[') + std::string(200, ']')}) {
    // Each piece sits inside an outer object, which adds a level: the 200 arrays make 201. The
    // other two fail as text after a complete value and as an object that breaks off.
    ulvo_test::write_file(path, "{\"a\": " + bad + "}");
    auto loaded = load_settings(path);
    ASSERT_FALSE(loaded.ok()) << bad;
    EXPECT_EQ(loaded.error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(loaded.error().text().rfind(path.string() + ": ", 0), 0u);
  }
  ulvo_test::write_file(path, "{} x");
  // The x is the fourth character of the line, and columns count from 1.
  EXPECT_NE(load_settings(path).error().text().find("line 1, column 4"), std::string::npos)
      << load_settings(path).error().text();
  // 127 arrays within one object make exactly 128 levels, the deepest nesting that still loads.
  ulvo_test::write_file(path, "{\"a\": " + std::string(127, '[') + std::string(127, ']') + "}");
  EXPECT_TRUE(load_settings(path).ok()) << "128 levels are allowed";
}

// Whatever follows a NUL byte would otherwise pass unread and be dropped by the next save.
TEST(LoadSettings, ANulByteAnywhereIsRefusedWithWhereItStands) {
  ulvo_test::TempDir dir;
  const fs::path path = dir / "settings.json";
  struct Case {
    std::string content;
    std::string reason;
  };
  for (const Case& c : {Case{std::string("{\"a\": 1}\0\0\0", 11), "a NUL byte at line 1, column 9"},
                        Case{std::string("{\n  \"a\": 1\n}\n\0{\"b\": 2}", 23), "a NUL byte at line 4, column 1"},
                        Case{std::string("{\"a\": \"x\0y\"}", 12), "a NUL byte at line 1, column 9"}}) {
    ulvo_test::write_file(path, c.content);
    auto loaded = load_settings(path);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(loaded.error().text(), path.string() + ": " + c.reason);
    // A save reads the file before it writes, so it meets the same refusal and leaves every byte
    // as it was.
    EXPECT_FALSE(save_setting(path, "git", "x").ok());
    EXPECT_EQ(ulvo_test::read_file(path), c.content);
  }
}

// Errors that are not about the content name the file they are about, from the read, the lock
// and the save alike; none of them blocks on a FIFO in a file's place.
TEST(LoadSettings, ReadAndLockFailuresNameTheFile) {
  ulvo_test::TempDir dir;
  // A folder stands where the file should be. Error 21 is EISDIR on Linux, and load and save must
  // report it with the same text.
  const fs::path folder_in_place = dir / "a" / "settings.json";
  fs::create_directories(folder_in_place);
  EXPECT_EQ(load_settings(folder_in_place).error().text(), folder_in_place.string() + ": Is a directory (os error 21)");
  EXPECT_EQ(save_setting(folder_in_place, "git", "x").error().text(),
            folder_in_place.string() + ": Is a directory (os error 21)");

  const fs::path fifo = dir / "b" / "settings.json";
  fs::create_directories(fifo.parent_path());
  // Opening a FIFO for reading normally waits for a writer, and there is none here. A plain
  // blocking open would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(load_settings(fifo).error().text(), fifo.string() + " is not a regular file");

  const fs::path locked = dir / "c" / "settings.json";
  // A folder in place of the lock file makes opening it fail. The error then names the lock rather
  // than the settings file, and nothing may have been written without the lock.
  fs::create_directories(dir / "c" / ".settings.lock");
  auto saved = save_setting(locked, "git", "x");
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().text(), (dir / "c" / ".settings.lock").string() + ": Is a directory (os error 21)");
  EXPECT_FALSE(fs::exists(locked));

  // With a regular file as the parent, the settings folder cannot be made. The error names that
  // parent, and only the start of the text is compared.
  ulvo_test::write_file(dir / "d", "");
  auto no_folder = save_setting(dir / "d" / "settings.json", "git", "x");
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error().text().rfind((dir / "d").string() + ": ", 0), 0u) << no_folder.error().text();
}

// A settings file kept elsewhere through a link (a dotfiles folder) stays linked.
TEST(SaveSetting, ThroughALinkTheTargetIsReplacedAndTheLinkStays) {
  ulvo_test::TempDir dir;
  fs::create_directories(dir / "dotfiles");
  fs::create_directories(dir / "app");
  ulvo_test::write_file(dir / "dotfiles" / "ulvo.json", R"({"a": 1})");
  const fs::path path = dir / "app" / "settings.json";
  // A rename onto the link itself would replace it with a regular file and leave the target stale.
  // The save has to follow the link first and do its replacing at the target.
  fs::create_symlink(dir / "dotfiles" / "ulvo.json", path);
  ASSERT_TRUE(save_setting(path, "b", 2).ok());
  EXPECT_TRUE(fs::is_symlink(path));
  // The new key is appended after a, and version comes last because the file had none before.
  EXPECT_EQ(ulvo_test::read_file(dir / "dotfiles" / "ulvo.json"), "{\n  \"a\": 1,\n  \"b\": 2,\n  \"version\": 1\n}");
  EXPECT_TRUE(temp_files_in(dir / "app").empty());
  EXPECT_TRUE(temp_files_in(dir / "dotfiles").empty());
}

TEST(SaveSetting, WritesPrettyJsonWithTheKeyFirstAndVersionOneAfterIt) {
  ulvo_test::TempDir dir;
  const fs::path path = dir / "ulvo-tree" / "settings.json";  // the folder is created
  ulvo_test::LogCapture log;
  ASSERT_TRUE(save_setting(path, "git", "/usr/bin/git").ok());
  // In a new file the saved key comes first, then version.
  EXPECT_EQ(ulvo_test::read_file(path), "{\n  \"git\": \"/usr/bin/git\",\n  \"version\": 1\n}");
  EXPECT_EQ(log.messages(), std::vector<std::string>{"settings: git saved in " + path.string()});

  // Every element is a pair that begins with a string, so the JSON library builds an object from
  // the list rather than an array.
  ASSERT_TRUE(save_setting(path, "recovery", SettingsMap{{"keep", 3}, {"list", SettingsMap::array()}, {"o", SettingsMap::object()}}).ok());
  ASSERT_TRUE(save_setting(path, "git", "/opt/git").ok());
  // By now version exists and keeps its place, so recovery lands after it. Saving git again
  // changes its value without moving it.
  EXPECT_EQ(ulvo_test::read_file(path),
            "{\n  \"git\": \"/opt/git\",\n  \"version\": 1,\n  \"recovery\": {\n    \"keep\": 3,\n"
            "    \"list\": [],\n    \"o\": {}\n  }\n}");

  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits. The file may be read and written by its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The lock file stays after a save; only the temporary file is gone.
  EXPECT_TRUE(fs::exists(dir / "ulvo-tree" / ".settings.lock"));
  EXPECT_TRUE(temp_files_in(dir / "ulvo-tree").empty());
}

TEST(SaveSetting, RewritesVersionZeroInPlace) {
  ulvo_test::TempDir dir;
  const fs::path path = dir / "settings.json";
  ulvo_test::write_file(path, R"({"version": 0, "a": true})");
  // The old version is raised to 1 where it stands, in front of a. A null value is stored as null
  // and does not remove the key.
  ASSERT_TRUE(save_setting(path, "b", nullptr).ok());
  EXPECT_EQ(ulvo_test::read_file(path), "{\n  \"version\": 1,\n  \"a\": true,\n  \"b\": null\n}");
}

TEST(SaveSetting, NeverReplacesAFileItCannotReadAndLeavesNoTemporaryFile) {
  ulvo_test::TempDir dir;
  const fs::path path = dir / "settings.json";
  // One content is valid JSON but no object, one has a newer version, and one breaks off.
  // Replacing any of them would lose what the user had there, so the save reports the same text as
  // a load.
  for (std::string content : {"[]", R"({"version": 2, "keep": 1})", "{\"a\": 1,"}) {
    ulvo_test::write_file(path, content);
    ulvo_base::Status saved = save_setting(path, "git", "x");
    ASSERT_FALSE(saved.ok()) << content;
    EXPECT_EQ(saved.error().text(), load_settings(path).error().text());
    EXPECT_EQ(ulvo_test::read_file(path), content);
    EXPECT_TRUE(temp_files_in(dir.path()).empty());
  }
  // A bare file name has no parent folder in which the lock and the temporary file could go, so it
  // is refused.
  auto orphan = save_setting("settings.json", "git", "x");
  ASSERT_FALSE(orphan.ok());
  EXPECT_EQ(orphan.error().text(), "settings have no folder");
}

TEST(SaveSettingsIfCurrent, AnOvertakenSaveIsSkippedAndTheLatestWrites) {
  ulvo_test::TempDir dir;
  const fs::path path = dir / "settings.json";
  auto counter = std::make_shared<std::atomic<std::uint64_t>>(0);

  // Another writer holds the folder's lock while both saves are asked.
  int held = ::open((dir / ".settings.lock").c_str(), O_WRONLY | O_CREAT, 0666);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  ulvo_test::LogCapture log;
  ulvo_base::Result<bool> first = false, second = false;
  // The ticket is made in the main thread when the lambda is built, not when the thread runs. The
  // older save therefore has number 1 and the newer one 2, and the counter stands at 2 before the
  // lock is released.
  std::thread older([&, ticket = SaveTicket{counter, ++*counter}] {
    first = save_settings_if_current(path, "git", "old", ticket);
  });
  std::thread newer([&, ticket = SaveTicket{counter, ++*counter}] {
    second = save_settings_if_current(path, "git", "new", ticket);
  });
  ::flock(held, LOCK_UN);
  ::close(held);
  older.join();
  newer.join();

  ASSERT_TRUE(first.ok() && second.ok());
  // Whichever thread gets the lock first, ticket 1 no longer matches the counter and is skipped,
  // while ticket 2 writes. Being overtaken is a success with the value false, not an error.
  EXPECT_FALSE(*first);
  EXPECT_TRUE(*second);
  EXPECT_EQ((*load_settings(path))["git"], "new");
  auto messages = log.messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "settings: git overtaken while waiting"), messages.end());

  // Without a ticket there is nothing to compare, so the save is written.
  EXPECT_TRUE(*save_settings_if_current(path, "git", "untracked", std::nullopt));
}

TEST(SaveSetting, TwoProcessesSavingAtOnceLoseNoKey) {
  ulvo_test::TempDir dir;
  const fs::path path = dir / "settings.json";
  auto writer = [&](std::string prefix) {
    // The lambda copies path and prefix. Both children rewrite the whole file for every key, so a
    // save that read the file before taking the lock could drop a key the other had just written.
    return ulvo_test::fork_child([=] {
      for (int i = 0; i < 200; ++i) {
        if (!save_setting(path, prefix + std::to_string(i), i).ok()) return 1;
      }
      return 0;
    });
  };
  pid_t a = writer("a");
  pid_t b = writer("b");
  for (pid_t pid : {a, b}) {
    int status = ulvo_test::wait_child(pid);
    // A failed save makes the child return 1, which is caught here before the keys are counted.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto loaded = load_settings(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error().chain();
  EXPECT_EQ(loaded->size(), 401u);  // 400 keys and `version`
  for (int i = 0; i < 200; ++i) {
    for (const std::string prefix : {"a", "b"}) EXPECT_EQ((*loaded)[prefix + std::to_string(i)], i);
  }
}

TEST(SaveSetting, AProcessKilledWhileSavingLeavesTheOldFileOrTheNew) {
  ulvo_test::TempDir dir;
  const fs::path path = dir / "settings.json";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // Large values make every save take long enough that the kill lands inside one.
  pid_t saver = ulvo_test::fork_child([&] {
    ::close(ready[0]);
    // Each round writes 2 MiB of a single letter, a, b, c and so on, staying at z from round 25.
    // Mixed letters would therefore reveal a torn file. The byte goes into the pipe only after the
    // save has returned.
    for (int round = 0;; ++round) {
      if (!save_setting(path, "blob", std::string(2 << 20, static_cast<char>('a' + std::min(round, 25)))).ok()) return 1;
      if (::write(ready[1], "s", 1) != 1) return 1;
    }
  });
  ::close(ready[1]);
  char byte;
  // Three bytes mean that the saves of a, b and c have returned, so after the kill the file must
  // hold c or a later letter.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::kill(saver, SIGKILL);
  int status = ulvo_test::wait_child(saver);
  ::close(ready[0]);
  // The child must have ended by the signal. Had it returned 1, a save or a write to the pipe
  // would have failed before the kill.
  ASSERT_TRUE(WIFSIGNALED(status));

  auto loaded = load_settings(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error().chain();
  const std::string& blob = (*loaded)["blob"].get_ref<const std::string&>();
  ASSERT_EQ(blob.size(), std::size_t{2 << 20});
  EXPECT_TRUE(blob.find_first_not_of(blob[0]) == std::string::npos) << "a torn file";
  EXPECT_GE(blob[0], 'c') << "an acknowledged save was lost";
  // The next save still works over whatever the crash left.
  EXPECT_TRUE(save_setting(path, "after", true).ok());
}

TEST(ParseSuiteSettings, ReadsTheSharedKeysWithTheirDefaults) {
  // An empty object stands for a missing file, which loads as one too.
  auto defaults = parse_suite_settings(SettingsMap::object());
  ASSERT_TRUE(defaults.ok());
  EXPECT_EQ(defaults->author, "");
  EXPECT_EQ(defaults->appearance, Appearance::System);
  EXPECT_FALSE(defaults->check_updates);
  EXPECT_TRUE(defaults->omarchy_sync);

  // The author is trimmed on both sides, and the unknown key extra is ignored.
  auto read = parse_suite_settings(SettingsMap::parse(
      R"({"author": "  Ada  ", "appearance": "dark", "language": "zh-CN", "motion": "reduce",
          "check_updates": true, "omarchy_sync": false, "extra": [1]})"));
  ASSERT_TRUE(read.ok()) << read.error().chain();
  EXPECT_EQ(read->author, "Ada");
  EXPECT_EQ(read->appearance, Appearance::Dark);
  EXPECT_EQ(read->language, Language::ZhCn);
  EXPECT_EQ(read->motion, Motion::Reduce);
  EXPECT_TRUE(read->check_updates);
  EXPECT_FALSE(read->omarchy_sync);
}

// While a shared key does not read, the app runs on defaults: a save would be written yet never
// seen, so none is taken, and the refusal says why.
TEST(SaveSuiteSetting, WritesNothingWhileASharedKeyDoesNotRead) {
  ulvo_test::TempDir dir;
  // The suite file is found through XDG_DATA_HOME, so this must be set before its path is asked
  // for.
  ulvo_test::ScopedEnv data("XDG_DATA_HOME", dir.path().string());
  const fs::path path = *suite_settings_file();
  ulvo_test::write_file(path, R"({"check_updates": "yes", "motion": "full"})");
  // The key to be saved is fine; the refusal comes from check_updates, which is already in the
  // file.
  auto refused = save_suite_setting_if_current("appearance", "dark", std::nullopt);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), R"(settings: check_updates cannot be "yes")");
  EXPECT_EQ(ulvo_test::read_file(path), R"({"check_updates": "yes", "motion": "full"})");

  // Saving the key that was wrong mends the file; the next save of another key is taken.
  ulvo_test::write_file(path, R"({"check_updates": true, "motion": "full"})");
  auto saved = save_suite_setting_if_current("appearance", "dark", std::nullopt);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  EXPECT_TRUE(*saved);
  EXPECT_EQ(read_suite_settings()->appearance, Appearance::Dark);
}

// What saves killed before their rename leave: only the program's own names, only regular files,
// only older than the start, and only while no one else holds the lock.
TEST(LeftoverTempFiles, OnlyOwnOldRegularOnesGoAndNeverUnderAnotherHoldersLock) {
  ulvo_test::TempDir dir;
  const fs::path& folder = dir.path();
  // An own name is .tmp followed by exactly six letters or digits, as in the first two. The others
  // have five characters, seven, or a dash among the six, and settings.json lacks the prefix.
  for (const char* name : {".tmpAb3dE9", ".tmpzzzzzz", ".tmpshort", ".tmpAb3dE9x", ".tmp-b3dE9", "settings.json"}) {
    ulvo_test::write_file(folder / name, "x");
  }
  // These two have a fitting name but are a folder and a link, so they must stay.
  fs::create_directory(folder / ".tmpFolder");
  fs::create_symlink(folder / "settings.json", folder / ".tmpLinked");
  // The start is set one second ahead so that the files just written count as older whatever the
  // resolution of the file times. .tmpNewer1 is then moved five seconds past it.
  const auto started = fs::file_time_type::clock::now() + std::chrono::seconds(1);
  ulvo_test::write_file(folder / ".tmpNewer1", "x");
  fs::last_write_time(folder / ".tmpNewer1", started + std::chrono::seconds(5));

  // Held by another process: nothing is touched and nothing waits.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const fs::path lock_file = folder / ".settings.lock";
  const pid_t holder = ulvo_test::fork_child([&lock_file, &ready] {
    const int fd = ::open(lock_file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    // The byte is sent only once the lock is held, so the parent cannot run its cleanup too early.
    // The child then sleeps, keeping the lock until it is killed.
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "x", 1) != 1) return 1;
    ::pause();
    return 0;
  });
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  auto skipped = remove_leftover_temp_files(folder, started);
  ASSERT_TRUE(skipped.ok()) << skipped.error().text();
  // A busy lock gives a count of 0 without an error, since the cleanup can wait for a later start.
  // If the call waited for the lock, it would hang here, as the holder never lets go by itself.
  EXPECT_EQ(*skipped, 0u);
  EXPECT_TRUE(fs::exists(folder / ".tmpAb3dE9"));
  ::kill(holder, SIGKILL);
  // The kernel frees the lock when its holder is gone, so waiting for the child makes sure the
  // next call can take it.
  ulvo_test::wait_child(holder);

  ulvo_test::LogCapture log;
  auto removed = remove_leftover_temp_files(folder, started);
  ASSERT_TRUE(removed.ok()) << removed.error().text();
  // Only .tmpAb3dE9 and .tmpzzzzzz meet all the conditions. The lock file itself stays in the
  // folder.
  EXPECT_EQ(*removed, 2u);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".settings.lock", ".tmp-b3dE9", ".tmpAb3dE9x", ".tmpFolder", ".tmpLinked",
                                            ".tmpNewer1", ".tmpshort", "settings.json"}));
  EXPECT_EQ(log.messages(), std::vector<std::string>{"settings: removed 2 leftover temporary files in " + folder.string()});
  // A folder that does not exist has nothing to remove and is no error.
  EXPECT_EQ(*remove_leftover_temp_files(dir / "missing", started), 0u);
}

TEST(ParseSuiteSettings, TheFirstRefusedKeyFailsTheWholeRead) {
  // Words are matched with their case, so Dark is refused, and the text "true" is no boolean. A
  // null is refused although a missing key gets its default. In the third case the error names
  // motion, not the author that is a number. The refused value is printed as compact JSON.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"appearance": "Dark"})", R"(settings: appearance cannot be "Dark")"},
      {R"({"check_updates": "true"})", R"(settings: check_updates cannot be "true")"},
      {R"({"author": 1, "motion": {"a": [1, 2]}})", R"(settings: motion cannot be {"a":[1,2]})"},
      {R"({"omarchy_sync": null, "language": "en-US"})", "settings: omarchy_sync cannot be null"},
  };
  for (const auto& [json, text] : cases) {
    auto read = parse_suite_settings(SettingsMap::parse(json));
    ASSERT_FALSE(read.ok()) << json;
    EXPECT_EQ(read.error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(read.error().text(), text);
  }
}

}  // namespace
}  // namespace ulvo_platform::settings
