/*
 * Checks the way from a change to its diff, to what is displayed, and back to a patch git can
 * apply. DiffRead loads diffs from real repositories with load_change_diff; the DiffParse tests
 * give parse_file_diff fixed output; diff_display turns a parsed diff into hunks and the unchanged
 * gaps around them. PickedPatch, built on DiffRead, applies what build_patch makes to the index
 * and compares the result with expected_after_pick, a separate line-by-line model. Parsed lines
 * are views into git's output, so tests that compare them with built strings copy them first with
 * lines_of.
 */
#include "apps/ulvo-tree/src/git/diff.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "apps/ulvo-tree/src/git/fields.h"
#include "apps/ulvo-tree/src/git/look.h"
#include "apps/ulvo-tree/src/tests/stopped_operations.h"
#include "libs/ulvo-base/text.h"
#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"

namespace ulvo_tree::diff {
namespace {

using status::Changed;
using status::StatusEntry;
using ulvo_base::ErrorKind;
using namespace std::string_literals;
namespace view = ulvo_components::git::diff;

class DiffRead : public ::testing::Test {
 protected:
  // A failed read is recorded and an empty FileDiff returned, so a caller goes on to its own
  // checks. Passing has_commit as false stands for a repository whose HEAD has no commit yet.
  FileDiff load(const StatusEntry& entry, ChangeKind kind, WhitespaceMode mode = WhitespaceMode::Exact,
                bool has_commit = true) {
    auto diff = load_change_diff(program_, repo_.dir(), entry, kind, mode, has_commit);
    EXPECT_TRUE(diff.ok()) << diff.error().text();
    return diff.ok() ? std::move(*diff) : FileDiff{};
  }
  // On another kind of diff the failure names the variant's index, and an empty TextDiff keeps the
  // std::get from throwing.
  TextDiff load_text(const StatusEntry& entry, ChangeKind kind) {
    FileDiff diff = load(entry, kind);
    EXPECT_TRUE(std::holds_alternative<TextDiff>(diff)) << entry.path << " is kind " << diff.index();
    return std::holds_alternative<TextDiff>(diff) ? std::get<TextDiff>(std::move(diff)) : TextDiff{};
  }

