/*
 * Checks how a work tree's status and its line counts are read, both from real repositories and
 * from raw record text. The repository tests bring a repository into some state, read it through
 * the fixture and compare entries, kinds and counts, in two of them with git's own numstat of the
 * whole tree. The parser tests run no git: they hand NUL-separated records to parse_status and
 * parse_numstat and check the values or the exact error text. A path is the key that joins an
 * entry to its staged and unstaged counts, so it has to match byte for byte throughout.
 */
#include "apps/ulvo-tree/src/git/status.h"

#include <functional>

#include <gtest/gtest.h>

#include "apps/ulvo-tree/src/git/diff.h"
#include "apps/ulvo-tree/src/git/work.h"
#include "apps/ulvo-tree/src/tests/stopped_operations.h"

#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"
#include "tests/support/temp_dir.h"

namespace ulvo_tree::status {
namespace {

using ulvo_base::ErrorKind;
using namespace std::string_literals;

// Holds what a test needs to run git. The helpers return values, so they cannot use gtest's ASSERT
// macros, which need a void function; they record a failure and return something empty instead.
class StatusRead : public ::testing::Test {
 protected:
  // After a failed read the test goes on with an empty WorkStatus. A find() on it gives null, so
  // check the pointer before using it where a failed read is possible.
  WorkStatus read(const ulvo_test::TestRepo& repo) {
    auto status = read_status(program_, repo.dir());
    EXPECT_TRUE(status.ok()) << status.error().text();
    return status.ok() ? std::move(*status) : WorkStatus{};
  }
  // What a numstat run of git's over the whole tree says.
  std::map<std::string, LineCounts> whole_numstat(const ulvo_test::TestRepo& repo, const std::vector<std::string>& args) {
    // Empty output is a good answer, an empty map, as for a clean tree. A failed run ends in the
    // same empty map, but the first expectation has then already failed the test.
    auto out = git::run_git(program_, repo.dir(), args);
    EXPECT_TRUE(out.ok());
    auto counts = parse_numstat(out.ok() ? *out : "");
    EXPECT_TRUE(counts.ok());
    return counts.ok() ? *counts : std::map<std::string, LineCounts>{};
  }

