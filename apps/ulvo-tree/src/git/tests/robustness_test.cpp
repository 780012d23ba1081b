// Every parser of git's output against thousands of seeded random mutations of real outputs: no
// crash, no hang, and every result either a record or an error that says what failed.

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/ulvo-tree/src/git/blame.h"
#include "apps/ulvo-tree/src/git/conflict.h"
#include "apps/ulvo-tree/src/git/diff.h"
#include "apps/ulvo-tree/src/git/hist.h"
#include "apps/ulvo-tree/src/git/look.h"
#include "apps/ulvo-tree/src/git/network.h"
#include "apps/ulvo-tree/src/git/places.h"
#include "apps/ulvo-tree/src/git/recover.h"
#include "apps/ulvo-tree/src/git/status.h"
#include "libs/ulvo-base/text.h"
#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"

namespace ulvo_tree {
namespace {

using ulvo_test::TestRepo;

// What a parse came to: empty for a record, else the error's text (which must not be empty).
using Outcome = std::optional<std::string>;

// Drops the parsed value and keeps just success or the error's text, so parsers with unrelated
// record types fit the one signature that Sample stores.
template <class T>
Outcome outcome_of(const ulvo_base::Result<T>& result) {
  if (result.ok()) return std::nullopt;
  return result.error().text();
}

// Pairs a captured output with its parser; the stored function hides the parser's record type and
// extra arguments from the test loop.
struct Sample {
  std::string name;
  std::string output;
  std::function<Outcome(std::string_view)> parse;
};

// A repository with a bit of everything the parsers read: renames, a merge conflict left in
// place, tags, a stash, a remote, a linked worktree, untracked, ignored and odd names.
std::vector<Sample> real_samples(const TestRepo& repo, const std::filesystem::path& worktree) {
  repo.write(".gitignore", "*.log\n");
  repo.write("a.txt", "one\ntwo\nthree\nfour\n");
  repo.write("odd\x1ename \xe9.txt", "x\n");
  repo.commit_all("first\x1e with a separator");
  repo.git({"mv", "a.txt", "b.txt"});
  repo.commit_all("rename a to b");
  repo.git({"tag", "-a", "-m", "release\x1eone", "v1"});
  repo.branch("side");
  // main and side both change line two, to TWO here and to 2 there, so the later merge stops in a
  // conflict. Against HEAD~2 the file is also both renamed and edited, which gives the diff sample
  // rename headers and a hunk.
  repo.commit_file("b.txt", "one\nTWO\nthree\nfour\n", "main edit");
  repo.checkout("side");
  repo.commit_file("b.txt", "one\n2\nthree\nfour\nfive\n", "side edit");
  repo.checkout("main");
  repo.write("b.txt", "stashed\n");
  // Stashing puts b.txt back as committed; with the change still in the folder, git would refuse
  // the merge below.
  repo.git({"stash", "push", "-q", "-m", "kept for later"});
  repo.git({"remote", "add", "origin", "https://example.com/team/tool.git"});
  // Makes the tracking ref by hand, without a network. It has to exist before the next line can
  // name it as upstream, and as it points one commit behind main, git reports main as ahead by 1.
  repo.git({"update-ref", "refs/remotes/origin/main", "HEAD~1"});
  repo.git({"branch", "--set-upstream-to=origin/main", "main"});
  repo.git({"worktree", "add", "-q", worktree.string(), "-b", "linked"});
  // Leaves b.txt unmerged in the index with its base, main and side stages, which the conflict
  // stages sample lists. HEAD stays at the main edit, so HEAD~1 and HEAD~2 below mean the rename
  // and the first commit.
  repo.merge("side");
  repo.write("new file.txt", "new\n");
  repo.write("debug.log", "x\n");
  repo.write("untracked/inner.txt", "x\n");
  repo.git({"add", "new file.txt"});

  const std::string log_format = "--format=%H%x00%P%x00%an%x00%at%x00%s%x00%D%x00";
  const std::string nul("\0", 1);
  // A mutated diff that still parses is also turned into patches and its display form, since those
  // steps work on whatever hunks the parser let through. The patch results are dropped: there it
  // is enough that the calls return.
  auto diff_outcome = [](std::string_view text) -> Outcome {
    const auto output = std::make_shared<const std::string>(text);
    auto parsed = diff::parse_diff(output);
    if (!parsed) return parsed.error().text();
    diff::TextDiff diff{parsed->headers, parsed->hunks, output, std::string(text)};
    diff::PickedLines all;
    for (std::size_t h = 0; h < diff.hunks.size(); ++h) {
      for (std::size_t i = 0; i < diff.hunks[h].lines.size(); ++i) all.insert({h, i});
    }
    (void)diff::build_patch(diff::FileDiff(diff), all, false);
    (void)diff::build_patch(diff::FileDiff(diff), all, true);
    return outcome_of(diff::diff_display(diff::FileDiff(std::move(diff))));
  };
  // Read once and captured by value below, so the remotes parser gets an intact name list beside
  // the mutated config output.
  const std::string remotes_listed = repo.git({"remote"});
  std::vector<Sample> samples = {
      {"status",
       repo.git({"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=normal", "--ignored"}),
       [](std::string_view s) { return outcome_of(status::parse_status(s)); }},
      {"numstat", repo.git({"diff", "--numstat", "-z", "-M", "HEAD~2", "HEAD"}),
       [](std::string_view s) { return outcome_of(status::parse_numstat(s)); }},
      {"log", repo.git({"log", "-z", log_format, "--all"}),
       [](std::string_view s) { return outcome_of(hist::parse_history(s)); }},
      {"file log",
       repo.git({"log", "--follow", "--format=%H%x00%P%x00%an%x00%at%x00%s%x00", "--numstat", "-z", "--", "b.txt"}),
       [](std::string_view s) { return outcome_of(hist::parse_file_log(s, "b.txt")); }},
      {"show",
       repo.git({"show", "-s", "--format=%H%x00%P%x00%an%x00%ae%x00%at%x00%cn%x00%ce%x00%ct%x00%D%x00%G?%x00%GS%x00%B",
                 "HEAD~1"}),
       [](std::string_view s) { return outcome_of(look::parse_commit_details(s)); }},
      {"name status", repo.git({"diff", "--name-status", "-z", "-M", "HEAD~2", "HEAD"}),
       [](std::string_view s) { return outcome_of(look::parse_name_status(s)); }},
      {"refs",
       repo.git({"for-each-ref",
                 "--format=%(refname)%00%(HEAD)%00%(upstream:short)%00%(upstream:track,nobracket)%00%(objecttype)%00"
                 "%(objectname)%00%(*objectname)%00%(contents:subject)%00%(*subject)%00%(creatordate:unix)%00",
                 "refs/heads", "refs/remotes", "refs/tags"}),
       [](std::string_view s) { return outcome_of(hist::parse_refs(s)); }},
      {"blame", repo.git({"blame", "--porcelain", "HEAD", "--", "b.txt"}),
       [](std::string_view s) { return outcome_of(blame::parse_blame(s)); }},
      {"stash", repo.git({"stash", "list", "-z", "--format=%H%x00%ct%x00%gs"}),
       [](std::string_view s) -> Outcome {
         // Three is the number of fields in the format above. A lost or added NUL shifts the
         // grouping, so the split or an entry may fail, and the first error ends the parse.
         auto records = recover::split_records(s, 3);
         if (!records) return records.error().text();
         for (const auto& record : *records) {
           if (auto entry = recover::parse_stash_entry(record); !entry) return entry.error().text();
         }
         return std::nullopt;
       }},
      {"reflog", repo.git({"reflog", "show", "-z", "--date=unix", "--format=%H%x00%gd%x00%gs", "HEAD", "--"}),
       [](std::string_view s) -> Outcome {
         auto records = recover::split_records(s, 3);
         if (!records) return records.error().text();
         for (std::size_t at = 0; at < records->size(); ++at) {
           auto entry = recover::parse_reflog_entry((*records)[at], at, records->size());
           if (!entry) return entry.error().text();
         }
         return std::nullopt;
       }},
      {"worktrees", repo.git({"worktree", "list", "--porcelain", "-z"}),
       [](std::string_view s) { return outcome_of(places::parse_worktrees(s)); }},
      {"remotes", repo.git({"config", "-z", "--get-regexp", R"(^remote\..*\.(url|pushurl)$)"}),
       [remotes_listed](std::string_view s) { return outcome_of(network::parse_remotes(remotes_listed, s)); }},
      {"clean preview", repo.git({"-c", "core.quotePath=false", "clean", "-n", "-d"}),
       [dir = repo.dir()](std::string_view s) {
         // Reports success and adds nothing, so a folder name garbled by a mutation is not looked
         // up on disk by the lister.
         const recover::FolderLister none = [](const std::string&, recover::CleanPreview&) -> ulvo_base::Status {
           return {};
         };
         return outcome_of(recover::parse_clean_preview(s, none, dir));
       }},
      {"diff",
       repo.git({"-c", "diff.suppressBlankEmpty=false", "diff", "--no-color", "--src-prefix=a/", "--dst-prefix=b/",
                 "-U3", "-M", "HEAD~2", "HEAD"}),
       diff_outcome},
      {"conflict stages", repo.git({"ls-files", "-u", "-z"}),
       [](std::string_view s) { return outcome_of(conflict::parse_stages(s)); }},
      // No git-lfs here: the listing as it prints it.
      {"lfs",
       R"({"files":[{"name":"big.bin","size":1048576,"checkout":true,"downloaded":true,"oid_type":"sha256"},)"
       R"({"name":"art/\u00e9.png","size":12,"checkout":false,"downloaded":false}]})",
       [](std::string_view s) { return outcome_of(places::parse_lfs_files(s)); }},
  };
  return samples;
}

// Applies one to three random changes, each to the result of the one before. The draws come from
// the caller's generator alone, so the same text and seed give the same mutation.
std::string mutated(std::string text, std::mt19937& random) {
  // NUL is built by count because a string made from the literal would end at it and be empty. The
  // byte ff, a c3 on its own and the encoded surrogate ed a0 80 are invalid UTF-8; the rest are
  // separators and line ends.
  const std::string inserts[] = {std::string(1, '\0'), "\x1e", "\r", "\xff", "\xc3", "\xed\xa0\x80", "\n"};
  const int changes = 1 + static_cast<int>(random() % 3);
  for (int n = 0; n < changes; ++n) {
    // The end counts as a position: a text of 10 bytes gives 0 to 10. At 10 an insert appends, a
    // cut changes nothing and the bit flip is skipped because no byte is there.
    const std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    switch (random() % 4) {
      case 0: text.resize(at); break;
      case 1:
        if (at < text.size()) text[at] = static_cast<char>(text[at] ^ (1 << (random() % 8)));
        break;
      default: text.insert(at, inserts[random() % std::size(inserts)]); break;
    }
  }
  return text;
}

// Mutated results are not compared with expected records: a run passes if it parses or gives a
// non-empty error. A crash or a hang shows in the test process itself, and the measured time is
// printed without a limit.
TEST(ParserRobustness, SeededMutationsOfRealOutputsGiveRecordsOrClearErrors) {
  ulvo_test::IsolatedGitEnv env;
  TestRepo repo;
  ulvo_test::TempDir worktree_parent;
  const auto samples = real_samples(repo, worktree_parent / "linked");
  constexpr std::uint32_t kSeeds = 500;

  const auto started = std::chrono::steady_clock::now();
  std::size_t runs = 0;
  for (const auto& sample : samples) {
    ASSERT_FALSE(sample.output.empty()) << sample.name;
    // Without this a parser that rejected everything would pass the loop below, since errors with
    // a text are accepted there.
    ASSERT_EQ(sample.parse(sample.output), std::nullopt) << sample.name << " must read as git printed it";
    for (std::uint32_t seed = 0; seed < kSeeds; ++seed) {
      // A new generator for each run, so the sample name and seed in a failure message are enough
      // to repeat it.
      std::mt19937 random(seed);
      const std::string input = mutated(sample.output, random);
      const Outcome outcome = sample.parse(input);
      ++runs;
      if (outcome) {
        EXPECT_FALSE(outcome->empty()) << sample.name << ", seed " << seed << ": an error without a text";
      }
    }
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  std::printf("parser robustness: %zu seeded mutations (%u seeds over %zu outputs) in %lld ms\n", runs, kSeeds,
              samples.size(), static_cast<long long>(took.count()));
}

TEST(ParserRobustness, AnAnswerOfMegabytesOfJunkIsQuotedByItsFirstBytes) {
  // 24 MiB in one record, one diff line, one commit's details: each error says what it could not
  // read by the first few hundred bytes and how many more there were.
  const std::string junk(24 << 20, 'j');
  const std::size_t rest = junk.size() - ulvo_base::kReadableBytes;
  struct Case {
    const char* parser;
    Outcome outcome;
  };
  // Each junk gets just enough structure to reach the point where its parser gives up: the diff
  // has good headers, so the junk is read as a hunk line, and the records lack the NULs that would
  // make three fields.
  const Case cases[] = {
      {"refs", outcome_of(hist::parse_refs(junk + '\0' + "\n"))},
      {"history", outcome_of(hist::parse_history(junk + '\0'))},
      {"diff", outcome_of(diff::parse_diff(std::make_shared<const std::string>(
                   "diff --git a/x b/x\n--- a/x\n+++ b/x\n@@ -1 +1 @@\n" + junk + "\n")))},
      {"commit details", outcome_of(look::parse_commit_details(junk))},
      {"records", outcome_of(recover::split_records(junk, 3))},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.outcome) << c.parser;
    EXPECT_LT(c.outcome->size(), 1000u) << c.parser;
    EXPECT_NE(c.outcome->find(std::string(ulvo_base::kReadableBytes, 'j')), std::string::npos) << c.parser;
    // The count must match the junk alone, so it may include neither the bytes around it in the
    // input nor those already quoted.
    EXPECT_TRUE(c.outcome->ends_with(" (and " + std::to_string(rest) + " more bytes)")) << c.parser << ": "
                                                                                        << c.outcome->substr(0, 400);
  }
}

}  // namespace
}  // namespace ulvo_tree