  ulvo_test::IsolatedGitEnv env_;
  ulvo_test::TestRepo repo_;
  git::GitProgram program_{ulvo_test::test_git()};
};

// The entry has no old path and is not marked as a submodule; tests that need either build the
// entry themselves or take it from read_status.
StatusEntry changed(const std::string& path, char index, char worktree) {
  return StatusEntry{path, std::nullopt, Changed{index, worktree}};
}
StatusEntry untracked(const std::string& path) { return StatusEntry{path, std::nullopt, status::Untracked{}}; }

// The fallback has default sizes; the failure is already recorded when it is returned.
BinaryDiff binary(const FileDiff& diff) {
  EXPECT_TRUE(std::holds_alternative<BinaryDiff>(diff)) << "kind " << diff.index();
  return std::holds_alternative<BinaryDiff>(diff) ? std::get<BinaryDiff>(diff) : BinaryDiff{};
}

// A parsed line with its own copy of the text: a parsed line is a slice of the diff's output, and
// an expectation built from a temporary string would outlive its bytes.
struct LineCopy {
  std::string text;
  bool newline = true;
  PatchLineKind kind = PatchLineKind::Context;
  bool operator==(const LineCopy&) const = default;
};

// Runs all hunks together into one list, so a comparison covers kinds, texts and the final-newline
// flags but not where one hunk ends.
std::vector<LineCopy> lines_of(const TextDiff& diff) {
  std::vector<LineCopy> lines;
  for (const auto& hunk : diff.hunks) {
    for (const auto& line : hunk.lines) lines.push_back({std::string(line.text), line.newline, line.kind});
  }
  return lines;
}

TEST_F(DiffRead, EveryNameGitAllowsInEverySection) {
  // Git quotes tabs, line feeds, quotes and backslashes in its headers; a leading dash looks like
  // an option; and ":0:colon.txt" would mean stage 0 of "colon.txt" to git if the path were simply
  // put after a colon.
  const std::vector<std::string> names = {"with space.txt", "tab\there.txt", "new\nline.txt", "quote\"d.txt",
                                          "back\\slash.txt", "-leading-dash.txt", "0:colon.txt"};
  for (const auto& name : names) repo_.write(name, "old\n");
  repo_.commit_all("names");
  for (const auto& name : names) {
    // Leaves three versions of each file: one line in HEAD, two in the index, three in the work
    // tree. The old text then shows which side was read: HEAD for a staged change, the index for
    // an unstaged one.
    repo_.write(name, "old\nstaged\n");
    repo_.git({"add", "--", name});
    repo_.write(name, "old\nstaged\nunstaged\n");
    repo_.write("fresh " + name, "new\n");
  }
  for (const auto& name : names) {
    TextDiff staged = load_text(changed(name, 'M', 'M'), ChangeKind::Staged);
    EXPECT_EQ(staged.old_text, "old\n") << name;
    EXPECT_EQ(lines_of(staged).back(), (LineCopy{"staged", true, PatchLineKind::Added})) << name;
    TextDiff unstaged = load_text(changed(name, 'M', 'M'), ChangeKind::Unstaged);
    EXPECT_EQ(unstaged.old_text, "old\nstaged\n") << name;
    EXPECT_EQ(lines_of(unstaged).back(), (LineCopy{"unstaged", true, PatchLineKind::Added})) << name;
    TextDiff fresh = load_text(untracked("fresh " + name), ChangeKind::Untracked);
    // An untracked file has no before side at all, which is not the same as an empty old text.
    EXPECT_EQ(fresh.old_text, std::nullopt) << name;
    EXPECT_EQ(lines_of(fresh), (std::vector<LineCopy>{{"new", true, PatchLineKind::Added}})) << name;
  }
}

TEST_F(DiffRead, AStagedRenameWithEdits) {
  repo_.write("before.txt", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
  repo_.commit_all("first");
  repo_.git({"mv", "before.txt", "after.txt"});
  repo_.write("after.txt", "1\n2\n3\n4\n5\n6\n7\n8\n9\nten\n");
  repo_.git({"add", "after.txt"});
  StatusEntry entry{"after.txt", "before.txt", Changed{'R', '.'}};
  auto args = change_diff_args(entry, ChangeKind::Staged, WhitespaceMode::Exact);
  // Both paths are passed, because git limited to the new path could not pair it with the old one
  // and would show a plain addition instead of a rename.
  EXPECT_EQ(std::vector<std::string>(args.end() - 5, args.end()),
            (std::vector<std::string>{"--cached", "-M", "--", "after.txt", "before.txt"}));
  TextDiff diff = load_text(entry, ChangeKind::Staged);
  EXPECT_EQ(diff.old_text, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
  EXPECT_NE(std::find(diff.headers.begin(), diff.headers.end(), "rename from before.txt"), diff.headers.end());
  ASSERT_EQ(diff.hunks.size(), 1u);
  EXPECT_EQ(diff.hunks[0].old_start, 7u);
  auto display = diff_display(std::move(diff));
  ASSERT_TRUE(display.ok()) << display.error().text();
  const auto& text = std::get<TextDisplay>(*display);
  const auto& blocks = *text.blocks;
  ASSERT_EQ(blocks.size(), 2u);  // the unchanged lines 1 to 6, then the hunk
  EXPECT_EQ(std::get<view::UnchangedGap>(blocks[0]).lines.size(), 6u);
  // The rows of both layouts come with the read, the gap closed, and the hunk's counts with them.
  namespace rows = ulvo_components::git::rows;
  for (auto layout : {rows::DiffLayout::Unified, rows::DiffLayout::Split}) {
    const auto& prepared = text.rows.of(layout);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->blocks, text.blocks);
    EXPECT_TRUE(prepared->expanded.empty());
    // The rows made along with the read must be as many as a fresh build with nothing expanded
    // gives.
    EXPECT_EQ(prepared->rows.size(), rows::build_diff_rows(blocks, layout, {}).size());
    EXPECT_EQ(prepared->counts, (view::ChangedLineCounts{1, 1}));
  }
}

TEST_F(DiffRead, BinariesPicturesLinksAndFolders) {
  // The s suffix keeps the NUL bytes; a plain literal turned into a string would end at the first
  // one.
  repo_.write("data.bin", "\0\1\2"s);
  repo_.write("gone.bin", "\0\1"s);
  repo_.write("shot.PNG", "\x89PNG\0\0"s);
  repo_.commit_all("first");
  repo_.write("data.bin", "\0\1\2\3\4"s);
  repo_.remove("gone.bin");
  repo_.write("shot.PNG", "\x89PNG\0\1\2"s);
  repo_.write("photo.JPG", "\xFF\xD8\0"s);
  std::filesystem::create_symlink("some/target", repo_ / "link");
  repo_.write("folder/inside.txt", "x\n");

  // The two numbers are the old and the new size in bytes: three in the index, five on disk.
  EXPECT_EQ(binary(load(changed("data.bin", '.', 'M'), ChangeKind::Unstaged)), (BinaryDiff{3, 5}));
  // A deleted file has no new size, rather than a size of 0.
  EXPECT_EQ(binary(load(changed("gone.bin", '.', 'D'), ChangeKind::Unstaged)),
            (BinaryDiff{2, std::nullopt}));
  // The extensions are in upper case here and for the photo below, and both must still be
  // recognised as pictures, with the bytes of each side that exists.
  FileDiff shot = load(changed("shot.PNG", '.', 'M'), ChangeKind::Unstaged);
  ASSERT_TRUE(std::holds_alternative<PictureDiff>(shot));
  EXPECT_EQ(std::get<PictureDiff>(shot).format, PictureFormat::Png);
  EXPECT_EQ(std::get<PictureDiff>(shot).old_bytes, "\x89PNG\0\0"s);
  EXPECT_EQ(std::get<PictureDiff>(shot).new_bytes, "\x89PNG\0\1\2"s);
  FileDiff photo = load(untracked("photo.JPG"), ChangeKind::Untracked);
  ASSERT_TRUE(std::holds_alternative<PictureDiff>(photo));
  EXPECT_EQ(std::get<PictureDiff>(photo).format, PictureFormat::Jpeg);
  EXPECT_EQ(std::get<PictureDiff>(photo).old_bytes, std::nullopt);

  TextDiff link = load_text(untracked("link"), ChangeKind::Untracked);
  // Git treats a link's content as its target path, which has no line feed at its end, hence the
  // false flag.
  EXPECT_EQ(lines_of(link), (std::vector<LineCopy>{{"some/target", false, PatchLineKind::Added}}));
  // The slash at the end is how status reports an untracked folder.
  EXPECT_TRUE(std::holds_alternative<FolderDiff>(load(untracked("folder/"), ChangeKind::Untracked)));
}

// An LFS file: the index holds a pointer naming the object's size, the work tree the object
// itself. Whether git diffs the pointer against the file or, through git-lfs's clean filter,
// against the file's own pointer, the sizes shown are both the objects'.
TEST_F(DiffRead, AnLfsFileComparesTheObjectItsPointerNamesWithTheFile) {
  repo_.write("big.bin", "version https://git-lfs.github.com/spec/v1\noid sha256:" + std::string(64, 'a') + "\nsize 131072\n");
  repo_.commit_all("pointer");
  std::string object(200000, '\xff');
  // A NUL at the start makes git treat the file as binary.
  object[0] = '\0';
  repo_.write("big.bin", object);
  // The old size is the 131072 named in the pointer's text, not the length of that short text; the
  // new size is the length of the file.
  EXPECT_EQ(binary(load(changed("big.bin", '.', 'M'), ChangeKind::Unstaged)), (BinaryDiff{131072, 200000}));
  repo_.write(".gitattributes", "big.bin filter=pointer\n");
  // This clean filter ignores its input and prints a pointer with 64 zeros and size 200000. Git
  // then compares two pointer texts, so its output is a text diff, and the same two sizes must
  // come out as before.
  repo_.git({"config", "filter.pointer.clean",
             "printf 'version https://git-lfs.github.com/spec/v1\\noid sha256:%064d\\nsize 200000\\n' 0"});
  EXPECT_EQ(binary(load(changed("big.bin", '.', 'M'), ChangeKind::Unstaged)), (BinaryDiff{131072, 200000}));
}

// A submodule side is a commit id: git diffs it as the text "Subproject commit {id}", with
// "-dirty" for a dirty work tree, and so does every read here, unstaged, staged and committed.
TEST_F(DiffRead, ASubmoduleMovedDirtyStagedAndCommitted) {
  ulvo_test::TestRepo library;
  const std::string old_id = library.commit_file("f", "1\n", "one");
  const std::string new_id = library.commit_file("f", "2\n", "two");
  // Git by default refuses to clone a submodule from a local path; the setting allows it for this
  // one command.
  repo_.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", library.dir().string(), "sub"});
  repo_.commit_all("add the submodule");
  // The superproject recorded new_id, the library's latest commit. Going back to old_id and
  // editing a file makes the submodule both moved and dirty.
  repo_.git({"-C", "sub", "checkout", "-q", old_id});
  ulvo_test::write_file(repo_ / "sub/f", "dirty\n");
  // A user's diff.submodule=log must not turn the diff into a commit list.
  repo_.git({"config", "diff.submodule", "log"});

  auto expect_text = [&](const FileDiff& diff, const std::vector<std::string>& args, const std::string& before,
                         const std::string& after) {
    ASSERT_TRUE(std::holds_alternative<TextDiff>(diff)) << "kind " << diff.index();
    const auto& text = std::get<TextDiff>(diff);
    // Runs git again with the same arguments, so the raw text kept with the diff must be git's
    // output byte for byte.
    EXPECT_EQ(*text.raw, repo_.git(args));
    EXPECT_EQ(text.old_text, "Subproject commit " + before + "\n");
    EXPECT_EQ(lines_of(text), (std::vector<LineCopy>{{"Subproject commit " + before, true, PatchLineKind::Removed},
                                                      {"Subproject commit " + after, true, PatchLineKind::Added}}));
  };
  const auto entry = changed("sub", '.', 'M');
  expect_text(load(entry, ChangeKind::Unstaged), change_diff_args(entry, ChangeKind::Unstaged, WhitespaceMode::Exact),
              new_id, old_id + "-dirty");

  // The index can record just a commit id for a submodule, so the edit inside it is left out and
  // "-dirty" is gone from the staged diff.
  repo_.git({"add", "sub"});
  const auto staged = changed("sub", 'M', '.');
  expect_text(load(staged, ChangeKind::Staged), change_diff_args(staged, ChangeKind::Staged, WhitespaceMode::Exact),
              new_id, old_id);

  // Taken before the commit is made, as this id is the parent that the commit's change is compared
  // with.
  const std::string before = repo_.head();
  repo_.git({"commit", "-q", "-m", "move the submodule back"});
  auto committed = look::commit_file_change(program_, repo_.dir(), repo_.head(), {before}, "sub", std::nullopt);
  ASSERT_TRUE(committed.ok()) << committed.error().text();
  auto args = diff_args(WhitespaceMode::Exact);
  // The option --end-of-options keeps what follows it from being read as an option, and "--"
  // separates the two commits from the path.
  args.insert(args.end(), {"-M", "--end-of-options", before, repo_.head(), "--", "sub"});
  expect_text(*committed, args, new_id, old_id);
}

// A submodule whose work tree changed at the recorded commit: git prints no index line, since
// both sides name one commit, and "-dirty" on the work-tree side; for only untracked files inside
// it prints nothing. The status says it is a submodule, so neither side is read as a blob or a file.
TEST_F(DiffRead, ASubmoduleDirtyAtItsRecordedCommit) {
  ulvo_test::TestRepo library;
  const std::string id = library.commit_file("f", "1\n", "one");
  repo_.commit_file("plain.txt", "a\n", "first");
  repo_.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", library.dir().string(), "sub"});
  repo_.commit_all("add the submodule");
  // An ordinary change next to the submodule, to show that status marks one entry as a submodule
  // and not the other.
  repo_.write("plain.txt", "b\n");

  struct Case {
    std::string what;
    std::function<void()> make;
    std::vector<LineCopy> lines;
  };
  const std::vector<Case> cases = {
      {"an edited file inside", [&] { ulvo_test::write_file(repo_ / "sub/f", "edited\n"); },
       {{"Subproject commit " + id, true, PatchLineKind::Removed},
        {"Subproject commit " + id + "-dirty", true, PatchLineKind::Added}}},
      {"only an untracked file inside",
       [&] {
         // Undoes the edit of the case before, so that the untracked file is the only thing left
         // inside; the cases depend on running in order.
         repo_.git({"-C", "sub", "checkout", "-q", "--", "f"});
         ulvo_test::write_file(repo_ / "sub/new.txt", "new\n");
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    // The entry is taken from a real status read, because the submodule mark on it is what the
    // diff relies on when git prints nothing.
    auto status = status::read_status(program_, repo_.dir());
    ASSERT_TRUE(status.ok()) << status.error().text();
    const auto entry = std::find_if(status->entries.begin(), status->entries.end(),
                                    [](const StatusEntry& e) { return e.path == "sub"; });
    ASSERT_NE(entry, status->entries.end());
    EXPECT_TRUE(entry->submodule);
    const auto plain = std::find_if(status->entries.begin(), status->entries.end(),
                                    [](const StatusEntry& e) { return e.path == "plain.txt"; });
    ASSERT_NE(plain, status->entries.end());
    EXPECT_FALSE(plain->submodule);

    TextDiff text = load_text(*entry, ChangeKind::Unstaged);
    EXPECT_EQ(*text.raw, repo_.git(change_diff_args(*entry, ChangeKind::Unstaged, WhitespaceMode::Exact)));
    EXPECT_TRUE(text.submodule);
    EXPECT_EQ(lines_of(text), c.lines);
    // For the untracked file git prints no lines, so there is no commit text to compare.
    if (!c.lines.empty()) {
      EXPECT_EQ(text.old_text, "Subproject commit " + id + "\n");
    }
    // The text is moved into the display here, so its own fields are checked above and the mark
    // afterwards through the display's parsed diff.
    auto display = diff_display(std::move(text));
    ASSERT_TRUE(display.ok()) << display.error().text();
    EXPECT_TRUE(std::get<TextDisplay>(*display).parsed->submodule);
  }
  EXPECT_FALSE(load_text(changed("plain.txt", '.', 'M'), ChangeKind::Unstaged).submodule);
}

TEST_F(DiffRead, TextThatIsNotUtf8IsBinary) {
  // A lone E9 byte is "é" in Latin-1 but not valid UTF-8. With no NUL in the file git still prints
  // a text diff, so calling it binary is this reader's decision.
  repo_.write("latin.txt", "caf\xE9\n");
  repo_.commit_all("first");
  repo_.write("latin.txt", "caf\xE9s\n");
  EXPECT_EQ(binary(load(changed("latin.txt", '.', 'M'), ChangeKind::Unstaged)), (BinaryDiff{5, 6}));
}

TEST_F(DiffRead, CrlfAndAMissingFinalNewline) {
  repo_.write("crlf.txt", "a\r\nb\r\n");
  repo_.write("open.txt", "a\nb");
  repo_.commit_all("first");
  repo_.write("crlf.txt", "a\r\nB\r\n");
  repo_.write("open.txt", "a\nc");
  TextDiff crlf = load_text(changed("crlf.txt", '.', 'M'), ChangeKind::Unstaged);
  // A parsed line keeps its carriage return, because a patch built from it must match the file's
  // bytes; the displayed line below has lost it.
  EXPECT_EQ(lines_of(crlf)[1], (LineCopy{"b\r", true, PatchLineKind::Removed}));
  auto display = diff_display(std::move(crlf));
  ASSERT_TRUE(display.ok());
  const auto& hunk = std::get<view::DiffHunk>(std::get<TextDisplay>(*display).blocks->at(0));
  EXPECT_EQ(hunk.lines[1].text, "b");
  EXPECT_EQ(hunk.lines[0].text, "a");

  TextDiff open = load_text(changed("open.txt", '.', 'M'), ChangeKind::Unstaged);
  // Neither version ends in a line feed, so the flag is false on the removed and the added line,
  // while the context line before them has its own.
  EXPECT_EQ(lines_of(open), (std::vector<LineCopy>{{"a", true, PatchLineKind::Context},
                                                    {"b", false, PatchLineKind::Removed},
                                                    {"c", false, PatchLineKind::Added}}));
}

TEST_F(DiffRead, UnbornHeadAndLinkedWorktree) {
  repo_.write("first.txt", "one\n");
  repo_.git({"add", "first.txt"});
  // Without a first commit there is no before side, whatever the letters say.
  for (char letter : {'A', 'M'}) {
    auto diff = load_change_diff(program_, repo_.dir(), changed("first.txt", letter, '.'), ChangeKind::Staged,
                                 WhitespaceMode::Exact, false);
    ASSERT_TRUE(diff.ok()) << diff.error().text();
    EXPECT_EQ(std::get<TextDiff>(*diff).old_text, std::nullopt);
  }

  repo_.commit_all("first");
  ulvo_test::TempDir other;
  // A linked work tree has a .git file in place of the folder and an index of its own, so the read
  // must leave finding them to git.
  repo_.git({"worktree", "add", "-q", (other / "linked").string(), "-b", "side"});
  ulvo_test::write_file(other / "linked/first.txt", "one\ntwo\n");
  auto linked = load_change_diff(program_, other / "linked", changed("first.txt", '.', 'M'),
                                 ChangeKind::Unstaged, WhitespaceMode::Exact, true);
  ASSERT_TRUE(linked.ok()) << linked.error().text();
  EXPECT_EQ(std::get<TextDiff>(*linked).old_text, "one\n");
}

// The lines of a text without their CR/LF endings.
std::vector<std::string> bare_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string_view line : fields::lines(text)) lines.emplace_back(line);
  return lines;
}

// The displayed lines share the old version's buffer and one buffer of hunk texts: read in order,
// the old side of the display must tell the old file again and the new side the new file.
TEST_F(DiffRead, TheDisplayOfSeveralHunksTellsBothVersionsAgain) {
  std::string old_text;
  // Every seventh line ends in CRLF (7, 14, 21, 28, 35), so both line endings occur in hunks and
  // in gaps.
  for (int i = 1; i <= 40; ++i) old_text += "line " + std::to_string(i) + (i % 7 == 0 ? "\r\n" : "\n");
  repo_.commit_file("f.txt", old_text, "first");
  std::string new_text = old_text;
  new_text.replace(new_text.find("line 3\n"), 7, "line three\nline 3b\n");
  new_text.replace(new_text.find("line 21\r\n"), 9, "line twenty-one\r\n");
  new_text.replace(new_text.find("line 38\n"), 8, "");
  repo_.write("f.txt", new_text);
  auto display = diff_display(load(changed("f.txt", '.', 'M'), ChangeKind::Unstaged));
  ASSERT_TRUE(display.ok()) << display.error().text();
  const auto& blocks = *std::get<TextDisplay>(*display).blocks;
  std::vector<std::string> old_told;
  std::vector<std::string> new_told;
  std::size_t hunks = 0;
  for (const auto& block : blocks) {
    const auto* hunk = std::get_if<view::DiffHunk>(&block);
    if (hunk != nullptr) ++hunks;
    for (const auto& line : hunk != nullptr ? hunk->lines : std::get<view::UnchangedGap>(block).lines) {
      // A line that is not added belongs to the old version, and one that is not removed to the
      // new; unchanged lines go into both lists.
      if (line.kind != view::DiffLineKind::Added) old_told.push_back(line.text.str());
      if (line.kind != view::DiffLineKind::Removed) new_told.push_back(line.text.str());
    }
  }
  EXPECT_EQ(hunks, 3u);
  EXPECT_EQ(old_told, bare_lines(old_text));
  EXPECT_EQ(new_told, bare_lines(new_text));
}

TEST_F(DiffRead, AnEmptyDiffShowsTheWholeFileAsOneGap) {
  repo_.write("f.txt", "a b\nc\n");
  repo_.commit_all("first");
  repo_.write("f.txt", "a  b\nc\n");
  // The two versions differ in the number of blanks alone, so git prints nothing in this mode.
  FileDiff diff = load(changed("f.txt", '.', 'M'), ChangeKind::Unstaged, WhitespaceMode::IgnoreAllSpace);
  const TextDiff& text = std::get<TextDiff>(diff);
  EXPECT_TRUE(text.headers.empty() && text.hunks.empty());
  auto display = diff_display(diff);
  ASSERT_TRUE(display.ok());
  const auto& shown = std::get<TextDisplay>(*display);
  ASSERT_EQ(shown.blocks->size(), 1u);
  const auto& gap = std::get<view::UnchangedGap>(shown.blocks->at(0));
  ASSERT_EQ(gap.lines.size(), 2u);
  EXPECT_EQ(gap.lines[1].text, "c");
  EXPECT_EQ(gap.lines[1].new_number, 2u);
  // One entry per block; the gap comes from no hunk, so its entry is empty.
  EXPECT_EQ(shown.sources, (std::vector<std::optional<std::size_t>>{std::nullopt}));
}

TEST_F(DiffRead, AVeryLongLineIsShownByItsFirstBytesInHunksAndGaps) {
  // Two-byte characters: the cut falls between whole characters.
  const std::string e = "\xC3\xA9";
  std::string long_old, long_new;
  for (int i = 0; i < 30000; ++i) long_old += e;
  for (int i = 0; i < 30000; ++i) long_new += "y";
  // The first line is unchanged and far enough above the change to stand in a gap.
  const std::string middle = "b\nc\nd\ne\nf\n";
  repo_.commit_file("f.txt", long_old + "\n" + middle + long_old + "\n", "first");
  repo_.write("f.txt", long_old + "\n" + middle + long_new + "\n");
  const FileDiff diff = load(changed("f.txt", '.', 'M'), ChangeKind::Unstaged);
  auto display = diff_display(diff);
  ASSERT_TRUE(display.ok()) << display.error().text();
  std::vector<std::string> shown;
  for (const auto& block : *std::get<TextDisplay>(*display).blocks) {
    const auto* hunk = std::get_if<view::DiffHunk>(&block);
    for (const auto& line : hunk ? hunk->lines : std::get<view::UnchangedGap>(block).lines) shown.push_back(line.text.str());
  }
  std::string cut_old;
  // Two bytes per character, so half as many characters fill the limit.
  for (std::size_t i = 0; i < kShownLineBytes / 2; ++i) cut_old += e;
  const auto times = [&](const std::string& text) { return std::count(shown.begin(), shown.end(), text); };
  // The mark at the end of a cut line is one character of three bytes, which is also why the size
  // check below allows three more.
  EXPECT_EQ(times(cut_old + "\u2026"), 2) << "the removed line and the unchanged first one";
  EXPECT_EQ(times(std::string(kShownLineBytes, 'y') + "\u2026"), 1);
  EXPECT_EQ(times("b"), 1);
  for (const auto& line : shown) EXPECT_LE(line.size(), kShownLineBytes + 3);
  // The parsed lines, which staging and the comparison of reads use, stay whole.
  const auto lines = lines_of(std::get<TextDiff>(diff));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), LineCopy{long_new, true, PatchLineKind::Added}), 1);
}