  // Members are built in this order and destroyed in reverse, so the environment is in place
  // before the program is set up and stays until after a test's own repositories are gone.
  ulvo_test::IsolatedGitEnv env_;
  git::GitProgram program_{ulvo_test::test_git()};
};

// Returns a pointer into status.entries, or null when no entry has exactly these bytes as its
// path. The pointer lasts only as long as that WorkStatus keeps its entries, so look an entry up
// again after assigning a new read to the same variable.
const StatusEntry* find(const WorkStatus& status, const std::string& path) {
  for (const auto& entry : status.entries) {
    if (entry.path == path) return &entry;
  }
  return nullptr;
}

// Git quotes several of these names in its line-based output (tab, line feed, quote, backslash and
// the non-ASCII letters). They come back whole only when NUL-ended records are read and nothing is
// split at white space.
TEST_F(StatusRead, NamesWithAnyByteGitAllowsStayWhole) {
  ulvo_test::TestRepo repo;
  const std::vector<std::string> names = {"with space.txt", "tab\there.txt", "new\nline.txt", "quote\"d.txt",
                                          "back\\slash.txt", "-leading-dash.txt", "ünïcode.txt"};
  for (const auto& name : names) repo.write(name, "one\n");
  repo.commit_all("names");
  for (const auto& name : names) repo.write(name, "one\ntwo\n");
  // Staging one of the seven moves its change from the second status column to the first, '.M' to
  // 'M.', and its count from unstaged_counts to staged_counts. The other six stay on the work-tree
  // side.
  repo.git({"add", "--", "tab\there.txt"});
  WorkStatus status = read(repo);
  ASSERT_EQ(status.entries.size(), names.size());
  for (const auto& name : names) {
    const StatusEntry* entry = find(status, name);
    ASSERT_NE(entry, nullptr) << name;
    bool staged = name == "tab\there.txt";
    EXPECT_EQ(entry->kind, StatusKind(staged ? Changed{'M', '.'} : Changed{'.', 'M'})) << name;
    const auto& counts = staged ? status.staged_counts : status.unstaged_counts;
    ASSERT_TRUE(counts.contains(name)) << name;
    // From "one\n" to "one\ntwo\n" is one line added and none removed, hence (1, 0).
    EXPECT_EQ(counts.at(name), LineCounts(std::pair(1, 0))) << name;
  }
}

// A name that is not UTF-8 (Latin-1 here) is listed with its bytes intact, so that staging,
// the diff and a discard name the same file git does; its neighbours read as ever.
TEST_F(StatusRead, ANameThatIsNotUtf8KeepsItsBytesThroughEveryRun) {
  ulvo_test::TestRepo repo;
  // In UTF-8 the byte E9 opens a three-byte sequence, and the full stop after it cannot continue
  // one. The escape itself ends at that full stop only because it is no hex digit; a letter from a
  // to f there would become part of it.
  const std::string latin = "caf\xE9.txt";
  repo.write("a.txt", "a\n");
  repo.write(latin, "one\n");
  repo.commit_all("first");
  repo.write("a.txt", "a\nb\n");
  repo.write(latin, "one\ntwo\n");
  repo.write("new\xFF.txt", "x\n");
  WorkStatus status = read(repo);
  ASSERT_EQ(status.entries.size(), 3u);
  // The s suffix keeps the NULs that end each name, which a plain C string would lose. The
  // untracked file is missing here because git diff looks at tracked files only.
  EXPECT_EQ(repo.git({"diff", "--name-only", "-z"}), "a.txt\0"s + latin + "\0"s);
  ASSERT_NE(find(status, latin), nullptr);
  EXPECT_EQ(find(status, latin)->kind, StatusKind(Changed{'.', 'M'}));
  EXPECT_EQ(status.unstaged_counts.at(latin), LineCounts(std::pair(1, 0)));
  EXPECT_EQ(find(status, "a.txt")->kind, StatusKind(Changed{'.', 'M'}));
  ASSERT_NE(find(status, "new\xFF.txt"), nullptr);

  auto unstaged = diff::load_change_diff(program_, repo.dir(), *find(status, latin), diff::ChangeKind::Unstaged,
                                         diff::WhitespaceMode::Exact, true);
  ASSERT_TRUE(unstaged.ok()) << unstaged.error().text();
  const auto* text = std::get_if<diff::TextDiff>(&*unstaged);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->hunks.size(), 1u);
  // The raw text has to equal what git prints for change_diff_args. Staging picked lines hands the
  // two over as a pair, and the job refuses when a new run of the arguments gives another text.
  EXPECT_EQ(*text->raw, repo.git(diff::change_diff_args(*find(status, latin), diff::ChangeKind::Unstaged,
                                                       diff::WhitespaceMode::Exact)));

  auto staged = work::apply_job(program_, repo.dir(), job::StageJob{latin},
                                work::job_argv(job::StageJob{latin}, true));
  ASSERT_TRUE(staged.ok()) << staged.error().text();
  EXPECT_EQ(repo.git({"diff", "--cached", "--name-only", "-z"}), latin + "\0"s);
  // The same added line is now counted on the staged side, under the same bytes.
  status = read(repo);
  EXPECT_EQ(find(status, latin)->kind, StatusKind(Changed{'M', '.'}));
  EXPECT_EQ(status.staged_counts.at(latin), LineCounts(std::pair(1, 0)));

