#pragma once
// The names the command tables build with: a plain one and the ones that must still reach git as
// names (starting with "-", one an option git would obey, with spaces, not UTF-8), and the check
// that an argument list never lets git read such a name as an option.
//
//   for (const std::string& name : kNames) expect_rows(name, {{"merge", merge(name), {"merge", "--end-of-options", name}}});

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace ulvo_tree::hostile_names {

// No option git knows contains "owned", so every argument that holds one of these holds the name.
inline const std::vector<std::string> kNames = {
    "owned", "-owned", "--upload-pack=touch owned", "two owned words", "owned\xff\xfe", "-\xc3\x28owned",
};

// Every argument of `argv` that holds `name` is read as a value: it does not start with "-", it
// stands after "--end-of-options" or "--", it follows `value_option` (an option that takes the next
// argument as its value), or the name stands after the "=" of a "--flag=value". A list that does
// not hold the name at all fails too.
inline ::testing::AssertionResult never_an_option(const std::vector<std::string>& argv, const std::string& name,
                                                  std::string_view value_option = {}) {
  bool held = false;
  bool options_ended = false;
  for (std::size_t at = 0; at < argv.size(); ++at) {
    const std::string& arg = argv[at];
    const std::size_t found = arg.find(name);
    if (found != std::string::npos) {
      held = true;
      const std::size_t equals = arg.find('=');
      const bool value = !arg.starts_with('-') || options_ended ||
                         (!value_option.empty() && at > 0 && argv[at - 1] == value_option) ||
                         (arg.starts_with("--") && equals != std::string::npos && found > equals);
      if (!value) return ::testing::AssertionFailure() << "argument " << at << " \"" << arg << "\" may be an option";
    }
    if (arg == "--end-of-options" || arg == "--") options_ended = true;
  }
  if (!held) return ::testing::AssertionFailure() << "no argument holds \"" << name << "\"";
  return ::testing::AssertionSuccess();
}

// One row of a command table: the list a builder made with a name, the list it must be, and the
// option whose value the name is, where it is one.
struct ArgvCase {
  std::string command;
  std::vector<std::string> argv;
  std::vector<std::string> expected;
  std::string_view value_option = {};
};

// Every row made exactly its list, and none lets git read `name` as an option.
inline void expect_rows(const std::string& name, const std::vector<ArgvCase>& rows) {
  for (const ArgvCase& row : rows) {
    EXPECT_EQ(row.argv, row.expected) << row.command << ": " << name;
    EXPECT_TRUE(never_an_option(row.argv, name, row.value_option)) << row.command;
  }
}

}  // namespace ulvo_tree::hostile_names