TEST_F(DiffRead, AConflictedChangeReadsItsStages) {
  tree::stop_a_merge(repo_, {.file = "c.txt"});
  // The letters UU mean that both sides modified the file.
  FileDiff diff = load(StatusEntry{"c.txt", std::nullopt, status::Conflicted{"UU"}}, ChangeKind::Conflicted);
  ASSERT_TRUE(std::holds_alternative<ConflictDiff>(diff));
  EXPECT_TRUE(std::holds_alternative<conflict::Mergeable>(std::get<ConflictDiff>(diff).file));
}

// Parses a diff output that needs no version read (no sides).
ulvo_base::Result<FileDiff> parse_alone(const std::string& output) {
  // Passing AbsentSide means there is no old file to load, so the folder "/" need not be a
  // repository.
  return parse_file_diff(git::GitProgram{ulvo_test::test_git()}, "/", output, "f.txt", std::nullopt, AbsentSide{});
}

TEST(DiffParse, HeadersHeadingsAndRanges) {
  auto diff = parse_alone("diff --git a/f.txt b/f.txt\n--- a/f.txt\n+++ b/f.txt\n@@ -0,0 +1 @@\n+x\n"
                          "@@ -5,2 +6,3 @@   int main()\n ctx\n- \n+y\n+z\n");
  ASSERT_TRUE(diff.ok()) << diff.error().text();
  const TextDiff& text = std::get<TextDiff>(*diff);
  EXPECT_EQ(text.headers, (std::vector<std::string>{"diff --git a/f.txt b/f.txt", "--- a/f.txt", "+++ b/f.txt"}));
  ASSERT_EQ(text.hunks.size(), 2u);
  EXPECT_EQ(text.hunks[0].heading, "");
  EXPECT_EQ(std::tuple(text.hunks[0].old_start, text.hunks[0].old_count, text.hunks[0].new_start,
                       text.hunks[0].new_count),
            std::tuple(0u, 0u, 1u, 1u));
  // The blanks between the second "@@" and the heading are dropped, however many there are.
  EXPECT_EQ(text.hunks[1].heading, "int main()");
  // The line "- " is a removed line whose text is a single blank; the first character gives the
  // kind, and the rest is kept as it is.
  EXPECT_EQ(text.hunks[1].lines[1], (PatchLine{" ", true, PatchLineKind::Removed}));

  auto display = diff_display(*diff);
  ASSERT_TRUE(display.ok());
  const auto& blocks = *std::get<TextDisplay>(*display).blocks;
  // The range "+1" comes without a count, which means one line; the display writes the count out.
  EXPECT_EQ(std::get<view::DiffHunk>(blocks[0]).header, "@@ -0,0 +1,1 @@");
  EXPECT_EQ(std::get<view::DiffHunk>(blocks[0]).lines[0].new_number, 1u);
  EXPECT_EQ(std::get<view::DiffHunk>(blocks[1]).header, "@@ -5,2 +6,3 @@ int main()");
  EXPECT_EQ(std::get<view::DiffHunk>(blocks[1]).lines[0].old_number, 5u);
  EXPECT_EQ(std::get<view::DiffHunk>(blocks[1]).lines[0].new_number, 6u);
}