  // Index and work tree now differ again. The discard restores from the index and not from HEAD,
  // so the file goes back to the staged "one\ntwo\n" and not to the committed "one\n".
  repo.write(latin, "changed again\n");
  const job::Job discard = job::DiscardJob{latin};
  auto discarded = work::apply_job(program_, repo.dir(), discard, work::job_argv(discard, true));
  ASSERT_TRUE(discarded.ok()) << discarded.error().text();
  EXPECT_EQ(repo.read(latin), "one\ntwo\n");
}

TEST_F(StatusRead, RenamesBinariesUntrackedIgnoredAndConflicts) {
  ulvo_test::TestRepo repo;
  repo.write(".gitignore", "*.log\n");
  repo.write("old name.txt", "1\n2\n3\n4\n5\n6\n7\n8\n");
  // A NUL byte makes git take the file for binary. Numstat then prints dashes for its numbers,
  // which are read as an empty LineCounts.
  repo.write("blob.bin", "\0\1\2"s);
  repo.commit_all("first");
  tree::stop_a_merge(repo, {.file = "c.txt"});

  repo.git({"mv", "old name.txt", "new name.txt"});
  // Eight of nine lines are the same, far above git's default similarity of 50 percent, so the
  // staged change is still a rename. Its count is the one added line, kept under the new name.
  repo.write("new name.txt", "1\n2\n3\n4\n5\n6\n7\n8\n9\n");
  repo.git({"add", "new name.txt"});
  repo.write("blob.bin", "\0\1\3\4"s);
  repo.write("folder/inside.txt", "x\n");
  repo.write("debug.log", "x\n");

  WorkStatus status = read(repo);
  const StatusEntry* renamed = find(status, "new name.txt");
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(renamed->old_path, "old name.txt");
  EXPECT_EQ(renamed->kind, StatusKind(Changed{'R', '.'}));
  EXPECT_EQ(status.staged_counts.at("new name.txt"), LineCounts(std::pair(1, 0)));

  EXPECT_EQ(status.unstaged_counts.at("blob.bin"), LineCounts());
  // The conflicted file may have no count at all or a pair of numbers, but never the empty value
  // that marks a binary file.
  EXPECT_FALSE(status.unstaged_counts.contains("c.txt") && status.unstaged_counts.at("c.txt") == LineCounts());

  EXPECT_EQ(find(status, "c.txt")->kind, StatusKind(Conflicted{"UU"}));
  // An untracked folder is one entry with a trailing slash; the file inside it is not listed by
  // itself.
  ASSERT_NE(find(status, "folder/"), nullptr);
  EXPECT_EQ(find(status, "folder/")->kind, StatusKind(Untracked{}));
  EXPECT_EQ(find(status, "debug.log")->kind, StatusKind(Ignored{}));
  EXPECT_EQ(status.head, "main");
  EXPECT_EQ(status.oid, repo.head());
}

// The work-tree counts are asked only about the paths the status names; they must be exactly
// what git's numstats of the whole tree say, for every kind of change at once.
TEST_F(StatusRead, CountsAreThoseOfTheWholeTreesNumstats) {
  ulvo_test::TestRepo repo;
  // Each file begins with its own name, so no two have the same contents. That lets intent.txt, a
  // copy of kept.txt's text, pair exactly with the deleted kept.txt and not with gone.txt, which
  // is deleted too and shares the other eight lines.
  for (const char* name : {"kept.txt", "gone.txt", "moved.txt", "both.txt", "-dash.txt", "sp ace.txt"}) {
    repo.write(name, std::string(name) + "\n1\n2\n3\n4\n5\n6\n7\n8\n");
  }
  repo.write("blob.bin", "\0\1\2"s);
  repo.commit_all("first");
  tree::stop_a_merge(repo, {.file = "c.txt"});
  // Writing a file creates the folder sub; git mv does not create a missing target folder.
  repo.write("sub/keep", "");
  repo.git({"mv", "moved.txt", "sub/renamed.txt"});
  // This file gets three versions, in HEAD, in the index and in the work tree, so that it has a
  // count on both sides.
  repo.write("both.txt", "staged\n1\n2\n");
  repo.git({"add", "both.txt"});
  repo.write("both.txt", "unstaged\n1\n2\n3\n");
  repo.remove("gone.txt");
  repo.write("-dash.txt", "changed\n");
  repo.write("sp ace.txt", "changed\n");
  repo.write("blob.bin", "\0\3"s);
  // Added with intent and its content moved from a deleted file: git pairs them in the work tree.
  repo.write("intent.txt", "kept.txt\n1\n2\n3\n4\n5\n6\n7\n8\n");
  repo.remove("kept.txt");
  repo.git({"add", "-N", "intent.txt"});
  repo.write("untracked.txt", "x\n");

  WorkStatus status = read(repo);
  auto whole = [&](const std::vector<std::string>& args) { return whole_numstat(repo, args); };
  EXPECT_EQ(status.staged_counts, whole({"diff", "--cached", "--numstat", "-z"}));
  EXPECT_EQ(status.unstaged_counts, whole({"diff", "--numstat", "-z"}));
  // Two empty maps would be equal as well. The files gone, both, -dash, sp ace, blob and intent
  // make six counts even without the conflicted c.txt.
  EXPECT_GE(status.unstaged_counts.size(), 6u);
  EXPECT_TRUE(status.staged_counts.contains("sub/renamed.txt"));

  // Only staged changes: no work-tree run at all, and no counts.
  ulvo_test::TestRepo staged_only;
  staged_only.commit_file("a.txt", "a\n", "first");
  staged_only.write("a.txt", "b\n");
  staged_only.git({"add", "a.txt"});
  WorkStatus only = read(staged_only);
  // Replacing the only line counts as one added and one removed.
  EXPECT_EQ(only.staged_counts.at("a.txt"), LineCounts(std::pair(1, 1)));
  EXPECT_TRUE(only.unstaged_counts.empty());
}

// Reads after the first start their diffs limited to what the last read of the folder listed;
// whatever changed in between, every read's counts must be those of the whole-tree numstats.
TEST_F(StatusRead, RepeatedReadsKeepTheWholeTreesCounts) {
  ulvo_test::TestRepo repo;
  for (int i = 0; i < 30; ++i) repo.write("f" + std::to_string(i) + ".txt", std::to_string(i) + "\n1\n2\n3\n4\n5\n");
  repo.write("c.txt", "base\n");
  repo.commit_all("first");
  repo.branch("side");
  auto whole = [&](const std::vector<std::string>& args) { return whole_numstat(repo, args); };
  // Both ends of the range are included: modify(5, 6) rewrites f5.txt and f6.txt.
  auto modify = [&](int first, int last) {
    for (int i = first; i <= last; ++i) repo.write("f" + std::to_string(i) + ".txt", "changed\n" + std::to_string(i) + "\n");
  };
  // Every step works on what the earlier ones left, and each read follows the listing of the read
  // before it, so the order is part of the test. The empty steps read an unchanged tree again.
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"clean", [] {}},
      {"clean again", [] {}},
      {"one file modified", [&] { modify(0, 0); }},
      {"a second one", [&] { modify(1, 1); }},
      {"one of them staged", [&] { repo.git({"add", "f0.txt"}); }},
      {"the same, asked of both sides at once", [] {}},
      {"another one edited", [&] { modify(7, 7); }},
      {"the staged one edited again", [&] { repo.write("f0.txt", "again\n"); }},
      {"one staged, a staged rename, an intent paired with a deletion",
       [&] {
         repo.git({"add", "f0.txt"});
         repo.git({"mv", "f2.txt", "moved.txt"});
         // This is the text f3.txt was committed with. Deleting that file in the same step lets
         // git pair the two as a rename in the work tree.
         repo.write("intent.txt", "3\n1\n2\n3\n4\n5\n");
         repo.remove("f3.txt");
         repo.git({"add", "-N", "intent.txt"});
       }},
      {"more files than a limited diff names", [&] { modify(4, 29); }},
      {"the same again", [] {}},
      {"all but two put back",
       [&] {
         repo.git({"reset", "-q", "--hard"});
         repo.remove("intent.txt");
         modify(5, 6);
       }},
      {"the same again", [] {}},
      {"a conflict beside them",
       [&] {
         // The branch side was made while c.txt still said "base". Both branches now replace that
         // line differently, so the merge has to stop, and false is the wanted answer.
         repo.commit_file("c.txt", "main\n", "main");
         repo.checkout("side");
         repo.commit_file("c.txt", "side\n", "side");
         repo.checkout("main");
         EXPECT_FALSE(repo.merge("side"));
       }},
      {"everything committed", [&] { repo.commit_all("resolved"); }},
  };
  for (const auto& [what, step] : steps) {
    step();
    WorkStatus status = read(repo);
    EXPECT_EQ(status.staged_counts, whole({"diff", "--cached", "--numstat", "-z"})) << what;
    EXPECT_EQ(status.unstaged_counts, whole({"diff", "--numstat", "-z"})) << what;
  }
}

