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
    ulvo_test::write_file(path, "{\"a\": " + bad + "}");
    auto loaded = load_settings(path);
    ASSERT_FALSE(loaded.ok()) << bad;
    EXPECT_EQ(loaded.error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(loaded.error().text().rfind(path.string() + ": ", 0), 0u);
  }
  ulvo_test::write_file(path, "{} x");
  EXPECT_NE(load_settings(path).error().text().find("line 1, column 4"), std::string::npos)
      << load_settings(path).error().text();
  ulvo_test::write_file(path, "{\"a\": " + std::string(127, '[') + std::string(127, ']') + "}");
  EXPECT_TRUE(load_settings(path).ok()) << "128 levels are allowed";
}

TEST(SaveSetting, WritesPrettyJsonWithTheKeyFirstAndVersionOneAfterIt) {
  ulvo_test::TempDir dir;
  const fs::path path = dir / "ulvo-tree" / "settings.json";  // the folder is created
  ulvo_test::LogCapture log;
  ASSERT_TRUE(save_setting(path, "git", "/usr/bin/git").ok());
  EXPECT_EQ(ulvo_test::read_file(path), "{\n  \"git\": \"/usr/bin/git\",\n  \"version\": 1\n}");
  EXPECT_EQ(log.messages(), std::vector<std::string>{"settings: git saved in " + path.string()});

  ASSERT_TRUE(save_setting(path, "recovery", SettingsMap{{"keep", 3}, {"list", SettingsMap::array()}, {"o", SettingsMap::object()}}).ok());
  ASSERT_TRUE(save_setting(path, "git", "/opt/git").ok());
  EXPECT_EQ(ulvo_test::read_file(path),
            "{\n  \"git\": \"/opt/git\",\n  \"version\": 1,\n  \"recovery\": {\n    \"keep\": 3,\n"
            "    \"list\": [],\n    \"o\": {}\n  }\n}");

  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(fs::exists(dir / "ulvo-tree" / ".settings.lock"));
  EXPECT_TRUE(temp_files_in(dir / "ulvo-tree").empty());
}

TEST(SaveSetting, RewritesVersionZeroInPlace) {
  ulvo_test::TempDir dir;
  const fs::path path = dir / "settings.json";
  ulvo_test::write_file(path, R"({"version": 0, "a": true})");
  ASSERT_TRUE(save_setting(path, "b", nullptr).ok());
  EXPECT_EQ(ulvo_test::read_file(path), "{\n  \"version\": 1,\n  \"a\": true,\n  \"b\": null\n}");
}

TEST(SaveSetting, NeverReplacesAFileItCannotReadAndLeavesNoTemporaryFile) {
  ulvo_test::TempDir dir;
  const fs::path path = dir / "settings.json";
  for (std::string content : {"[]", R"({"version": 2, "keep": 1})", "{\"a\": 1,"}) {
    ulvo_test::write_file(path, content);
    ulvo_base::Status saved = save_setting(path, "git", "x");
    ASSERT_FALSE(saved.ok()) << content;
    EXPECT_EQ(saved.error().text(), load_settings(path).error().text());
    EXPECT_EQ(ulvo_test::read_file(path), content);
    EXPECT_TRUE(temp_files_in(dir.path()).empty());
  }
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
  EXPECT_FALSE(*first);
  EXPECT_TRUE(*second);
  EXPECT_EQ((*load_settings(path))["git"], "new");
  auto messages = log.messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "settings: git overtaken while waiting"), messages.end());

  EXPECT_TRUE(*save_settings_if_current(path, "git", "untracked", std::nullopt));
}

TEST(SaveSetting, TwoProcessesSavingAtOnceLoseNoKey) {
  ulvo_test::TempDir dir;
  const fs::path path = dir / "settings.json";
  auto writer = [&](std::string prefix) {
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
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto loaded = load_settings(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error().chain();
  EXPECT_EQ(loaded->size(), 401u);  // 400 keys and `version`
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ((*loaded)["a" + std::to_string(i)], i);
    EXPECT_EQ((*loaded)["b" + std::to_string(i)], i);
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
    for (int round = 0;; ++round) {
      if (!save_setting(path, "blob", std::string(2 << 20, static_cast<char>('a' + std::min(round, 25)))).ok()) return 1;
      if (::write(ready[1], "s", 1) != 1) return 1;
    }
  });
  ::close(ready[1]);
  char byte;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::kill(saver, SIGKILL);
  int status = ulvo_test::wait_child(saver);
  ::close(ready[0]);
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
  auto defaults = parse_suite_settings(SettingsMap::object());
  ASSERT_TRUE(defaults.ok());
  EXPECT_EQ(defaults->author, "");
  EXPECT_EQ(defaults->appearance, Appearance::System);
  EXPECT_FALSE(defaults->check_updates);
  EXPECT_TRUE(defaults->omarchy_sync);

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

TEST(ParseSuiteSettings, TheFirstRefusedKeyFailsTheWholeRead) {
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
