/*
 * Checks how a conflicted path is read into its base, ours and theirs texts and into chunks, or
 * found to be unmergeable. The ConflictRead fixture makes real conflicts: diverge commits three
 * states on two branches and merges them, and read then loads one path from the stopped merge.
 * Tests change the working file afterwards, by hand or with git checkout -m, and read again, since
 * the result depends on both the index stages and the file on disk.
 */
#include "apps/ulvo-tree/src/git/conflict.h"

#include <functional>

#include <gtest/gtest.h>

#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"

namespace ulvo_tree::conflict {
namespace {

using ulvo_components::git::merging::MergeChunkKind;

// A repository whose main and side branches both start from `base` and then write their own
// contents; merging side into main leaves the conflicts.
class ConflictRead : public ::testing::Test {
 protected:
  // The order gives the sides their meaning: side branches off at the base commit before main
  // moves on, and main is checked out again before the merge, so main's content is "ours" and
  // side's is "theirs". The merge has to report failure, or there would be no conflict to read.
  void diverge(const std::function<void()>& base, const std::function<void()>& on_main,
               const std::function<void()>& on_side) {
    base();
    repo_.commit_all("base");
    repo_.branch("side");
    on_main();
    repo_.commit_all("main");
    repo_.checkout("side");
    on_side();
    repo_.commit_all("side");
    repo_.checkout("main");
    EXPECT_FALSE(repo_.merge("side"));
  }
  ConflictFile read(const std::string& path) {
    auto file = read_conflict(program_, repo_.dir(), path);
    EXPECT_TRUE(file.ok()) << file.error().text();
    return file.ok() ? std::move(*file) : ConflictFile{};
  }
  // The pointers point into file.chunks, so the ConflictFile has to stay alive and unchanged while
  // they are used; callers keep it in a named variable.
  std::vector<const ulvo_components::git::merging::MergeChunk*> conflicts(const Mergeable& file) {
    std::vector<const ulvo_components::git::merging::MergeChunk*> found;
    for (const auto& chunk : file.chunks) {
      if (chunk.kind == MergeChunkKind::Conflict) found.push_back(&chunk);
    }
    return found;
  }

  // Members are built in this order, so the environment is in place before the repository is made
  // and is still there when the repository is destroyed.
  ulvo_test::IsolatedGitEnv env_;
  ulvo_test::TestRepo repo_;
  git::GitProgram program_{ulvo_test::test_git()};
};

// Four unchanged lines lie between the two changed ones, enough to keep the changes apart as two
// conflicts.
const std::string kBase = "a\nkeep 1\nkeep 2\nkeep 3\nkeep 4\nb\n";
const std::string kMain = "a main\nkeep 1\nkeep 2\nkeep 3\nkeep 4\nb main\n";
const std::string kSide = "a side\nkeep 1\nkeep 2\nkeep 3\nkeep 4\nb side\n";

TEST_F(ConflictRead, TwoConflictsShowTheirBasesAlsoOnceOneIsResolved) {
  diverge([&] { repo_.write("f.txt", kBase); }, [&] { repo_.write("f.txt", kMain); },
          [&] { repo_.write("f.txt", kSide); });
  ConflictFile file = read("f.txt");
  auto* mergeable = std::get_if<Mergeable>(&file);
  ASSERT_NE(mergeable, nullptr);
  EXPECT_EQ(mergeable->base, kBase);
  EXPECT_EQ(mergeable->ours, kMain);
  EXPECT_EQ(mergeable->theirs, kSide);
  // Git's default marker length, as no attribute sets another.
  EXPECT_EQ(mergeable->marker_size, 7u);
  EXPECT_EQ(mergeable->working_text, repo_.read("f.txt"));
  auto found = conflicts(*mergeable);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->base, std::vector<std::string>{"a\n"});
  EXPECT_EQ(found[1]->base, std::vector<std::string>{"b\n"});

  auto display = conflict_display(file);
  ASSERT_TRUE(display.has_value());
  // One choice for each of the two conflicts, both still open.
  EXPECT_EQ(display->choices, (std::vector<std::uint8_t>{kUndecided, kUndecided}));
  EXPECT_EQ(display->loaded_text, mergeable->working_text);
  EXPECT_EQ(*display->chunks, mergeable->chunks);