// The parsed lines are slices of git's output: each holds exactly its own bytes (a carriage
// return, non-ASCII text), never its line feed, the no-newline marker or the next file's header,
// and the output's last line ends where the output does. The shown lines are the same bytes.
TEST(DiffParse, EachLineIsASliceOfTheOutputWithOnlyItsBytes) {
  // Holds two files' diffs in a row, so a reader that did not stop at the next "diff --git" would
  // take its headers for lines of the first hunk.
  const std::string output =
      "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n@@ -1,2 +1,2 @@\n one\r\n-two\n"
      "\\ No newline at end of file\n+t\xC3\xA9\n"
      "diff --git a/b.txt b/b.txt\n--- a/b.txt\n+++ b/b.txt\n@@ -1 +1 @@\n-\n+last";
  auto diff = parse_alone(output);
  ASSERT_TRUE(diff.ok()) << diff.error().text();
  const TextDiff& text = std::get<TextDiff>(*diff);
  ASSERT_TRUE(text.raw);
  EXPECT_EQ(*text.raw, output);
  // The no-newline marker clears the flag of the line before it, "two", and adds no line itself.
  // The output's last line lacks a line feed because the output is cut there; without a marker its
  // flag stays true.
  EXPECT_EQ(lines_of(text), (std::vector<LineCopy>{{"one\r", true, PatchLineKind::Context},
                                                   {"two", false, PatchLineKind::Removed},
                                                   {"t\xC3\xA9", true, PatchLineKind::Added},
                                                   {"", true, PatchLineKind::Removed},
                                                   {"last", true, PatchLineKind::Added}}));
  const std::string_view whole = *text.raw;
  for (const auto& hunk : text.hunks) {
    for (const auto& line : hunk.lines) {
      // Compares addresses and not text: a copied line would be equal in content but lie outside
      // the raw output.
      EXPECT_TRUE(line.text.data() >= whole.data() && line.text.data() + line.text.size() <= whole.data() + whole.size())
          << ulvo_base::quoted(line.text);
    }
  }

  auto display = diff_display(*diff);
  ASSERT_TRUE(display.ok()) << display.error().text();
  const auto& blocks = *std::get<TextDisplay>(*display).blocks;
  ASSERT_EQ(blocks.size(), 2u);
  const auto& first = std::get<view::DiffHunk>(blocks[0]).lines;
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].text, "one");
  // The shown line starts at the same address as the parsed one, so leaving off the carriage
  // return shortened the view and copied nothing.
  EXPECT_EQ(first[0].text.view().data(), std::get<TextDisplay>(*display).parsed->hunks[0].lines[0].text.data());
  EXPECT_EQ(std::get<view::DiffHunk>(blocks[1]).lines[1].text, "last");
}

