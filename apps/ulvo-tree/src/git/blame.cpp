/*
 * Runs git's porcelain blame on one file and turns the output into text, a commit index per line
 * and a table of distinct commits. `parse_blame` makes a single pass: a header line selects the
 * current commit, detail lines fill it in, and a line starting with a tab adds content that
 * belongs to it. Input that breaks this order is reported as an error rather than returned as a
 * partial blame.
 */
#include "apps/ulvo-tree/src/git/blame.h"

#include <optional>
#include <unordered_map>

#include "apps/ulvo-tree/src/git/fields.h"
#include "apps/ulvo-tree/src/git/log_runs.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_tree::blame {
namespace {

// Accepts 40 or more hex digits, which covers SHA-1 ids and the 64 digits of SHA-256. Detail keys
// such as "author" are far shorter, so they cannot pass for a header.
bool is_commit_id(std::string_view key) {
  if (key.size() < 40) return false;
  for (char c : key) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace

ulvo_base::Error unread_blame_line(std::string_view line) {
  return fields::invalid_data_quoted("an unread blame line {}", line);
}

ulvo_base::Result<Blame> read_blame(const git::GitProgram& program, const std::filesystem::path& folder,
                                    const std::string& path) {
  // The file's own text, as every diff reads it: a textconv driver of the repository would run a
  // program of its choosing, and blame its output or fail with it.
  auto output = log_runs::run_log_family(program, folder, {"blame", "--porcelain", "--no-textconv", "--", path});
  if (!output) return std::move(output).error();
  return parse_blame(*output);
}

ulvo_base::Result<Blame> parse_blame(std::string_view output) {
  if (!ulvo_base::is_valid_utf8(output)) {
    return ulvo_base::Error(ulvo_base::ErrorKind::InvalidData, "the file is not UTF-8 text");
  }
  Blame blame;
  // The keys are views into the caller's output, which stays in place during the call.
  std::unordered_map<std::string_view, std::size_t> index_of;
  std::optional<std::size_t> current;
  // Every commit header starts a group of one content line; a header left without its line is
  // output cut short.
  std::string_view open_header;
  while (!output.empty()) {
    const auto end = output.find('\n');
    const auto line = output.substr(0, end);
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    // An empty line of the file still arrives as a lone tab, so no content is lost here.
    if (line.empty()) continue;

    if (line.front() == '\t') {
      if (!current) return unread_blame_line(line);
      open_header = {};
      blame.line_commits.push_back(*current);
      blame.text.append(line.substr(1));
      blame.text.push_back('\n');
      continue;
    }
    const auto space = line.find(' ');
    const auto key = line.substr(0, space);
    const auto value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (is_commit_id(key)) {
      if (!open_header.empty()) return unread_blame_line(open_header);
      open_header = line;
      // Porcelain output gives a commit's details only the first time, so a repeated id must find
      // its old entry: headers A, B, A give line indexes 0, 1, 0 and two commits.
      auto [it, added] = index_of.try_emplace(key, blame.commits.size());
      if (added) blame.commits.push_back(BlameCommit{std::string(key), {}, {}, 0});
      current = it->second;
    } else if (!current) {
      continue;
    } else if (key == "author") {
      blame.commits[*current].author = value;
    } else if (key == "author-time") {
      auto time = fields::parse_signed(value);
      if (!time) return unread_blame_line(line);
      blame.commits[*current].time = *time;
    } else if (key == "summary") {
      blame.commits[*current].summary = value;
    }
  }
  if (!open_header.empty()) return unread_blame_line(open_header);
  return blame;
}

}  // namespace ulvo_tree::blame