  // Resolving the first conflict by hand leaves one in the file against two in the merge.
  std::string text = repo_.read("f.txt");
  std::size_t end = text.find(">>>>>>> side\n");
  // The number 13 is the length of ">>>>>>> side\n": 7 + 1 + 4 + 1. The first such marker closes
  // the first block, so the rest of the text starts at "keep 1", and "a main" takes the block's
  // place.
  repo_.write("f.txt", "a main\n" + text.substr(end + 13));
  ConflictFile partly = read("f.txt");
  auto left = conflicts(std::get<Mergeable>(partly));
  ASSERT_EQ(left.size(), 1u);
  // The block that is left must be matched to its own base line and not, by counting from the top,
  // to the first conflict's "a".
  EXPECT_EQ(left[0]->base, std::vector<std::string>{"b\n"});
}

// Two changes one line apart: git's default style writes them as one block without a base
// section, diff3 and zdiff3 as two blocks with theirs. Every block shows its base lines; a line
// changed on one side only, above them, moves nothing.
TEST_F(ConflictRead, EveryBlockShowsItsBaseLinesWhateverStyleGitWroteItIn) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string style;
    std::vector<Lines> bases;
  };
  const Case cases[] = {
      {"merge", {{"alpha\n", "beta\n", "gamma\n"}}},
      {"diff3", {{"alpha\n"}, {"gamma\n"}}},
      {"zdiff3", {{"alpha\n"}, {"gamma\n"}}},
  };
  const std::string around = "keep 1\nkeep 2\nkeep 3\nkeep 4\n";
  // Side alone changes "top" to "TOP", which merges cleanly above the block. The conflict is in
  // alpha and gamma, with the unchanged beta between them.
  diverge([&] { repo_.write("plain.txt", "top\n" + around + "alpha\nbeta\ngamma\n"); },
          [&] { repo_.write("plain.txt", "top\n" + around + "ALPHA6\nbeta\nGAMMA6\n"); },
          [&] { repo_.write("plain.txt", "TOP\n" + around + "ALPHA7\nbeta\nGAMMA7\n"); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    // Checkout with -m writes the conflicted file again from the index stages in the style asked
    // for, so one merge serves all the styles, and the markers of the round before are gone.
    repo_.git({"-c", "merge.conflictStyle=" + c.style, "checkout", "-m", "--", "plain.txt"});
    ConflictFile file = read("plain.txt");
    auto found = conflicts(std::get<Mergeable>(file));
    ASSERT_EQ(found.size(), c.bases.size());
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i]->base, c.bases[i]) << "block " << i;
  }
}

// Both sides added their own lines after the same base line: that block's base is empty.
TEST_F(ConflictRead, ABlockOfLinesBothSidesAddedHasAnEmptyBase) {
  diverge([&] { repo_.write("f.txt", "x\n"); }, [&] { repo_.write("f.txt", "x\nours 1\nours 2\n"); },
          [&] { repo_.write("f.txt", "x\ntheirs\n"); });
  ConflictFile file = read("f.txt");
  auto found = conflicts(std::get<Mergeable>(file));
  ASSERT_EQ(found.size(), 1u);
  // The shared line "x" stays outside the block, which holds just what was added after it.
  EXPECT_EQ(found[0]->ours, (std::vector<std::string>{"ours 1\n", "ours 2\n"}));
  EXPECT_TRUE(found[0]->base.empty());
}

TEST_F(ConflictRead, BothAddedHasNoBase) {
  // The file other.txt merely gives the base commit something to hold. As new.txt is absent from
  // that commit, the index has no base stage for it.
  diverge([&] { repo_.write("other.txt", "x\n"); }, [&] { repo_.write("new.txt", "ours\n"); },
          [&] { repo_.write("new.txt", "theirs\n"); });
  ConflictFile file = read("new.txt");
  auto* mergeable = std::get_if<Mergeable>(&file);
  ASSERT_NE(mergeable, nullptr);
  // A missing base stage reads as no value, which is different from a base file that is empty.
  EXPECT_EQ(mergeable->base, std::nullopt);
  EXPECT_EQ(mergeable->ours, "ours\n");
  ASSERT_EQ(conflicts(*mergeable).size(), 1u);
  EXPECT_TRUE(conflicts(*mergeable)[0]->base.empty());
}

// Both sides added the file with some lines alike: with no base stage, no line of any chunk
// stands in the base, the shared ones neither, in every style git writes its markers in.
TEST_F(ConflictRead, BothAddedWithSharedLinesShowsNoBaseLineAnywhere) {
  diverge([&] { repo_.write("other.txt", "x\n"); }, [&] { repo_.write("new.txt", "shared 1\nshared 2\nours\nshared 3\n"); },
          [&] { repo_.write("new.txt", "shared 1\nshared 2\ntheirs\nshared 3\n"); });
  for (const char* style : {"merge", "diff3", "zdiff3"}) {
    SCOPED_TRACE(style);
    repo_.git({"-c", std::string("merge.conflictStyle=") + style, "checkout", "-m", "--", "new.txt"});
    ConflictFile file = read("new.txt");
    auto* mergeable = std::get_if<Mergeable>(&file);
    ASSERT_NE(mergeable, nullptr);
    EXPECT_EQ(mergeable->base, std::nullopt);
    ASSERT_EQ(conflicts(*mergeable).size(), 1u);
    bool shared = false;
    for (const auto& chunk : mergeable->chunks) {
      EXPECT_TRUE(chunk.base.empty()) << "a chunk of kind " << static_cast<int>(chunk.kind) << " shows base lines";
      // Remembers whether an unchanged chunk with lines was seen, so that the empty bases above
      // are also proved for lines both sides share and not for the conflict alone.
      shared = shared || (chunk.kind == MergeChunkKind::Unchanged && !chunk.ours.empty());
    }
    // The diff3 style writes the whole file as one block when there is no base.
    if (std::string_view(style) != "diff3") {
      EXPECT_TRUE(shared) << "the shared lines stand outside the block";
    }
  }
}

