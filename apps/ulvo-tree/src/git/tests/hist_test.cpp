/*
 * Checks the reading of commit history, file logs and refs by comparing it with what git itself
 * lists. The small parsers are tried on hand-made text first; then one shared repository, filled
 * once with awkward cases, serves the read-only tests. A history read is a run that is started and
 * then asked for pages until it has ended, and it may be stopped from another thread while a page
 * is awaited. Scripts that stand in for git supply what a real one would hardly produce on demand:
 * broken records, output cut short, and a git that prints and then hangs. Tests that change
 * configuration or need another shape of history make their own repository.
 */
#include "apps/ulvo-tree/src/git/hist.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "apps/ulvo-tree/src/git/fields.h"
#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"
#include "tests/support/suite_repo.h"

namespace ulvo_tree::hist {
namespace {

using ulvo_base::ErrorKind;
using ulvo_test::TestRepo;

// Keeps the order of the entries, so that comparing two lists also compares the order of the
// commits.
std::vector<std::string> oids_of(const std::vector<HistoryEntry>& entries) {
  std::vector<std::string> oids;
  for (const auto& entry : entries) oids.push_back(entry.oid);
  return oids;
}

// A history run of `search`, started.
ulvo_base::Result<std::shared_ptr<HistoryRun>> started(const git::GitProgram& program,
                                                       const std::filesystem::path& folder,
                                                       std::optional<HistoryQuery> search) {
  // The run is handed out only once it has started; a failed start gives back its error and the
  // run is dropped.
  auto run = std::make_shared<HistoryRun>(std::move(search));
  if (auto start = run->start(program, folder); !start) return start.error();
  return run;
}

// The first page of a history read.
ulvo_base::Result<std::vector<HistoryEntry>> first_page(const git::GitProgram& program,
                                                        const std::filesystem::path& folder,
                                                        std::optional<HistoryQuery> search) {
  // The run is local to this call, so later pages cannot be asked for. Tests that need more than
  // one page, or need to stop the run, use started.
  auto run = started(program, folder, std::move(search));
  if (!run) return std::move(run).error();
  return (*run)->next_page(kHistoryPageSize);
}

std::vector<std::string> git_lines(const TestRepo& repo, const std::vector<std::string>& args) {
  // The output stays in a named string while the loop reads it, and each line is copied, so the
  // result does not depend on it afterwards.
  const std::string output = repo.git(args);
  std::vector<std::string> lines;
  for (auto line : fields::lines(output)) lines.emplace_back(line);
  return lines;
}

// Names are parted by a comma and a space, and empty pieces are skipped. The "HEAD -> " and "tag:
// " marks are taken off as often as they occur, so "tag: tag: odd" gives odd. A HEAD that stands
// alone names no branch and is dropped.
TEST(CollectDecorations, SplitsRefNames) {
  struct Case {
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"", {}},
      {"HEAD -> main, origin/main, tag: release-1", {"main", "origin/main", "release-1"}},
      {"HEAD", {}},
      {"HEAD, tag: v1", {"v1"}},
      {"tag: tag: odd, , x", {"odd", "x"}},
      {"HEAD -> HEAD -> y", {"y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(collect_decorations(c.text), c.names) << c.text;
}

TEST(ParseLogRecord, FieldsAndErrors) {
  // The fields are the id, the parents, the author, the time and the subject, with decorations as
  // an optional sixth. No parents means a root commit, and a negative time is one before 1970.
  auto root = parse_log_record({"abc", "", "Ada", "-5", "a, subject\twith tab"}, "r");
  ASSERT_TRUE(root.ok());
  EXPECT_TRUE(root->parents.empty());
  EXPECT_EQ(root->time, -5);
  EXPECT_EQ(root->subject, "a, subject\twith tab");
  EXPECT_TRUE(root->decorations.empty());

  // Parents are split at the space. The blank and newline after the last decoration must not
  // become part of its name.
  auto merge = parse_log_record({"m", "p1 p2", "Ada", "+7", "s", "HEAD -> main, tag: v1 \n"}, "r");
  ASSERT_TRUE(merge.ok());
  EXPECT_EQ(merge->parents, (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(merge->time, 7);
  EXPECT_EQ(merge->decorations, (std::vector<std::string>{"main", "v1"}));

  // One record has four fields, one too few; the other has a time with a letter after its digits,
  // which must not be read as 12. The error quotes the second argument, not the fields, and
  // escapes the quote mark in it.
  for (auto fields : {std::vector<std::string_view>{"a", "b", "c", "d"},
                      std::vector<std::string_view>{"a", "", "c", "12x", "s"}}) {
    auto bad = parse_log_record(fields, "a\"b");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(bad.error().text(), "an unread log record \"a\\\"b\"");
  }
}

TEST(ParseTrack, AheadBehindTexts) {
  using Pair = std::pair<std::uint64_t, std::uint64_t>;
  EXPECT_EQ(parse_track(""), Pair(0, 0));
  EXPECT_EQ(parse_track("ahead 2"), Pair(2, 0));
  EXPECT_EQ(parse_track("ahead 2, behind 5"), Pair(2, 5));
  EXPECT_EQ(parse_track("behind +3"), Pair(0, 3));
  // A repeated word replaces the earlier count and does not add to it: 1 and then 4 gives 4.
  EXPECT_EQ(parse_track("ahead 1, ahead 4"), Pair(4, 0));
  // Text that is not understood gives no value, which callers can tell from the pair of zeros that
  // an empty text gives.
  EXPECT_EQ(parse_track("sideways 1"), std::nullopt);
  EXPECT_EQ(parse_track("ahead"), std::nullopt);
  EXPECT_EQ(parse_track("ahead x"), std::nullopt);
}

// One repository for every read below: a root, a rename, a merge, tags of three kinds, a
// stash, a remote whose branch was deleted and a subject with ", " and a tab.
class HistRepo : public ulvo_test::SuiteRepo<HistRepo> {
 public:
  static void fill(TestRepo& r) {
    // Four lines, so this commit's count in the file log is 4 added and 0 removed. The next commit
    // only moves the file, which lets git see it as a rename.
    r.commit_file("a.txt", "one\ntwo\nthree\nfour\n", "first");
    r.git({"mv", "a.txt", "b.txt"});
    r.commit_all("rename a to b");
    r.branch("side");
    r.checkout("side");
    r.commit_file("side.txt", "side\n", "side work, with a comma\tand a tab");
    r.checkout("main");
    // Gives main a commit that side lacks, so the merge below has two parents to join. It adds one
    // line, which is the count of 1 and 0 checked in the file log.
    r.commit_file("b.txt", "one\ntwo\nthree\nfour\nfive\n", "grow b");
    r.merge("side", "merge side");
    // The length is given because the data starts with a NUL. That byte makes git treat the file
    // as binary and give no line counts for it.
    r.write("bin.dat", std::string("\0\1\2", 3));
    r.commit_all("binary");
    // HEAD~1 is the merge, so v1 and the newest commit carry different names. The light tag has no
    // message of its own, and treetag names a tree and no commit.
    r.git({"tag", "-a", "-m", "release one", "v1", "HEAD~1"});
    r.git({"tag", "light"});
    r.git({"tag", "-a", "-m", "a tree", "treetag", "HEAD^{tree}"});
    // The change is there only to be stashed: it leaves refs/stash behind, with commits that the
    // history must not list.
    r.write("b.txt", "stashed\n");
    r.git({"stash", "push", "-q", "-m", "kept"});
    // An upstream that is gone: a remote branch ref that was deleted after tracking was set.
    r.git({"update-ref", "refs/remotes/origin/main", "HEAD~1"});
    r.git({"update-ref", "refs/remotes/origin/gone", "HEAD"});
    // This symbolic ref shows among a commit's decorations but is left out of the list of refs;
    // the tests below check both.
    r.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
    r.git({"config", "remote.origin.url", "/nowhere"});
    r.git({"config", "remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"});
    r.git({"branch", "--set-upstream-to=origin/main", "main"});
    r.git({"branch", "--track", "lost", "origin/gone"});
    // Has to follow the --track command, which needs the ref to exist. The branch lost keeps its
    // upstream setting while the ref behind it is gone.
    r.git({"update-ref", "-d", "refs/remotes/origin/gone"});
  }

 protected:
  git::GitProgram program_{ulvo_test::test_git()};
};

TEST_F(HistRepo, HistoryMatchesGitsOwnListing) {
  auto run = started(program_, repo_->dir(), std::nullopt);
  ASSERT_TRUE(run.ok()) << run.error().text();
  auto page = (*run)->next_page(kHistoryPageSize);
  ASSERT_TRUE(page.ok()) << page.error().text();
  // --exclude only affects the --all that comes after it, so the order of these two arguments
  // matters.
  EXPECT_EQ(oids_of(*page), git_lines(*repo_, {"log", "--topo-order", "--format=%H", "--exclude=refs/stash", "--all"}));
  const auto& top = page->front();
  EXPECT_EQ(top.subject, "binary");
  // The decorations keep git's own order. The branch lost is among them because it was made from
  // origin/gone, which pointed at this commit.
  EXPECT_EQ(top.decorations, (std::vector<std::string>{"main", "light", "lost"}));
  EXPECT_EQ(top.author, "Ada Tester");
  // This is the author's date (%at); the ref list further down is checked against the committer's
  // date (%ct).
  EXPECT_EQ(top.time, std::stoll(repo_->git_line({"log", "-1", "--format=%at"})));
  const auto& merge = (*page)[1];
  EXPECT_EQ(merge.parents.size(), 2u);
  EXPECT_EQ(merge.decorations, (std::vector<std::string>{"v1", "origin/main", "origin/HEAD"}));
  // With --topo-order a commit comes before its parents, so the last entry is the root.
  EXPECT_TRUE(page->back().parents.empty());
  for (const auto& entry : *page) EXPECT_NE(entry.subject, "On main: kept") << "the stash is left out";
  auto side = std::find_if(page->begin(), page->end(), [](auto& e) { return e.subject.starts_with("side work"); });
  ASSERT_NE(side, page->end());
  EXPECT_EQ(side->subject, "side work, with a comma\tand a tab");
  EXPECT_EQ(side->decorations, (std::vector<std::string>{"side"}));

  EXPECT_TRUE((*run)->ended());
  // Asking again after the end is allowed and gives an empty page, not an error.
  auto past_end = (*run)->next_page(kHistoryPageSize);
  ASSERT_TRUE(past_end.ok());
  EXPECT_TRUE(past_end->empty());
}

TEST_F(HistRepo, SearchesByEveryMode) {
  // Message and author searches ignore case, so RENAME finds "rename a to b". The content search
  // for five finds the commit that added the line; the stash also took that line away, but stays
  // unlisted. Text that looks like an option, such as --all or -S, is searched for as it stands. A
  // hash search that resolves to no commit is an empty page and not a failure.
  struct Case {
    FindMode mode;
    std::string text;
    std::vector<std::string> subjects;
  } cases[] = {
      {FindMode::Message, "RENAME", {"rename a to b"}},
      {FindMode::Message, "--all", {}},  // data, never an option
      {FindMode::Author, "ada tester", {}},
      {FindMode::Content, "five", {"grow b"}},
      {FindMode::Content, "-S", {}},
      {FindMode::Hash, repo_->git_line({"rev-parse", "--short", "HEAD~1"}), {"merge side"}},
      {FindMode::Hash, "v1", {"merge side"}},
      {FindMode::Hash, "no-such-commit", {}},
      {FindMode::Hash, "--all", {}},
      {FindMode::Hash, "-h", {}},
      {FindMode::Hash, "treetag", {}},  // a tag of a tree names no commit
  };
  for (const auto& c : cases) {
    auto found = first_page(program_, repo_->dir(), HistoryQuery{c.text, c.mode});
    ASSERT_TRUE(found.ok()) << c.text << ": " << found.error().text();
    std::vector<std::string> subjects;
    for (const auto& e : *found) subjects.push_back(e.subject);
    // One person wrote the whole history, so an author search must find as many commits as a read
    // without a search. The empty list in that row of the table is not used.
    if (c.mode == FindMode::Author) {
      EXPECT_EQ(subjects.size(), oids_of(*first_page(program_, repo_->dir(), std::nullopt)).size());
    } else {
      EXPECT_EQ(subjects, c.subjects) << c.text;
    }
  }
  // A tag name works as a hash search and resolves to the one commit it marks. The run has ended
  // after that page, without a second request to find that out.
  auto hash = started(program_, repo_->dir(), HistoryQuery{"v1", FindMode::Hash});
  ASSERT_TRUE(hash.ok());
  EXPECT_EQ((*hash)->next_page(kHistoryPageSize)->size(), 1u);
  EXPECT_TRUE((*hash)->ended());
  auto later = (*hash)->next_page(kHistoryPageSize);
  ASSERT_TRUE(later.ok());
  EXPECT_TRUE(later->empty()) << "a hash search has one page";
}

TEST_F(HistRepo, FileLogFollowsRenames) {
  // Newest first, the three entries are the added line, the rename and the first commit. From the
  // rename backwards the file goes by its old name.
  auto log = read_file_log(program_, repo_->dir(), "b.txt");
  ASSERT_TRUE(log.ok()) << log.error().text();
  // Git's own view of the same file history.
  auto expected = git_lines(*repo_, {"log", "--follow", "--format=%H", "--", "b.txt"});
  ASSERT_EQ(log->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ((*log)[i].entry.oid, expected[i]);
  const auto& grow = (*log)[0];
  EXPECT_EQ(grow.entry.subject, "grow b");
  EXPECT_EQ(grow.path, "b.txt");
  EXPECT_EQ(grow.counts, (LineCounts{{1, 0}}));
  const auto& rename = (*log)[1];
  // The rename entry has both names: path is the name after the commit and old_path the one before
  // it. The older entry has only a.txt.
  EXPECT_EQ(rename.path, "b.txt");
  EXPECT_EQ(rename.old_path, "a.txt");
  const auto& first = (*log)[2];
  EXPECT_EQ(first.path, "a.txt");
  EXPECT_EQ(first.old_path, std::nullopt);
  EXPECT_EQ(first.counts, (LineCounts{{4, 0}}));
  EXPECT_TRUE(first.entry.decorations.empty());

  auto binary = read_file_log(program_, repo_->dir(), "bin.dat");
  ASSERT_TRUE(binary.ok());
  ASSERT_EQ(binary->size(), 1u);
  // No counts is different from counts of 0 and 0: git cannot count lines in a binary file.
  EXPECT_EQ(binary->front().counts, std::nullopt);
  EXPECT_EQ(binary->front().path, "bin.dat");
}

TEST_F(HistRepo, RefsMatchGit) {
  auto refs = read_refs(program_, repo_->dir());
  ASSERT_TRUE(refs.ok()) << refs.error().text();
  std::map<std::string, RefEntry> by_name;
  // Filed by full name, so the checks do not depend on the order, which is compared separately at
  // the end. A ref that is missing makes at() throw and so fails the test.
  for (const auto& ref : *refs) by_name[ref.full_name] = ref;
  EXPECT_FALSE(by_name.contains("refs/remotes/origin/HEAD"));
  EXPECT_FALSE(by_name.contains("refs/stash"));

  const auto& main = by_name.at("refs/heads/main");
  EXPECT_EQ(main.short_name, "main");
  EXPECT_TRUE(main.is_head);
  EXPECT_EQ(main.upstream, "origin/main");
  // origin/main points at the merge, one commit behind main, hence 1 ahead and 0 behind.
  EXPECT_EQ(main.ahead_behind, (std::optional<std::pair<std::uint64_t, std::uint64_t>>{{1, 0}}));
  EXPECT_EQ(main.oid, repo_->head());
  EXPECT_EQ(main.subject, "binary");
  EXPECT_EQ(main.date, std::stoll(repo_->git_line({"log", "-1", "--format=%ct"})));

  const auto& lost = by_name.at("refs/heads/lost");
  EXPECT_FALSE(lost.is_head);
  // An upstream that is gone keeps its name but has no counts, so it can be told from one that is
  // level with the branch. A branch that never had an upstream, like side, has no name there
  // either.
  EXPECT_EQ(lost.upstream, "origin/gone");
  EXPECT_EQ(lost.ahead_behind, std::nullopt);
  EXPECT_EQ(by_name.at("refs/heads/side").upstream, std::nullopt);

  const auto& remote = by_name.at("refs/remotes/origin/main");
  EXPECT_EQ(remote.kind, RefKind::RemoteBranch);
  EXPECT_EQ(remote.short_name, "origin/main");

  const auto& v1 = by_name.at("refs/tags/v1");
  EXPECT_EQ(v1.kind, RefKind::TagRef);
  // For an annotated tag the id and subject are those of the commit it points to, not of the tag
  // object; the tag's own message is in tag_subject.
  EXPECT_EQ(v1.oid, repo_->git_line({"rev-parse", "v1^{commit}"}));
  EXPECT_EQ(v1.subject, "merge side");
  EXPECT_EQ(v1.tag_subject, "release one");
  const auto& light = by_name.at("refs/tags/light");
  EXPECT_EQ(light.oid, repo_->head());
  // A lightweight tag is only a ref to the commit, so it has no message of its own.
  EXPECT_EQ(light.tag_subject, std::nullopt);
  const auto& tree = by_name.at("refs/tags/treetag");
  EXPECT_EQ(tree.oid, repo_->git_line({"rev-parse", "HEAD^{tree}"}));
  // A tree has no message, so the subject is empty, while the tag that points at it still has one.
  EXPECT_EQ(tree.subject, "");
  EXPECT_EQ(tree.tag_subject, "a tree");

  // Git's order, refs/remotes/origin/HEAD left out.
  std::vector<std::string> names;
  for (const auto& ref : *refs) names.push_back(ref.full_name);
  auto expected = git_lines(*repo_, {"for-each-ref", "--format=%(refname)", "refs/heads", "refs/remotes", "refs/tags"});
  std::erase(expected, "refs/remotes/origin/HEAD");
  EXPECT_EQ(names, expected);
}

TEST_F(HistRepo, DetachedHeadMarksNoBranch) {
  // Uses a repository of its own, because detaching HEAD in the shared one would change what the
  // other tests read.
  TestRepo other;
  other.commit_file("x", "1\n", "one");
  other.git({"checkout", "-q", "--detach"});
  auto refs = read_refs(program_, other.dir());
  ASSERT_TRUE(refs.ok());
  ASSERT_EQ(refs->size(), 1u);
  // main still points at the very commit that HEAD is on, so comparing ids would wrongly mark it.
  // Being the current branch has to come from what HEAD names.
  EXPECT_FALSE(refs->front().is_head);
}

TEST_F(HistRepo, FailuresReadAsTheirTexts) {
  auto missing = read_file_log(program_, repo_->dir() / "no-such-folder", "x");
  ASSERT_FALSE(missing.ok());
  // A record without any fields is refused like one with too few.
  auto not_utf8 = parse_log_record({}, "");
  EXPECT_FALSE(not_utf8.ok());

  ulvo_test::TempDir dir;
  git::GitProgram fake{dir / "git"};
  // A subject that is not UTF-8 reads with a replacement character; the page still reads.
  ulvo_test::write_fake_git(fake.path, "printf 'a\\0\\0c\\0001\\0\\377s\\0\\0\\0'");
  // The script prints six fields, each ended by a NUL, and one more NUL to end the record. The
  // time is written as \0001 because printf reads up to three octal digits: \000 is the NUL and
  // the 1 after it is the value.
  auto latin = first_page(fake, dir.path(), std::nullopt);
  ASSERT_TRUE(latin.ok()) << latin.error().text();
  ASSERT_EQ(latin->size(), 1u);
  EXPECT_EQ(latin->front().subject, "\uFFFDs");
  ulvo_test::write_fake_git(fake.path, "printf 'a\\0b\\0c\\0nine\\0s\\0\\0\\0'");
  auto bad = first_page(fake, dir.path(), std::nullopt);
  ASSERT_FALSE(bad.ok());
  // "nine" is not a number, so the record is refused. The message quotes its six fields with their
  // NULs escaped, without the NUL that ends the record.
  EXPECT_EQ(bad.error().text(), "an unread log record \"a\\0b\\0c\\0nine\\0s\\0\\0\"");
  // Output cut short: a record without its terminator, or without some of its fields.
  for (const char* cut : {"printf 'a\\0\\0c\\0001\\0s\\0\\0'", "printf 'a\\0\\0c\\0001\\0s'"}) {
    // The first text has its six fields but no NUL to end the record, the second stops after the
    // subject. Neither may be taken for a complete last commit.
    ulvo_test::write_fake_git(fake.path, cut);
    bad = first_page(fake, dir.path(), std::nullopt);
    ASSERT_FALSE(bad.ok()) << cut;
    EXPECT_EQ(bad.error().kind(), ErrorKind::InvalidData) << cut;
  }
  // The first stops before the record is complete. The second has counts and a path but no NUL
  // after the path. The third is a rename, where an empty path is followed by the old and the new
  // name, and the new name is missing.
  for (const char* cut : {"printf 'a\\0\\0c\\0001\\0s\\0'", "printf 'a\\0\\0c\\0001\\0s\\0\\0\\n1\\t0\\tx'",
                          "printf 'a\\0\\0c\\0001\\0s\\0\\0\\n1\\t0\\t\\0old\\0'"}) {
    ulvo_test::write_fake_git(fake.path, cut);
    auto file_log = read_file_log(fake, dir.path(), "x");
    ASSERT_FALSE(file_log.ok()) << cut;
    EXPECT_EQ(file_log.error().kind(), ErrorKind::InvalidData) << cut;
  }
  // A git that prints nothing and succeeds means a history without commits, which is an empty
  // page.
  ulvo_test::write_fake_git(fake.path, "true");
  auto blank = first_page(fake, dir.path(), std::nullopt);
  ASSERT_TRUE(blank.ok());
  EXPECT_TRUE(blank->empty());
  // A ref record is ten fields, each ended by a NUL, and then a newline. The last field is the
  // date, and "soon" is no number; the message quotes the record without its final NUL and
  // newline.
  ulvo_test::write_fake_git(fake.path, "printf 'refs/heads/x\\0\\0\\0\\0commit\\0a\\0\\0s\\0\\0soon\\0\\n'");
  auto refs = read_refs(fake, dir.path());
  ASSERT_FALSE(refs.ok());
  EXPECT_EQ(refs.error().text(), "an unread ref \"refs/heads/x\\0\\0\\0\\0commit\\0a\\0\\0s\\0\\0soon\"");
  // The first record has three fields where ten are needed; the second has all ten but lacks the
  // closing newline.
  for (const char* cut : {"printf 'refs/heads/x\\0\\0\\0\\n'",
                          "printf 'refs/heads/x\\0\\0\\0\\0commit\\0a\\0\\0s\\0\\0\\0'"}) {
    ulvo_test::write_fake_git(fake.path, cut);
    refs = read_refs(fake, dir.path());
    ASSERT_FALSE(refs.ok()) << cut;
    EXPECT_EQ(refs.error().kind(), ErrorKind::InvalidData) << cut;
  }
  // Unlike a commit subject, which is repaired with a replacement character, ref output that is
  // not UTF-8 is refused, and a fixed text stands in for the bytes.
  ulvo_test::write_fake_git(fake.path, "printf '\\377'");
  refs = read_refs(fake, dir.path());
  ASSERT_FALSE(refs.ok());
  EXPECT_EQ(refs.error().text(), "an unread ref \"not UTF-8\"");
}

TEST(RefListing, ChangesWithEveryRefAndIsEmptyWithoutOne) {
  ulvo_test::IsolatedGitEnv env;
  TestRepo repo;
  const git::GitProgram program{ulvo_test::test_git()};
  // A repository without commits has no refs; that reads as an empty listing and not as an error.
  const auto none = read_ref_listing(program, repo.dir());
  ASSERT_TRUE(none.ok()) << none.error().text();
  EXPECT_EQ(*none, "");
  const std::string head = repo.commit_file("a.txt", "a\n", "first");
  const auto first = read_ref_listing(program, repo.dir());
  ASSERT_TRUE(first.ok()) << first.error().text();
  // HEAD comes first, then the refs by full name, each line with the id in front. The listing
  // therefore changes when a ref moves, appears or goes.
  EXPECT_EQ(*first, head + " HEAD\n" + head + " refs/heads/main\n");
  repo.git({"tag", "v1"});
  const auto tagged = read_ref_listing(program, repo.dir());
  ASSERT_TRUE(tagged.ok()) << tagged.error().text();
  // The tag adds no commit and moves no branch, yet the text differs from the one before, by
  // exactly this line.
  EXPECT_EQ(*tagged, *first + head + " refs/tags/v1\n");
}

// A subject or tag message may hold any byte but NUL, the record separator 0x1E included.
TEST(HistSeparators, SubjectsWithRecordSeparatorsStayWhole) {
  ulvo_test::IsolatedGitEnv env;
  TestRepo repo;
  // A hex escape takes in every hex digit that follows it, so the letter after \x1e matters: an h
  // ends the escape, while an a would become part of it.
  const std::string subject = "split\x1ehere, and\ttab";
  repo.commit_file("a.txt", "1\n", subject);
  repo.commit_file("a.txt", "2\n", "plain");
  repo.git({"tag", "-a", "-m", "tag\x1emessage", "v1", "HEAD~1"});
  git::GitProgram program{ulvo_test::test_git()};

  auto page = first_page(program, repo.dir(), std::nullopt);
  ASSERT_TRUE(page.ok()) << page.error().text();
  ASSERT_EQ(page->size(), 2u);
  EXPECT_EQ(page->back().subject, repo.git_line({"log", "-1", "--format=%s", "HEAD~1"}));
  EXPECT_EQ(page->back().subject, subject);
  EXPECT_EQ(page->back().decorations, std::vector<std::string>{"v1"});

  // The word comes after the separator byte, so a record split there would show only the tail of
  // the subject or fail to read.
  auto found = first_page(program, repo.dir(), HistoryQuery{"here", FindMode::Message});
  ASSERT_TRUE(found.ok()) << found.error().text();
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ(found->front().subject, subject);

  auto log = read_file_log(program, repo.dir(), "a.txt");
  ASSERT_TRUE(log.ok()) << log.error().text();
  ASSERT_EQ(log->size(), 2u);
  EXPECT_EQ(log->back().entry.subject, subject);
  EXPECT_EQ(log->back().counts, (LineCounts{std::pair<std::uint64_t, std::uint64_t>{1, 0}}));

  auto refs = read_refs(program, repo.dir());
  ASSERT_TRUE(refs.ok()) << refs.error().text();
  ASSERT_EQ(refs->size(), 2u);
  // refs/tags sorts after refs/heads, so the tag is the last of the two refs. It sits on the first
  // commit, which is why its commit subject is the one with the separator.
  EXPECT_EQ(refs->back().tag_subject, repo.git_line({"for-each-ref", "--format=%(contents:subject)", "refs/tags/v1"}));
  EXPECT_EQ(refs->back().tag_subject, "tag\x1emessage");
  EXPECT_EQ(refs->back().subject, subject);
}

// The user's configuration must not change what the history and a shown commit read, and
// notes are not history.
TEST(HistSettings, UserConfigurationReadsAsAnEmptyOne) {
  ulvo_test::IsolatedGitEnv env;
  TestRepo repo;
  // The accented letter is two bytes in UTF-8 and one in ISO-8859-1, so the output encoding set
  // further down would change this subject if it reached the parsed output.
  repo.commit_file("a.txt", "1\n", "caf\xc3\xa9 first");
  repo.git({"tag", "t1"});
  repo.branch("side");
  repo.commit_file("a.txt", "2\n", "second");
  // A note is stored as a commit under refs/notes, which a plain --all would list too. The
  // comparison with the log of main shows that it is left out.
  repo.git({"notes", "add", "-m", "a note", "HEAD"});
  git::GitProgram program{ulvo_test::test_git()};
  auto plain = first_page(program, repo.dir(), std::nullopt);
  ASSERT_TRUE(plain.ok()) << plain.error().text();
  EXPECT_EQ(oids_of(*plain), git_lines(repo, {"log", "--format=%H", "main"}));
  EXPECT_EQ(plain->front().decorations, std::vector<std::string>{"main"});
  EXPECT_EQ(plain->back().decorations, (std::vector<std::string>{"t1", "side"}));
  auto plain_log = read_file_log(program, repo.dir(), "a.txt");
  ASSERT_TRUE(plain_log.ok());

  // Each of these changes what a plain git log prints: the form of ref names, which refs are
  // shown, added signature reports, or the encoding. They are set in the repository itself, so the
  // reads below meet them unless they override them.
  for (auto [key, value] : {std::pair{"log.decorate", "full"}, std::pair{"log.excludeDecoration", "refs/heads/*"},
                            std::pair{"log.initialDecorationSet", "all"}, std::pair{"log.showSignature", "true"},
                            std::pair{"i18n.logOutputEncoding", "ISO-8859-1"}}) {
    repo.git({"config", key, value});
  }
  ASSERT_NE(repo.git({"log", "-1", "--format=%D", "main"}), "HEAD -> main\n")
      << "the settings must change plain git's output for this test to mean anything";
  auto configured = first_page(program, repo.dir(), std::nullopt);
  ASSERT_TRUE(configured.ok()) << configured.error().text();
  // Compares the whole entries and not only the ids, so a changed decoration or subject shows as
  // well.
  EXPECT_EQ(*configured, *plain);
  auto configured_log = read_file_log(program, repo.dir(), "a.txt");
  ASSERT_TRUE(configured_log.ok()) << configured_log.error().text();
  EXPECT_EQ(*configured_log, *plain_log);
}

// A user's log.showSignature=true must not reach the parsed output. A stand-in gpg signs the
// commits and, when git asks it to verify, prints a signature report.
TEST_F(HistRepo, ShowSignatureSettingIsKeptOut) {
  TestRepo signed_repo;
  // Comes before the commits, as only commits made afterwards are signed and have a signature to
  // report on.
  ulvo_test::sign_with_fake_gpg(signed_repo);
  signed_repo.commit_file("x", "1\n", "one");
  signed_repo.commit_file("x", "2\n", "two");
  signed_repo.git({"config", "log.showSignature", "true"});
  ASSERT_NE(signed_repo.git({"log", "-1", "--format=%H"}).find("Good signature"), std::string::npos)
      << "the stand-in gpg must be heard for this test to mean anything";
  auto page = first_page(program_, signed_repo.dir(), std::nullopt);
  ASSERT_TRUE(page.ok()) << page.error().text();
  // Signature lines mixed into the output would break the records or add to them, so the count and
  // the first id both have to fit.
  ASSERT_EQ(page->size(), 2u);
  EXPECT_EQ(page->front().oid, signed_repo.head());
  auto log = read_file_log(program_, signed_repo.dir(), "x");
  ASSERT_TRUE(log.ok()) << log.error().text();
  EXPECT_EQ(log->size(), 2u);
}

TEST(HistPages, PagesOfOneRunCoverTheHistoryAndARunStartedAgainGoesOnPastTheRowsShown) {
  ulvo_test::IsolatedGitEnv env;
  TestRepo repo;
  ulvo_test::generate_history(repo, {.commits = 4500, .merge_every = 7, .files = 20, .branches = 2, .tags = 3});
  git::GitProgram program{ulvo_test::test_git()};
  const auto listed = git_lines(repo, {"log", "--topo-order", "--format=%H", "--exclude=refs/stash", "--all"});
  auto run = started(program, repo.dir(), std::nullopt);
  ASSERT_TRUE(run.ok()) << run.error().text();
  std::vector<std::string> all;
  std::vector<std::size_t> sizes;
  // The last page is shorter than asked for, and the run must know at that point that it has
  // ended. Otherwise one more, empty page would appear in sizes.
  while (!(*run)->ended()) {
    auto page = (*run)->next_page(kHistoryPageSize);
    ASSERT_TRUE(page.ok()) << page.error().text();
    sizes.push_back(page->size());
    for (auto& e : *page) all.push_back(e.oid);
  }
  // Also guards the subtraction below, which is unsigned and would wrap around if fewer than 4,000
  // commits were listed.
  ASSERT_GT(listed.size(), 4000u);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{2000, 2000, listed.size() - 4000}));
  EXPECT_EQ(all, listed);

  auto again = started(program, repo.dir(), std::nullopt);
  ASSERT_TRUE(again.ok());
  // Passing over rows is not tied to page borders: 2,500 lies in the middle of the second page.
  // The rest must fit in one page of 2,000, so a history of more than 4,500 commits would break
  // the comparison below.
  ASSERT_TRUE((*again)->pass(2500).ok());
  auto rest = (*again)->next_page(kHistoryPageSize);
  ASSERT_TRUE(rest.ok()) << rest.error().text();
  EXPECT_EQ(oids_of(*rest), std::vector<std::string>(listed.begin() + 2500, listed.end()));
}

TEST(HistPages, AStoppedRunEndsThePageBeingReadAndAFailedRunReadsAsGitsError) {
  ulvo_test::IsolatedGitEnv env;
  TestRepo repo;
  repo.commit_file("a.txt", "1\n", "one");
  ulvo_test::TempDir dir;
  // A git that prints one record and then waits, as git does over a long search.
  git::GitProgram slow{dir / "git"};
  ulvo_test::write_fake_git(slow.path, "printf 'a\\0\\0c\\0001\\0s\\0\\0\\0'; sleep 60");
  auto run = started(slow, dir.path(), std::nullopt);
  ASSERT_TRUE(run.ok()) << run.error().text();
  // The page is complete with one record, so it returns while git is still running and does not
  // wait for git's end.
  ASSERT_EQ((*run)->next_page(1)->size(), 1u);
  // Gives the main thread time to be waiting inside next_page, so the stop has to wake a read that
  // is under way.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    (*run)->stop();
  });
  const auto asked = std::chrono::steady_clock::now();
  auto stopped = (*run)->next_page(1);
  // Joined before the assertions, since one that fails leaves the test, and destroying a thread
  // that was not joined ends the whole program.
  stopper.join();
  ASSERT_FALSE(stopped.ok());
  // A stop has a kind of its own, so a caller can tell it from the end of the history and from a
  // failure of git.
  EXPECT_EQ(stopped.error().kind(), ErrorKind::Interrupted);
  // The script sleeps for 60 seconds, so returning within 10 shows that the stop ended the wait
  // and not the script's own exit.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));

  auto missing = first_page(git::GitProgram{ulvo_test::test_git()}, repo.dir() / "no-such-folder", std::nullopt);
  EXPECT_FALSE(missing.ok());
  // This folder exists but is no repository, so git does start and its own message is passed on
  // under the usual header line.
  auto outside = first_page(git::GitProgram{ulvo_test::test_git()}, dir.path(), std::nullopt);
  ASSERT_FALSE(outside.ok());
  EXPECT_TRUE(outside.error().text().starts_with("git log (exit status: 128):\nfatal: not a git repository"))
      << outside.error().text();
}

// Between pages git is not held up: its output is read ahead while no page is asked for, past
// what a pipe holds, so git gets to the end of what it has to write.
TEST(HistPages, GitGoesOnWritingWhileNoPageIsAsked) {
  ulvo_test::TempDir dir;
  const auto written = dir / "written";
  git::GitProgram writer{dir / "git"};
  // 2,000 records of about 100 bytes: three times what a pipe holds.
  ulvo_test::write_fake_git(writer.path, "i=0; while [ $i -lt 2000 ]; do printf '%040d\\0\\0Ada\\0001\\0a subject of some "
                                         "length to fill the pipe\\0\\0\\0' $i; i=$((i+1)); done; : > '" +
                                             written.string() + "'; sleep 60");
  auto run = started(writer, dir.path(), std::nullopt);
  ASSERT_TRUE(run.ok()) << run.error().text();
  // Takes a single record, after which no page is asked for until the script has made its file.
  // Whatever git writes in between has to be read in the background.
  ASSERT_EQ((*run)->next_page(1)->size(), 1u);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The file appears only after the last record is written, so its existence shows that git was
  // not held up. The limit turns a blocked git into a failed check and not an endless wait.
  while (!std::filesystem::exists(written) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(std::filesystem::exists(written)) << "git waited on a full pipe";
  // One record is already taken, so 1,999 of the 2,000 are left and exactly fill this request. It
  // must return from what was read ahead while the script sleeps; with fewer records than a page
  // holds it would wait for more.
  auto rest = (*run)->next_page(kHistoryPageSize - 1);
  ASSERT_TRUE(rest.ok()) << rest.error().text();
  EXPECT_EQ(rest->size(), kHistoryPageSize - 1);
  (*run)->stop();
}

TEST(HistSha256, ReadsSixtyFourDigitIds) {
  ulvo_test::IsolatedGitEnv env;
  // The ids are twice as long as under SHA-1, so code that counted on 40 digits would cut them
  // short or refuse them.
  TestRepo repo({.object_format = "sha256"});
  repo.commit_file("a", "1\n", "one");
  repo.git({"tag", "-a", "-m", "t", "t1"});
  git::GitProgram program{ulvo_test::test_git()};
  auto page = first_page(program, repo.dir(), std::nullopt);
  ASSERT_TRUE(page.ok()) << page.error().text();
  ASSERT_EQ(page->size(), 1u);
  EXPECT_EQ(page->front().oid.size(), 64u);
  EXPECT_EQ(page->front().oid, repo.head());
  // The first 10 digits are enough to find the commit, and the entry comes back with its full id.
  auto found = first_page(program, repo.dir(), HistoryQuery{repo.head().substr(0, 10), FindMode::Hash});
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(oids_of(*found), std::vector<std::string>{repo.head()});
  auto refs = read_refs(program, repo.dir());
  ASSERT_TRUE(refs.ok());
  ASSERT_EQ(refs->size(), 2u);
  // The last ref is the annotated tag, and its id is that of the commit it points to, also with
  // the longer ids.
  EXPECT_EQ(refs->back().oid, repo.head());
}

}  // namespace
}  // namespace ulvo_tree::hist