TEST(DiffParse, LinesThatCannotBeRead) {
  struct Case {
    std::string output;
    std::string text;
  } cases[] = {
      {"@@ -1,2 +1,2\n", "an unread diff line \"@@ -1,2 +1,2\""},
      {"@@ -1,2 @@\n", "an unread diff line \"@@ -1,2 @@\""},
      {"@@ -1, +1 @@\n", "an unread diff line \"@@ -1, +1 @@\""},
      {"@@ +1 -1 @@\n", "an unread diff line \"@@ +1 -1 @@\""},
      {"@@ -x +1 @@\n", "an unread diff line \"@@ -x +1 @@\""},
      {"@@ -1 +1 @@\n\\ No newline at end of file\n", "an unread diff line \"\\\\ No newline at end of file\""},
      {"@@ -1 +1 @@\n x\n\n", "an unread diff line \"\""},
      {"@@ -1 +1 @@\n x\n\tx\n", "an unread diff line \"\\tx\""},
  };
  // The first five cases break the hunk header; the others break the lines after it: a marker with
  // no line before it, an empty line and one that starts with a tab, neither of which has a kind
  // character.
  for (const auto& c : cases) {
    auto diff = parse_alone(c.output);
    ASSERT_FALSE(diff.ok()) << c.text;
    EXPECT_EQ(diff.error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(diff.error().text(), c.text);
  }
  // A range without a comma has a count of 1.
  EXPECT_EQ(*parse_hunk_range("+12", '+', "l"), (std::pair<std::uint64_t, std::uint64_t>(12, 1)));
  // A plus sign before a number is accepted.
  EXPECT_EQ(*parse_hunk_range("-+3,+4", '-', "l"), (std::pair<std::uint64_t, std::uint64_t>(3, 4)));
  // Twenty nines are more than 64 bits can hold (the largest value is 18446744073709551615), so
  // the range fails instead of wrapping round.
  EXPECT_FALSE(parse_hunk_range("-99999999999999999999", '-', "l").ok());
  EXPECT_FALSE(parse_hunk_range("", '-', "l").ok());
}

TEST(DiffParse, GapsNeedOneFileAndAnOldTextLongEnough) {
  // Two "diff --git" headers with one old text: the text cannot be matched to both files, so no
  // gap is made from it.
  TextDiff two_sections{{"diff --git a/x b/x", "diff --git a/y b/y"}, {}, nullptr, "a\nb\n"};
  auto none = diff_display(two_sections);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(std::get<TextDisplay>(*none).blocks->empty());

  TextDiff short_old{{}, {PatchHunk{"", {{"z", true, PatchLineKind::Context}}, 5, 1, 5, 1}}, nullptr, "a\nb\n"};
  auto failed = diff_display(short_old);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text(), "the old file is shorter than its diff");

  // An empty old file without hunks gives no block, rather than a gap with no lines.
  TextDiff empty_old{{}, {}, nullptr, ""};
  EXPECT_TRUE(std::get<TextDisplay>(*diff_display(empty_old)).blocks->empty());
}