// The first read of a folder, which the first rows wait for, has the status to itself: its
// diffs come after it, over what it lists, and a clean tree asks for none.
TEST_F(StatusRead, AFirstReadRunsItsDiffsOnlyAfterTheStatus) {
  ulvo_test::TempDir stand_in;
  const auto runs = stand_in / "runs";
  // Each run's command (after a leading -c setting) as it starts and as it ends.
  ulvo_test::write_fake_git(stand_in / "git", "command=$1; [ \"$1\" = -c ] && command=$3\n"
                                              "echo \"start $command\" >> '" + runs.string() + "'\n'" +
                                                  program_.path.string() + "' \"$@\"; code=$?\n"
                                              "echo \"end $command\" >> '" + runs.string() + "'\nexit $code\n");
  const git::GitProgram logged{stand_in / "git"};
  struct Case {
    const char* what;
    std::function<void(const ulvo_test::TestRepo&)> change;
    const char* runs;
  } cases[] = {
      {"clean", [](const ulvo_test::TestRepo&) {}, "start status\nend status\n"},
      {"one file edited", [](const ulvo_test::TestRepo& repo) { repo.write("a.txt", "b\n"); },
       "start status\nend status\nstart diff\nend diff\n"},
  };
  for (const auto& c : cases) {
    // A new repository for each case makes the read below the first one of its folder.
    ulvo_test::TestRepo repo;
    repo.commit_file("a.txt", "a\n", "first");
    c.change(repo);
    std::filesystem::remove(runs);
    auto status = read_status(logged, repo.dir());
    ASSERT_TRUE(status.ok()) << status.error().text();
    EXPECT_EQ(ulvo_test::read_file(runs), c.runs) << c.what;
  }
}

