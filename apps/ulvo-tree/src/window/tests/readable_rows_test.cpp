// The main window at its default size and at a small one, light and dark, on a repository whose
// names are long: every row of the sidebar and of the commit pane's file list shows the name it
// stands for whole, or cut in its middle with its head and tail; no text is "…" alone or one
// letter, and none runs past the box it is drawn in. Each screen is saved as a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/tests/workspace_window.h"
#include "apps/ulvo-tree/src/window/sidebar.h"
#include "apps/ulvo-tree/src/window/view.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/history/commit_state.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/accessibility.h"

namespace ulvo_tree::tree {
namespace {

using ulvo_test::TestRepo;

constexpr std::string_view kEllipsis = "…";
constexpr std::string_view kLongSubject =
    "Lay out the history rows so that a long subject, many refs and a narrow sidebar all read well";

// A repository with long and slashed branch names, eight remote branches, many tags (several on
// one commit), a stash, a commit of 300 files and changes in deep folders.
struct LongNames {
  TestRepo repo;
  std::string big_commit;
  std::vector<std::string> branches{"feature/rework-the-history-pane-so-long-subjects-read-well",
                                    "bugfix/crash-when-opening-a-repository-without-commits",
                                    "side", "side2", "side3", "side4", "side5"};

  LongNames() {
    repo.commit_file("report.txt", "one\ntwo\n", "Start the report");
    for (const std::string& name : branches) repo.branch(name);
    for (const char* name : {"maint", "master", "next", "seen", "todo", "html", "man", "jch"})
      repo.git({"update-ref", std::string("refs/remotes/upstream/") + name, "HEAD"});
    for (int i = 0; i < 300; ++i)
      repo.write(fmt::format("src/module_{}/a_rather_long_file_name_number_{}.txt", i % 7, i), fmt::format("{}\n", i));
    big_commit = repo.commit_all(std::string(kLongSubject));
    for (int i = 40; i < 48; ++i) repo.git({"tag", fmt::format("v2.{}.0", i)});
    repo.git({"tag", "-a", "-m", "The winter release, after the long freeze", "release-candidate-for-the-winter-of-2026"});
    repo.git({"tag", "snapshot/2026-12-17"});
    repo.commit_file("report.txt", "one\n2\nthree\n", "Say more in the report");
    repo.write("report.txt", "stashed\n");
    repo.git({"stash", "push", "-q", "-m", "work in progress on the readable rows of the sidebar"});
    repo.write("report.txt", "one\n2\nthree\nfour\n");
    repo.write("docs/guides/installation/README-for-new-contributors.md", "# Read me\n");
    repo.git({"add", "docs"});
    repo.write("docs/guides/installation/README-for-new-contributors.md", "# Read me first\n");
    repo.write("notes/some/deep/folder/structure/todo-list-for-the-week.txt", "todo\n");
  }
};

struct Screen {
  std::string name;
  ulvo_gui::Size size;
  bool dark = false;
};
const Screen kScreens[] = {
    {"1100x720", {1100, 720}}, {"1100x720-dark", {1100, 720}, true}, {"800x560", {800, 560}}, {"800x560-dark", {800, 560}, true}};

std::size_t chars(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

// `shown` is `name` whole, or its head and tail with "…" between, each at least two characters.
bool whole_or_middle_cut(std::string_view name, std::string_view shown) {
  if (shown == name) return true;
  const auto at = shown.find(kEllipsis);
  if (at == std::string_view::npos) return false;
  const std::string_view head = shown.substr(0, at), tail = shown.substr(at + kEllipsis.size());
  return chars(head) >= 2 && chars(tail) >= 2 && name.starts_with(head) && name.ends_with(tail) &&
         head.size() + tail.size() < name.size();
}

// `shown` is `text` whole, or its head of at least two characters and "…": a message cut at its end.
bool whole_or_end_cut(std::string_view text, std::string_view shown) {
  if (shown == text) return true;
  if (!shown.ends_with(kEllipsis)) return false;
  const std::string_view head = shown.substr(0, shown.size() - kEllipsis.size());
  return chars(head) >= 2 && text.starts_with(head) && head.find(kEllipsis) == std::string_view::npos;
}

// `shown` is the path whole, or cut in its folder: the file name stays whole.
bool path_keeps_its_file_name(std::string_view path, std::string_view shown) {
  const std::string_view file = path.substr(path.rfind('/') + 1);
  return shown == path || shown == file || (whole_or_middle_cut(path, shown) && shown.ends_with(file));
}

// The texts a frame drew, each with the box of its line and the clip it was drawn in.
const std::vector<ulvo_gui::DrawnText>& drawn(Workspace& ws) { return ws.w->window().scene().texts; }

// The drawn texts inside `box` (by their middle), that show.
std::vector<const ulvo_gui::DrawnText*> texts_in(Workspace& ws, const ulvo_gui::Bounds& box) {
  std::vector<const ulvo_gui::DrawnText*> out;
  for (const ulvo_gui::DrawnText& text : drawn(ws)) {
    const ulvo_gui::Point middle{text.bounds.left() + text.bounds.size.width / 2, text.bounds.top() + text.bounds.size.height / 2};
    if (box.contains(middle) && text.clip.contains(middle)) out.push_back(&text);
  }
  return out;
}

// No text in `box` is "…" alone or one letter and "…", and none runs past its clip's sides (an
// input's text, which scrolls in its box, says nothing of what it shows).
void expect_no_stub_and_no_overrun(Workspace& ws, const ulvo_gui::Bounds& box, const std::string& where) {
  for (const ulvo_gui::DrawnText* text : texts_in(ws, box)) {
    if (text->text.empty()) continue;
    const bool stub = text->text.ends_with(kEllipsis) && chars(text->text) <= 2;
    EXPECT_FALSE(stub) << where << ": a text reads \"" << text->text << "\"";
    EXPECT_LE(text->bounds.right(), text->clip.right() + 1) << where << ": \"" << text->text << "\" runs past its box";
    EXPECT_GE(text->bounds.left(), text->clip.left() - 1) << where << ": \"" << text->text << "\" starts before its box";
  }
}

// No text in `box` is cut at the top or bottom of the box it is drawn in, but the rows of the
// commit pane's file list, which scroll in it.
void expect_nothing_cut_across(Workspace& ws, const ulvo_gui::Bounds& box, const std::string& where) {
  const auto files = ws.w->harness.bounds("tree-touched");
  for (const ulvo_gui::DrawnText* text : texts_in(ws, box)) {
    if (files && files->contains({text->bounds.left() + 1, text->bounds.top() + text->bounds.size.height / 2})) continue;
    EXPECT_GE(text->bounds.top(), text->clip.top() - 1) << where << ": \"" << text->text << "\" is cut at its top";
    EXPECT_LE(text->bounds.bottom(), text->clip.bottom() + 1) << where << ": \"" << text->text << "\" is cut at its bottom";
  }
}

// The list rows of the last frame that show whole in the window, with their accessible names.
std::vector<const ulvo_gui::AccessibleNode*> rows_shown(Workspace& ws, const ulvo_gui::Bounds& within) {
  std::vector<const ulvo_gui::AccessibleNode*> out;
  for (const ulvo_gui::AccessibleNode& node : ulvo_gui::accessibility_tree(ws.w->window())) {
    if (node.properties.role != ulvo_gui::AccessibleRole::ListItem) continue;
    const ulvo_gui::Bounds& b = node.bounds;
    if (b.left() < within.left() - 1 || b.right() > within.right() + 1 || b.top() < within.top() || b.bottom() > within.bottom()) continue;
    // Inside a scrolled list: shown only when a line of it is not clipped away.
    const auto texts = texts_in(ws, b);
    if (std::any_of(texts.begin(), texts.end(), [&](const ulvo_gui::DrawnText* t) {
          return t->clip.top() <= t->bounds.top() + 1 && t->clip.bottom() >= t->bounds.bottom() - 1;
        }))
      out.push_back(&node);
  }
  return out;
}

// What a row stands for, from its accessible name, and whether a drawn text shows it.
struct RowName {
  std::string name;
  std::function<bool(std::string_view name, std::string_view shown)> shows;
};

// Every row shown whole in `within` shows its name as `name_of` says; at least `least` rows do.
void expect_rows_show_their_names(Workspace& ws, const ulvo_gui::Bounds& within,
                                  const std::function<RowName(std::string_view label)>& name_of, std::size_t least,
                                  const std::string& where) {
  const auto rows = rows_shown(ws, within);
  EXPECT_GE(rows.size(), least) << where;
  for (const ulvo_gui::AccessibleNode* row : rows) {
    const RowName name = name_of(row->properties.name);
    if (name.name.empty()) continue;
    std::vector<std::string> seen;
    bool shown = false;
    for (const ulvo_gui::DrawnText* text : texts_in(ws, row->bounds)) {
      seen.push_back(text->text);
      shown = shown || name.shows(name.name, text->text);
    }
    EXPECT_TRUE(shown) << where << ": the row of \"" << name.name << "\" shows only " << ::testing::PrintToString(seen);
  }
}

RowName name_as_is(std::string_view label) { return {std::string(label), whole_or_middle_cut}; }

// A window on the repository showing the sidebar tab `tab` on each screen; `then` prepares the
// pane and checks the frame.
void on_each_screen(SideTab tab, const std::string& tab_name,
                    const std::function<void(Workspace&, LongNames&)>& prepare,
                    const std::function<void(Workspace&, const std::string& where)>& check) {
  LongNames fixture;
  for (const Screen& screen : kScreens) {
    Workspace ws;
    ws.size = screen.size;
    ws.open({fixture.repo.dir().string()});
    ws.w->window().keep_drawn_texts(true);
    if (screen.dark) {
      ulvo_components::theme::set_theme_mode_now(ulvo_components::theme::ThemeMode::Dark, ws.app());
      ws.app().refresh_windows();
    }
    ws.act([&](Ruvo& t, TreeContext& cx) { select_side_tab(t, tab, cx); });
    if (prepare) prepare(ws, fixture);
    ws.advance_ms(600);  // the panels' slides and the states' entrances have ended
    ws.w->redraw();
    const std::string where = tab_name + " at " + screen.name;
    ws.w->save("readable-" + tab_name + "-" + screen.name);
    check(ws, where);
  }
}

ulvo_gui::Bounds sidebar(Workspace& ws) {
  auto panel = ws.w->harness.bounds("left-panel");
  EXPECT_TRUE(panel) << "no sidebar";
  return panel.value_or(ulvo_gui::Bounds{});
}

TEST(ReadableRowsTest, BranchesNamesTagsAndRemotesReadWholeOrCutInTheirMiddle) {
  on_each_screen(SideTab::Branches, "branches", nullptr, [](Workspace& ws, const std::string& where) {
    const ulvo_gui::Bounds side = sidebar(ws);
    expect_no_stub_and_no_overrun(ws, side, where);
    expect_rows_show_their_names(ws, side, name_as_is, 6, where);
  });
}

TEST(ReadableRowsTest, HistoryRowsShowTheirMessageAndThePaneItsFilesAndButtonsWhole) {
  on_each_screen(
      SideTab::History, "history",
      [](Workspace& ws, LongNames& fixture) {
        ws.act([&](Ruvo& t, TreeContext& cx) { load_commit_details(t, DetailsKind::Commit, fixture.big_commit, cx); });
      },
      [](Workspace& ws, const std::string& where) {
        const ulvo_gui::Bounds side = sidebar(ws);
        expect_no_stub_and_no_overrun(ws, side, where);
        // The message, cut at its end when it must be, keeps at least the 6 rem of its least width.
        auto subject = [](std::string_view label) {
          return RowName{std::string(label.substr(0, label.find(" ("))), [](std::string_view name, std::string_view shown) {
                           if (shown == name) return true;
                           if (!shown.ends_with(kEllipsis)) return false;
                           const std::string_view head = shown.substr(0, shown.size() - kEllipsis.size());
                           return name.starts_with(head) && chars(head) >= 16;
                         }};
        };
        expect_rows_show_their_names(ws, side, subject, 3, where);
        // The pane: no button is cut, and nothing is cut at the top or bottom of its box but the
        // file list's rows, which scroll in the list; the header's texts, its refs' many tags
        // wrapped over lines among them, all stand above the buttons.
        const ulvo_gui::Size window = ws.w->window().viewport_size();
        const ulvo_gui::Bounds pane{{side.right(), 0}, {window.width - side.right(), window.height}};
        const auto texts = texts_in(ws, pane);
        for (const char* label : {"Cherry-Pick", "Revert", "New Branch Here…", "New Tag Here…"}) {
          EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const ulvo_gui::DrawnText* t) {
            return t->text == label && t->bounds.right() <= t->clip.right() + 1 && t->bounds.bottom() <= t->clip.bottom() + 1;
          })) << where << ": the button " << label << " is not drawn whole";
        }
        expect_nothing_cut_across(ws, pane, where);
        const auto pick = std::find_if(texts.begin(), texts.end(), [](const ulvo_gui::DrawnText* t) { return t->text == "Cherry-Pick"; });
        const auto top = ws.w->harness.bounds("tree-commit-top");
        ASSERT_TRUE(pick != texts.end() && top) << where;
        for (const ulvo_gui::DrawnText* text : texts_in(ws, *top))
          EXPECT_LE(text->bounds.bottom(), (*pick)->bounds.top()) << where << ": \"" << text->text << "\" runs under the buttons";
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const ulvo_gui::DrawnText* t) { return t->text.ends_with("of-2026"); }))
            << where << ": the refs' last tag is not shown";
        auto shows_hint = [](const std::vector<const ulvo_gui::DrawnText*>& drawn) {
          return std::any_of(drawn.begin(), drawn.end(), [](const ulvo_gui::DrawnText* t) { return t->text == "Pick a file"; });
        };
        // At the default size everything fits: the hint to pick a file shows with no scroll.
        if (window.height >= 720) {
          EXPECT_TRUE(shows_hint(texts)) << where << ": the hint to pick a file is not shown";
        }

        // Where the pane is too short for all its parts it scrolls as a whole: at its end the
        // files show three rows at least, their paths keeping their file names, and the hint to
        // pick one shows whole.
        ws.w->input.wheel(top->center(), {0, 1e9f});
        ws.settle();
        ws.w->redraw();
        ws.w->save("readable-" + where.substr(0, where.find(' ')) + "-" + where.substr(where.rfind(' ') + 1) + "-scrolled");
        expect_nothing_cut_across(ws, pane, where + ", scrolled");
        auto path = [](std::string_view label) { return RowName{std::string(label), path_keeps_its_file_name}; };
        expect_rows_show_their_names(ws, pane, path, 3, where + ", scrolled");
        EXPECT_TRUE(shows_hint(texts_in(ws, pane))) << where << ", scrolled: the hint to pick a file is not shown";
      });
}