TEST(DiffArgs, ListsAndMainline) {
  EXPECT_EQ(diff_args(WhitespaceMode::IgnoreSpaceChange).back(), "--ignore-space-change");
  // An exact comparison adds no white space option, so the context size stays last.
  EXPECT_EQ(diff_args(WhitespaceMode::Exact).back(), "-U3");
  auto untracked_args = change_diff_args(untracked("-n"), ChangeKind::Untracked, WhitespaceMode::IgnoreAllSpace);
  // With --no-index git compares two plain paths, here /dev/null and the file, and "--" keeps a
  // file named "-n" from being read as an option.
  EXPECT_EQ(std::vector<std::string>(untracked_args.end() - 5, untracked_args.end()),
            (std::vector<std::string>{"--ignore-all-space", "--no-index", "--", "/dev/null", "-n"}));
  // The value 1 adds nothing, while 2 gives "-m 1", the form git's revert and cherry-pick need for
  // a merge commit.
  EXPECT_TRUE(mainline_args(1).empty());
  EXPECT_EQ(mainline_args(2), (std::vector<std::string>{"-m", "1"}));
}


// The file the index should hold after the picked lines of `hunks` were applied to `source` (the
// old text when staging, the new text when unstaging), worked out line by line.
std::string expected_after_pick(const std::string& source, const std::vector<PatchHunk>& hunks,
                                const PickedLines& picked, bool reverse) {
  struct Line {
    std::string text;
    bool newline;
  };
  std::vector<Line> lines;
  for (std::size_t pos = 0; pos < source.size();) {
    std::size_t feed = source.find('\n', pos);
    if (feed == std::string::npos) {
      lines.push_back({source.substr(pos), false});
      break;
    }
    lines.push_back({source.substr(pos, feed - pos), true});
    pos = feed + 1;
  }
  std::vector<Line> out;
  std::size_t next = 0;
  for (std::size_t h = 0; h < hunks.size(); ++h) {
    const PatchHunk& hunk = hunks[h];
    std::uint64_t start = reverse ? hunk.new_start : hunk.old_start;
    std::uint64_t count = reverse ? hunk.new_count : hunk.old_count;
    // Gives the number of source lines before the hunk. A range with a count names its first line,
    // so "-5,2" has 4 lines before it; a range with count 0 names the line it follows, so "-5,0"
    // has 5, and "-0,0" has none.
    std::size_t first = static_cast<std::size_t>(count == 0 ? start : start - 1);
    for (; next < first; ++next) out.push_back(lines[next]);
    for (std::size_t i = 0; i < hunk.lines.size(); ++i) {
      const PatchLine& line = hunk.lines[i];
      bool chosen = picked.contains({h, i});
      // When staging, a picked addition comes in and a picked removal goes out, and changes not
      // picked stay as in the old text. When unstaging, the source is the new text: a picked
      // addition goes out and a picked removal comes back.
      bool keep = line.kind == PatchLineKind::Context ||
                  (line.kind == PatchLineKind::Added && chosen != reverse) ||
                  (line.kind == PatchLineKind::Removed && chosen == reverse);
      if (keep) out.push_back({std::string(line.text), line.newline});
    }
    // Steps over the source lines the hunk covers, since what is left of them is already in the
    // output.
    next = first + static_cast<std::size_t>(count);
  }
  for (; next < lines.size(); ++next) out.push_back(lines[next]);
  std::string text;
  for (std::size_t k = 0; k < out.size(); ++k) {
    text += out[k].text;
    // A line that had no line feed needs one once another follows it. From "a\nb" to "a\nb\nc",
    // picking just the added "c" leaves "b" in the middle, and the result is "a\nb\nc".
    if (out[k].newline || k + 1 < out.size()) text += '\n';
  }
  return text;
}