TEST_F(StatusRead, UnbornDetachedAndUpstream) {
  ulvo_test::TestRepo repo;
  repo.write("only-untracked.txt", "x\n");
  WorkStatus fresh = read(repo);
  // Before the first commit there is a branch name but no commit id. The detached HEAD at the end
  // is the reverse: an id and no name.
  EXPECT_EQ(fresh.oid, std::nullopt);
  EXPECT_EQ(fresh.head, "main");
  EXPECT_EQ(fresh.upstream, std::nullopt);
  EXPECT_EQ(fresh.ahead_behind, std::nullopt);
  ASSERT_EQ(fresh.entries.size(), 1u);
  EXPECT_TRUE(fresh.staged_counts.empty() && fresh.unstaged_counts.empty());

  std::string first = repo.commit_all("first");
  repo.branch("base");
  // The upstream is a local branch left at the first commit. Two more commits on main make it 2
  // ahead and 0 behind.
  repo.git({"branch", "--set-upstream-to=base"});
  repo.commit_file("b.txt", "b\n", "second");
  repo.commit_file("c.txt", "c\n", "third");
  WorkStatus tracking = read(repo);
  EXPECT_EQ(tracking.upstream, "base");
  EXPECT_EQ(tracking.ahead_behind, std::pair(2u, 0u));

  repo.git({"checkout", "-q", "--detach", first});
  WorkStatus detached = read(repo);
  EXPECT_EQ(detached.head, std::nullopt);
  EXPECT_EQ(detached.oid, first);
}

TEST_F(StatusRead, ALinkedWorktreeHasItsOwnBranchAndChanges) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  ulvo_test::TempDir other;
  repo.git({"worktree", "add", "-q", (other / "linked").string(), "-b", "side"});
  ulvo_test::write_file(other / "linked/a.txt", "a\nb\n");
  auto status = read_status(program_, other / "linked");
  ASSERT_TRUE(status.ok()) << status.error().text();
  EXPECT_EQ(status->head, "side");
  ASSERT_EQ(status->entries.size(), 1u);
  EXPECT_EQ(status->entries[0], (StatusEntry{"a.txt", std::nullopt, Changed{'.', 'M'}}));
  EXPECT_EQ(status->unstaged_counts.at("a.txt"), LineCounts(std::pair(1, 0)));
  // Only the linked work tree's copy of a.txt was edited, so the main one has to read as clean.
  EXPECT_TRUE(read(repo).entries.empty());
}

// A valid header, put before records that must fail for a reason of their own. The ids have 40
// digits because an id of another length is itself an unread record.
const std::string kHead = "# branch.oid " + std::string(40, 'a') + "\0# branch.head main\0"s;
const std::string kIds = std::string(40, '1') + " " + std::string(40, '2');

