// The command palette's matching and ranking of 150, 1,500 and 15,000 commands in ten groups
// with 50 recent ids, for the empty query (recent commands, then every group) and for queries of
// 1 to 8 characters; then whole frames of an open palette over 150 commands on the offscreen
// raster surface (rows built, laid out, prepared and painted). Matching runs on every frame the
// palette draws, nothing cached, so these are per-frame costs.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/harness.h"
#include "components/src/navigation/kinds.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"

using namespace ulvo_gui;
using ulvo_components::navigation::palette::kinds::CommandPalette;
using ulvo_components::navigation::palette::kinds::PaletteCommand;
using ulvo_components::navigation::palette::kinds::PaletteGroup;
using ulvo_components::navigation::palette::kinds::rank_commands;

namespace {

constexpr int kGroups = 10;
constexpr std::size_t kRecent = 50;
// Typed one more character at a time: "o", "op", … "openfile".
constexpr std::string_view kTyped = "openfile";

// Labels as a suite's commands read: a verb, an object, now and then a qualifier.
std::vector<PaletteGroup> commands(std::size_t count) {
  const char* verbs[] = {"Open", "Close", "Save", "Show", "Toggle", "Fetch", "Push", "Pull", "Create", "Delete", "Rename", "Go to"};
  const char* objects[] = {"File", "Folder", "Branch", "Tag", "Stash", "Remote", "Worktree", "Settings", "Panel", "History", "Blame", "Diff"};
  const char* qualifiers[] = {"", " in New Window", " from Remote", " to Side", "…", " All"};
  std::vector<PaletteGroup> groups;
  for (int g = 0; g < kGroups; ++g) groups.push_back({fmt::format("Group {}", g), {}});
  for (std::size_t i = 0; i < count; ++i) {
    std::string label = fmt::format("{} {}{} {}", verbs[i % 12], objects[(i / 12) % 12], qualifiers[(i / 7) % 6], i);
    std::optional<std::string> keys;
    if (i % 5 == 0) keys = "secondary-shift-o";
    groups[i % kGroups].commands.push_back({fmt::format("bench::Command{}", i), std::move(label), keys});
  }
  return groups;
}

std::vector<std::string> recent_ids(std::size_t count) {
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < kRecent; ++i) ids.push_back(fmt::format("bench::Command{}", (i * 7919) % count));
  return ids;
}

template <class F>
double average_ms(int runs, F&& run) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
}

void rank(App& app, std::size_t count) {
  std::vector<PaletteGroup> groups = commands(count);
  std::vector<std::string> recent = recent_ids(count);
  int runs = count >= 15'000 ? 20 : count >= 1'500 ? 200 : 2'000;
  std::string line = fmt::format("{:6} commands: ", count);
  for (std::size_t length = 0; length <= kTyped.size(); ++length) {
    std::string_view query = kTyped.substr(0, length);
    std::size_t rows = 0;
    double ms = average_ms(runs, [&] {
      auto sections = rank_commands(groups, recent, query, "bench-palette", app);
      rows = 0;
      for (const auto& section : sections) rows += section.commands.size();
    });
    line += fmt::format(" {}:{:.3f} ms ({} rows)", length == 0 ? std::string("\"\"") : std::string(query), ms, rows);
  }
  std::printf("%s%s\n", line.c_str(), count == 1'500 ? "   goal: < 1 ms" : "");
}

struct Page {
  std::vector<PaletteGroup> groups;
  std::vector<std::string> recent;
  AnyElement render(Window&, Context<Page>&) {
    CommandPalette palette("bench-palette", [](Window&, App&) {});
    for (const PaletteGroup& group : groups) palette = std::move(palette).group(group.title, group.commands);
    return AnyElement(div().size_full().child(std::move(palette).recent(recent)));
  }
};

void frames(testing::WindowHarness& harness) {
  Entity<Page> page;
  auto& window = harness.open(
      [&](Window&, App& app) { return AnyView(page = app.new_entity<Page>(Page{commands(150), recent_ids(150)})); },
      {1000, 700});
  harness.run_until_idle();
  harness.advance_ms(300);  // past the entrance
  testing::SimulatedInput input(harness);
  for (std::string_view query : {std::string_view(""), std::string_view("op"), kTyped}) {
    // The query field is the palette's own; typing goes to it through the window.
    input.type_text(query);
    for (int i = 0; i < 5; ++i) window.draw();
    double ms = average_ms(100, [&] { window.draw(); });
    std::printf("palette frame, 150 commands, query %-10s %7.3f ms   goal: < 8 ms\n",
                fmt::format("\"{}\"", query).c_str(), ms);
    for (std::size_t i = 0; i < query.size(); ++i) input.keystrokes("backspace");
  }
}

}  // namespace

int main() {
  testing::WindowHarness harness;
  if (!ulvo_bench::start_components(harness)) return 1;
  for (std::size_t count : {150, 1'500, 15'000}) rank(harness.app(), count);
  frames(harness);
  return 0;
}
