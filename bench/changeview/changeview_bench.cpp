// Figures of the change pane's diff for a 50,000-line C++ file with 1 % of its lines changed, and
// for the same file with every line changed (100,000 changed lines, each removed line beside its
// added one): the background read (git and parsing, then the display blocks with their word
// emphasis), the first frame after a read's view is applied (the visible rows coloured, laid out,
// painted and rendered) and a frame scrolled by a wheel turn. Best of several rounds, and the
// slowest first frame.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/changes/pane.h"
#include "apps/ulvo-tree/src/workspace/changes/pick.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "bench/diff_body.h"
#include "bench/harness.h"
#include "components/src/git/viewer.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"
#include "tests/support/git_repo.h"
#include "tests/support/timing.h"

namespace {

namespace diff = ulvo_tree::diff;
namespace tree = ulvo_tree::tree;

constexpr int kLines = 50'000;
constexpr int kRounds = 9;

// `every`: one changed line in that many.
std::string source(bool changed, int every) {
  std::string out;
  for (int i = 1; i <= kLines; ++i) {
    if (changed && i % every == 50 % every) {
      out += fmt::format("  const int value_{} = compute({}) * scale + offset; // changed {}\n", i, i + 1, i);
    } else {
      out += fmt::format("  const int value_{} = compute({}) + offset; // row {}\n", i, i, i);
    }
  }
  return out;
}

// The same view with blocks of its own, as a new read brings them: nothing kept for the old
// blocks serves it.
tree::ChangeView fresh_copy(const diff::TextDisplay& text) {
  diff::TextDisplay copy = text;
  copy.blocks = std::make_shared<const std::vector<ulvo_components::git::diff::DiffBlock>>(*text.blocks);
  return copy;
}

bool measure(int every) {
  ulvo_test::TestRepo repo;
  repo.commit_file("big.cpp", source(false, every), "a file of 50,000 lines");
  repo.write("big.cpp", source(true, every));
  const ulvo_tree::git::GitProgram git{ulvo_test::test_git()};
  const ulvo_tree::status::StatusEntry entry{"big.cpp", std::nullopt, ulvo_tree::status::Changed{'.', 'M'}};

  std::optional<diff::FileDiff> parsed;
  const double git_and_parse = ulvo_test::best_ms(kRounds, [&] {
    auto read = diff::load_change_diff(git, repo.dir(), entry, diff::ChangeKind::Unstaged, diff::WhitespaceMode::Exact, true);
    if (!read) {
      std::fprintf(stderr, "the diff was not read: %s\n", read.error().chain().c_str());
      std::exit(1);
    }
    parsed = std::move(*read);
  });
  const double display = ulvo_test::best_ms(kRounds, [&] { (void)diff::diff_display(*parsed); });
  std::optional<ulvo_tree::ReadResult<ulvo_tree::pick::LoadedChange>> read;
  const double whole = ulvo_test::best_ms(kRounds, [&] {
    read = ulvo_tree::pick::change_read_body(git, repo.dir(), entry, diff::ChangeKind::Unstaged, diff::WhitespaceMode::Exact,
                                             true);
  });
  const auto* loaded = std::get_if<ulvo_tree::pick::LoadedChange>(&*read);
  const auto* text = loaded ? std::get_if<diff::TextDisplay>(&loaded->view) : nullptr;
  if (!text) {
    std::fprintf(stderr, "the read gave no text diff\n");
    return false;
  }
  std::size_t hunks = 0;
  for (const auto& block : *text->blocks) hunks += std::holds_alternative<ulvo_components::git::diff::DiffHunk>(block);

  ulvo_gui::testing::WindowHarness harness;
  if (!ulvo_bench::start_components(harness)) return false;
  ulvo_gui::Entity<ulvo_bench::DiffBody> body;
  auto& window = harness.open([&](ulvo_gui::Window&, ulvo_gui::App& app) {
    return ulvo_gui::AnyView(body = app.new_entity<ulvo_bench::DiffBody>(ulvo_bench::DiffBody{"big.cpp", std::nullopt}));
  }, {1000, 800});
  ulvo_gui::testing::SimulatedInput input(harness);

  auto apply = [&] {
    auto view = fresh_copy(*text);
    return [&, view = std::move(view)]() mutable {
      body.update(harness.app(), [&](ulvo_bench::DiffBody& b, ulvo_gui::Context<ulvo_bench::DiffBody>& cx) {
        b.view = std::move(view);
        cx.notify();
      });
      window.draw();
      (void)harness.render();
    };
  };
  double first_frame = 1e300, slowest_first = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto frame = apply();  // the copy is made before the clock starts
    const double ms = ulvo_test::best_ms(1, frame);
    first_frame = std::min(first_frame, ms);
    slowest_first = std::max(slowest_first, ms);
  }
  const ulvo_gui::Point middle{500, 400};
  double scrolled = 1e300;
  for (int round = 0; round < kRounds * 4; ++round) {
    scrolled = std::min(scrolled, ulvo_test::best_ms(1, [&] {
                          input.wheel(middle, {0, round % 8 < 4 ? 2400.0f : -2400.0f});
                          (void)harness.render();
                        }));
  }

  const auto counts = ulvo_components::git::viewer::diff_line_counts(*text->blocks);
  std::printf("a %d-line C++ file, %d lines changed (%llu removed and %llu added lines), %zu hunks\n", kLines,
              kLines / every, static_cast<unsigned long long>(counts.removed), static_cast<unsigned long long>(counts.added),
              hunks);
  std::printf("background read, git and parse:            %8.1f ms\n", git_and_parse);
  std::printf("background read, display and emphasis:     %8.1f ms\n", display);
  std::printf("background read, whole:                    %8.1f ms\n", whole);
  std::printf("first frame from the applied view:         %8.1f ms, slowest %.1f ms (goal < 16 ms)\n", first_frame,
              slowest_first);
  std::printf("frame scrolled by a wheel turn:            %8.1f ms\n", scrolled);
  return true;
}

}  // namespace

int main() {
  for (int every : {100, 1})
    if (!measure(every)) return 1;
  return 0;
}