TEST(ReadableRowsTest, ChangesRowsShowTheirFileNamesWhole) {
  on_each_screen(SideTab::Changes, "changes", nullptr, [](Workspace& ws, const std::string& where) {
    const ulvo_gui::Bounds side = sidebar(ws);
    expect_no_stub_and_no_overrun(ws, side, where);
    // The file name whole where the line counts' room would do for it (a short one), else cut in
    // its middle only.
    auto file = [](std::string_view label) {
      return RowName{std::string(label.substr(label.rfind('/') + 1)), [](std::string_view name, std::string_view shown) {
                       return chars(name) <= 12 ? shown == name : whole_or_middle_cut(name, shown);
                     }};
    };
    expect_rows_show_their_names(ws, side, file, 3, where);
  });
}

TEST(ReadableRowsTest, RepositoryButtonsShowWholeLabelsAndRowsTheirNames) {
  on_each_screen(SideTab::Places, "repository", nullptr, [](Workspace& ws, const std::string& where) {
    const ulvo_gui::Bounds side = sidebar(ws);
    expect_no_stub_and_no_overrun(ws, side, where);
    const auto texts = texts_in(ws, side);
    for (const char* label : {"Fetch", "Pull", "Push", "Force Push…", "Show in Folder", "Clean Untracked Files…",
                              "Stash Changes…", "Add Remote…", "Add Worktree…"}) {
      EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const ulvo_gui::DrawnText* t) { return t->text == label; }))
          << where << ": the button " << label << " is not drawn whole";
    }
    // A stash row stands for its stash@{n}; a reflog row for its message, which is no name and
    // so is cut at its end; the others for their labels.
    auto name = [](std::string_view label) {
      if (label.starts_with("stash@{")) return RowName{std::string(label.substr(0, label.find(' '))), whole_or_middle_cut};
      if (label.starts_with("commit") || label.starts_with("reset:")) return RowName{std::string(label), whole_or_end_cut};
      return RowName{std::string(label), whole_or_middle_cut};
    };
    expect_rows_show_their_names(ws, side, name, 2, where);
  });
}

}  // namespace
}  // namespace ulvo_tree::tree
