#pragma once
// A real repository's history as the commit list's rows, for the tests and the benchmark: git's
// log in topological order over every ref, each commit with its decorations as short ref names,
// its author and its author date as "%Y-%m-%d %H:%M" (UTC), and beside the rows each commit's
// parents, which the graph is laid out from.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "components/src/git/commits.h"
#include "components/src/git/graph.h"
#include "tests/support/git_repo.h"

namespace ulvo_components::git::test_history {

inline std::vector<std::string_view> split(std::string_view text, std::string_view by) {
  std::vector<std::string_view> parts;
  if (text.empty()) return parts;
  for (std::size_t at = 0;;) {
    std::size_t next = text.find(by, at);
    parts.push_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return parts;
    at = next + by.size();
  }
}

inline std::string utc_minutes(std::time_t seconds) {
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
  return text;
}

struct HistoryRows {
  std::vector<commits::CommitEntry> rows;
  std::vector<std::vector<std::string>> parents;  // of each row, first parent first
};

inline HistoryRows read_history_rows(const ulvo_test::TestRepo& repo) {
  using diff::SharedText;
  const std::string log = repo.git({"log", "--topo-order", "--all", "--format=%x1e%H%x00%P%x00%an%x00%at%x00%s%x00%D"});
  HistoryRows history;
  for (std::string_view record : split(log, "\x1e")) {
    if (record.empty()) continue;
    if (record.back() == '\n') record.remove_suffix(1);
    const std::vector<std::string_view> fields = split(record, std::string_view("\0", 1));
    commits::CommitEntry entry;
    entry.hash = SharedText(fields.at(0));
    std::vector<std::string>& parents = history.parents.emplace_back();
    for (std::string_view parent : split(fields.at(1), " ")) parents.emplace_back(parent);
    entry.author = SharedText(fields.at(2));
    entry.date = SharedText(utc_minutes(std::stoll(std::string(fields.at(3)))));
    entry.subject = SharedText(fields.at(4));
    for (std::string_view ref : split(fields.at(5), ", ")) {
      if (ref.starts_with("HEAD -> ")) ref.remove_prefix(8);
      if (ref.starts_with("tag: ")) ref.remove_prefix(5);
      if (ref != "HEAD") entry.refs.push_back(SharedText(ref));
    }
    history.rows.push_back(std::move(entry));
  }
  return history;
}

// The layout's input for rows [first, last), borrowing from `history`.
inline std::vector<graph::GraphCommit> graph_commits(const HistoryRows& history, std::size_t first, std::size_t last) {
  std::vector<graph::GraphCommit> commits;
  for (std::size_t i = first; i < last; ++i) commits.push_back({history.rows[i].hash.view(), history.parents[i]});
  return commits;
}

}  // namespace ulvo_components::git::test_history