// Sets of changed lines to pick from a diff: all, each alone, every other one, only the added
// and only the removed lines.
std::vector<PickedLines> pick_table(const TextDiff& diff) {
  std::vector<std::pair<std::size_t, std::size_t>> changes;
  PickedLines added;
  PickedLines removed;
  for (std::size_t h = 0; h < diff.hunks.size(); ++h) {
    for (std::size_t i = 0; i < diff.hunks[h].lines.size(); ++i) {
      PatchLineKind kind = diff.hunks[h].lines[i].kind;
      if (kind == PatchLineKind::Context) continue;
      changes.emplace_back(h, i);
      (kind == PatchLineKind::Added ? added : removed).insert({h, i});
    }
  }
  // A set drops equal picks: for a diff with a single added line, "all", "added" and "that line
  // alone" are the same pick.
  std::set<PickedLines> table{PickedLines(changes.begin(), changes.end()), added, removed};
  PickedLines alternate;
  for (std::size_t k = 0; k < changes.size(); ++k) {
    table.insert(PickedLines{changes[k]});
    // Takes the changes at positions 0, 2, 4 and so on, counted across all hunks, so a pick can
    // leave out a line between two chosen ones.
    if (k % 2 == 0) alternate.insert(changes[k]);
  }
  table.insert(alternate);
  // A diff that only adds has no removed lines, and build_patch gives nothing for an empty pick,
  // so it cannot be part of the table.
  table.erase(PickedLines{});
  return {table.begin(), table.end()};
}

class PickedPatch : public DiffRead {
 protected:
  // Applies the patch of each pick to the index, in the direction given, and compares the index
  // with what the pick should leave there.
  void check_every_pick(const std::string& old_text, const std::string& new_text, bool reverse) {
    SCOPED_TRACE(::testing::Message() << (reverse ? "unstaging" : "staging") << " " << ulvo_base::quoted(old_text)
                                      << " to " << ulvo_base::quoted(new_text));
    repo_.write("f.txt", old_text);
    repo_.git({"add", "f.txt"});
    // Staging and unstaging run one after the other with the same old text, so the second commit
    // may change nothing, which git refuses without --allow-empty.
    repo_.git({"commit", "-q", "--allow-empty", "-m", "old"});
    repo_.write("f.txt", new_text);
    // To unstage, the new text must be in the index; otherwise the change stays in the work tree
    // alone.
    if (reverse) repo_.git({"add", "f.txt"});
    FileDiff diff = load(changed("f.txt", reverse ? 'M' : '.', reverse ? '.' : 'M'),
                         reverse ? ChangeKind::Staged : ChangeKind::Unstaged);
    const TextDiff& text = std::get<TextDiff>(diff);
    ASSERT_FALSE(text.hunks.empty());
    // With --cached the patch goes to the index and leaves the file on disk alone, which the reset
    // after each pick relies on.
    std::vector<std::string> apply = {"apply", "--cached", "--whitespace=nowarn"};
    if (reverse) apply.push_back("--reverse");
    std::vector<std::string> check = apply;
    check.push_back("--check");
    for (const PickedLines& picked : pick_table(text)) {
      auto patch = build_patch(diff, picked, reverse);
      ASSERT_TRUE(patch.has_value());
      SCOPED_TRACE(*patch);
      // With --check git tests the patch without applying it, so the real run below still starts
      // from the same index.
      auto checked = git::run_git_with_input(program_, repo_.dir(), check, *patch);
      ASSERT_TRUE(checked.ok()) << checked.error().text();
      auto applied = git::run_git_with_input(program_, repo_.dir(), apply, *patch);
      ASSERT_TRUE(applied.ok()) << applied.error().text();
      // The name ":0:f.txt" is the file as the index holds it, at stage 0.
      EXPECT_EQ(repo_.git({"show", ":0:f.txt"}),
                expected_after_pick(reverse ? new_text : old_text, text.hunks, picked, reverse));
      // Puts the index back for the next pick: unstaging adds the file again, as the work tree
      // still has the new text, and staging resets to HEAD, which holds the old text.
      if (reverse) {
        repo_.git({"add", "f.txt"});
      } else {
        repo_.git({"reset", "-q"});
      }
    }
  }
};