TEST(StatusParse, RecordsThatCannotBeRead) {
  struct Case {
    // What git would have printed. The error quotes the offending record as it stands, without the
    // NUL that ended it.
    std::string output;
    std::string text;
  } cases[] = {
      {"# branch.ab 3 0\0"s, "an unread status record branch.ab 3 0"},
      {"# branch.ab +3\0"s, "an unread status record branch.ab +3"},
      {"# lonely\0"s, "an unread status record lonely"},
      {"1 U. N... 100644 100644 100644 a b p\0"s, "an unread status record 1 U. N... 100644 100644 100644 a b p"},
      {"1 .? N... 100644 100644 100644 a b p\0"s, "an unread status record 1 .? N... 100644 100644 100644 a b p"},
      {"1 .M N... short\0"s, "an unread status record 1 .M N... short"},
      {"2 R. N... 100644 100644 100644 " + kIds + " R100 new\0"s,
       "an unread status record 2 R. N... 100644 100644 100644 " + kIds + " R100 new"},
      {"x what\0"s, "an unread status record x what"},
      // Output cut short: an object id of the wrong length, a record without its terminator,
      // no branch header at all.
      {"# branch.oid abc\0# branch.head main\0"s, "an unread status record branch.oid abc"},
      {kHead + "1 .M N... 100644 100644 100644 " + std::string(40, '1') + " 22 p\0",
       "an unread status record 1 .M N... 100644 100644 100644 " + std::string(40, '1') + " 22 p"},
      {kHead + "? untracked.t", "an unread status record ? untracked.t"},
      {"? a.txt\0"s, "an unread status record without its branch header"},
  };
  for (const auto& c : cases) {
    auto status = parse_status(c.output);
    ASSERT_FALSE(status.ok()) << c.text;
    EXPECT_EQ(status.error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(status.error().text(), c.text);
  }
}

TEST(StatusParse, AFloodOfRecordsOnLinesIsQuotedByItsHeadAndACount) {
  // Well-formed records that end in line feeds instead of NULs: the error quotes a few of them
  // and counts the rest, not 24 MB of them.
  std::string output;
  // With no NUL anywhere, all 200000 lines form one single record, at roughly 124 bytes a line.
  for (int n = 0; n < 200000; ++n) output += "1 .M N... 100644 100644 100644 " + kIds + " file" + std::to_string(n) + "\n";
  auto status = parse_status(output);
  ASSERT_FALSE(status.ok());
  const std::string& text = status.error().text();
  EXPECT_TRUE(text.starts_with("an unread status record 1 .M N... 100644 100644 100644 " + kIds + " file0\n")) << text.substr(0, 200);
  // 200000 lines less the 199978 left out leaves about 22 quoted, which keeps the text well below
  // the 8000 bytes checked next.
  EXPECT_NE(text.find("\n\u2026 199978 lines left out \u2026\n"), std::string::npos);
  EXPECT_LT(text.size(), 8000u);
}

TEST(StatusParse, HeadersAndUnmergedRecords) {
  const std::string oid(40, 'c');
  // The second branch.ab header replaces the first, and the stash header is passed over without an
  // error. The unmerged record has four modes and three ids; everything after them is the path,
  // spaces included.
  std::string output("# branch.oid "s + oid + "\0# branch.head topic\0# branch.ab +3 -0\0# stash 2\0"s +
                     "# branch.ab ++4 -1\0u UU N... 100644 100644 100644 100644 "s + kIds + " " + oid + " a b c\0"s);
  auto status = parse_status(output);
  ASSERT_TRUE(status.ok()) << status.error().text();
  EXPECT_EQ(status->oid, oid);
  EXPECT_EQ(status->head, "topic");
  EXPECT_EQ(status->ahead_behind, std::pair(4u, 1u));
  ASSERT_EQ(status->entries.size(), 1u);
  EXPECT_EQ(status->entries[0], (StatusEntry{"a b c", std::nullopt, Conflicted{"UU"}}));
}

TEST(StatusParse, Numstat) {
  // Only the first two tabs separate fields, so a path may hold a tab. An empty path announces a
  // rename: the old and new names follow, and the count goes to the new one. The empty record ends
  // the counts, so "ignored" is not read. The literal is split before the 3 because "\03" would be
  // a single octal escape.
  auto counts = parse_numstat("1\t2\ttab\tname\0-\t-\tbin\0" "3\t0\t\0old\0new\0\0ignored\0"s);
  ASSERT_TRUE(counts.ok()) << counts.error().text();
  EXPECT_EQ(counts->size(), 3u);
  EXPECT_EQ(counts->at("tab\tname"), LineCounts(std::pair(1, 2)));
  EXPECT_EQ(counts->at("bin"), LineCounts());
  EXPECT_EQ(counts->at("new"), LineCounts(std::pair(3, 0)));
  // In order: no path field, a dash on one side only, a rename without its new name, and a record
  // without its closing NUL.
  for (std::string bad : {"1\t2\0"s, "-\t2\tp\0"s, "3\t0\t\0old\0"s, "1\t2\tcut"s}) {
    auto failed = parse_numstat(bad);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind(), ErrorKind::InvalidData);
  }
}

}  // namespace
}  // namespace ulvo_tree::status