TEST_F(ConflictRead, ModifyDeleteLinksAndMissingFilesAreUnmergeable) {
  diverge(
      [&] {
        repo_.write("gone.txt", kBase);
        // The link targets need not exist: git stores the target's name, not what it leads to.
        std::filesystem::create_symlink("target-a", repo_ / "link");
      },
      [&] {
        repo_.write("gone.txt", kMain);
        // create_symlink fails when the path already exists, so the old link has to go first.
        std::filesystem::remove(repo_ / "link");
        std::filesystem::create_symlink("target-main", repo_ / "link");
      },
      [&] {
        repo_.remove("gone.txt");
        std::filesystem::remove(repo_ / "link");
        std::filesystem::create_symlink("target-side", repo_ / "link");
      });
  // Side deleted gone.txt, and the third flag is the one that is false. The link has a version in
  // the base and on both sides, so its flags are all true, but links are not merged line by line.
  EXPECT_EQ(read("gone.txt"), ConflictFile(Unmergeable{true, true, false}));
  EXPECT_EQ(read("link"), ConflictFile(Unmergeable{true, true, true}));
  // A path without conflict stages gives an Unmergeable with its default values, not an error.
  EXPECT_EQ(read("never-conflicted.txt"), ConflictFile(Unmergeable{}));
  EXPECT_FALSE(conflict_display(read("link")).has_value());
}

TEST_F(ConflictRead, AWorkingFileDeletedIsUnmergeable) {
  diverge([&] { repo_.write("f.txt", kBase); }, [&] { repo_.write("f.txt", kMain); },
          [&] { repo_.write("f.txt", kSide); });
  repo_.remove("f.txt");
  // Deleting the file leaves the index stages as they were, so the flags stay true; what is
  // missing is a working text to show.
  EXPECT_EQ(read("f.txt"), ConflictFile(Unmergeable{true, true, true}));
}

TEST_F(ConflictRead, TheMarkerSizeAttribute) {
  diverge(
      [&] {
        // For zero.txt both lines match, and git lets the later one win, so its size is 0 and not
        // 12.
        repo_.write(".gitattributes", "*.txt conflict-marker-size=12\nzero.txt conflict-marker-size=0\n");
        repo_.write("f.txt", kBase);
        repo_.write("zero.txt", kBase);
      },
      [&] {
        repo_.write("f.txt", kMain);
        repo_.write("zero.txt", kMain);
      },
      [&] {
        repo_.write("f.txt", kSide);
        repo_.write("zero.txt", kSide);
      });
  ConflictFile file = read("f.txt");
  auto& mergeable = std::get<Mergeable>(file);
  EXPECT_EQ(mergeable.marker_size, 12u);
  EXPECT_NE(mergeable.working_text.find("<<<<<<<<<<<< HEAD"), std::string::npos);
  auto found = conflicts(mergeable);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->base, std::vector<std::string>{"a\n"});
  // A size of 0 falls back to the default length of 7.
  EXPECT_EQ(std::get<Mergeable>(read("zero.txt")).marker_size, 7u);
}

TEST_F(ConflictRead, ANulByteCountsOnlyWithinTheFirst8000Bytes) {
  diverge(
      [&] {
        // The NUL stands at offset 100, after "a\n" and 98 letters, well within the first 8000
        // bytes.
        repo_.write("early.txt", "a\n" + std::string(98, 'e') + std::string(1, '\0') + "\nb\n");
        // Here the NUL stands at offset 9002, past the stretch that is searched, so the file still
        // counts as text.
        repo_.write("late.txt", "a\n" + std::string(9000, 'l') + std::string(1, '\0') + "\nb\n");
      },
      [&] {
        repo_.write("early.txt", "a main\n" + std::string(98, 'e') + std::string(1, '\0') + "\nb\n");
        repo_.write("late.txt", "a main\n" + std::string(9000, 'l') + std::string(1, '\0') + "\nb\n");
      },
      [&] {
        repo_.write("early.txt", "a side\n" + std::string(98, 'e') + std::string(1, '\0') + "\nb\n");
        repo_.write("late.txt", "a side\n" + std::string(9000, 'l') + std::string(1, '\0') + "\nb\n");
      });
  EXPECT_EQ(read("early.txt"), ConflictFile(Unmergeable{true, true, true}));
  ConflictFile late_file = read("late.txt");
  ASSERT_TRUE(std::holds_alternative<Mergeable>(late_file));
  // Just the first line differs between the sides, hence one conflict.
  EXPECT_EQ(conflicts(std::get<Mergeable>(late_file)).size(), 1u);
}

}  // namespace
}  // namespace ulvo_tree::conflict