TEST_F(PickedPatch, EveryPickStagesAndUnstagesExactlyItsLines) {
  std::string twenty;
  for (int i = 1; i <= 20; ++i) twenty += "line " + std::to_string(i) + "\n";
  std::string twenty_changed = twenty;
  twenty_changed.replace(twenty_changed.find("line 2\n"), 7, "line two\nline 2b\n");
  twenty_changed.replace(twenty_changed.find("line 18\n"), 8, "");
  const std::pair<std::string, std::string> cases[] = {
      {"a\nb\nc\n", "a\nb\nx\ny\nc\n"},              // additions in the middle
      {"a\nb\nc\nd\n", "a\nd\n"},                    // removals
      {"a\nb\nc\n", "a\nB\nc\nd\n"},                 // both, and an addition at the end
      {"a\nb\n", "z\ny\na\nb\n"},                    // additions at the start
      {"a\nb\nc\n", "b\nc\n"},                       // a removal at the start
      {"a\nb", "a\nb\nc"},                           // no final newline on either side
      {"a\nb", "a\nc\n"},                            // the final newline gained
      {"a\nb\n", "a\nB"},                            // the final newline lost
      {"", "x\ny\n"},                                // an empty file filled
      {"x\ny\n", ""},                                // a file emptied
      {"a\r\nb\r\n", "a\r\nB\r\nc\r\n"},             // CRLF lines
      {twenty, twenty_changed},                      // two hunks far apart
      // Lines far longer than the view shows: staged whole.
      {"a\n" + std::string(50000, 'x') + "\nc\n", "a\n" + std::string(50000, 'y') + "\nc\n"},
  };
  for (const auto& [old_text, new_text] : cases) {
    check_every_pick(old_text, new_text, false);
    check_every_pick(old_text, new_text, true);
  }
}

TEST(PickedPatchText, HeadersCountsAndMarkers) {
  // The old file ends in "x" without a line feed; the new one adds "y" after it.
  TextDiff diff{{"diff --git a/f b/f", "--- a/f", "+++ b/f"},
                {PatchHunk{"", {{"x", false, PatchLineKind::Removed}, {"x", true, PatchLineKind::Added},
                               {"y", true, PatchLineKind::Added}}, 1, 1, 1, 2}},
                nullptr, "x"};
  FileDiff file(diff);
  // Only "y" is picked, yet "x" is removed and added again: the old "x" has no line feed, and "y"
  // cannot follow it until it gets one. The old count is thus 1 and the new one 2.
  EXPECT_EQ(build_patch(file, {{0, 2}}, false),
            "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1,1 +1,2 @@\n-x\n\\ No newline at end of file\n+x\n+y\n");
  // With nothing picked, or a diff that is not text, there is no patch at all, rather than one
  // without hunks.
  EXPECT_EQ(build_patch(file, {}, false), std::nullopt);
  EXPECT_EQ(build_patch(FileDiff(BinaryDiff{1, 2}), {{0, 0}}, false), std::nullopt);
  EXPECT_EQ(build_patch(FileDiff(FolderDiff{}), {{0, 0}}, true), std::nullopt);

  // A pure addition to an empty file, and a picked last line without a line feed.
  TextDiff empty{{"h"}, {PatchHunk{"", {{"a", true, PatchLineKind::Added}, {"b", false, PatchLineKind::Added}},
                                   0, 0, 1, 2}},
                 nullptr, ""};
  // The old range stays "-0,0", and the marker is written after "b", the line without a line feed.
  EXPECT_EQ(build_patch(FileDiff(empty), {{0, 0}, {0, 1}}, false),
            "h\n@@ -0,0 +1,2 @@\n+a\n+b\n\\ No newline at end of file\n");

  // Context-only picks and hunks without a pick leave nothing; a skipped hunk moves nothing.
  TextDiff two{{"h"},
               {PatchHunk{"", {{"c", true, PatchLineKind::Context}, {"n", true, PatchLineKind::Added}}, 1, 1, 1, 2},
                PatchHunk{"", {{"d", true, PatchLineKind::Context}, {"m", true, PatchLineKind::Added}}, 10, 1, 11, 2}},
               nullptr, ""};
  // Position 0 of the first hunk is a context line, so the pick changes nothing.
  EXPECT_EQ(build_patch(FileDiff(two), {{0, 0}}, false), std::nullopt);
  // Undoing just the second hunk leaves the first one's added line in the index, so both ranges
  // start at 11, the hunk's place in the new file.
  EXPECT_EQ(build_patch(FileDiff(two), {{1, 1}}, true), "h\n@@ -11,1 +11,2 @@\n d\n+m\n");
  // When staging, the first hunk is left out and its line is not in the index, so the new range
  // starts at 10 like the old one and not at the 11 of the full diff.
  EXPECT_EQ(build_patch(FileDiff(two), {{1, 1}}, false), "h\n@@ -10,1 +10,2 @@\n d\n+m\n");
}

}  // namespace
}  // namespace ulvo_tree::diff
