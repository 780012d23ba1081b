#pragma once
// Remotes and what a force push of the current branch would overwrite. Blocking; run them off
// the UI thread.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "apps/ulvo-tree/src/git/git.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::network {

struct Remote {
  std::string name;
  // The configured values exactly as git gives them; they may carry credentials, so anything
  // shown or logged goes through url_for_display.
  std::vector<std::string> urls;
  std::vector<std::string> push_urls;

  bool operator==(const Remote&) const = default;
};

struct PushPreview {
  std::string branch;  // short name of HEAD's branch
  std::string remote;  // branch.BRANCH.remote
  std::string merge;   // branch.BRANCH.merge, the ref on the remote
  std::string upstream_oid;
  std::string head_oid;
  std::vector<std::string> lost_commits;  // "{abbreviated id} {subject}" of the upstream's commits HEAD lacks
};

// The remotes in the order `git remote` lists them, with their fetch and push URLs.
ulvo_base::Result<std::vector<Remote>> read_remotes(const git::GitProgram& program,
                                                    const std::filesystem::path& folder);

ulvo_base::Result<PushPreview> force_push_preview(const git::GitProgram& program,
                                                  const std::filesystem::path& folder);

// The forced push of HEAD's commit to the upstream ref the preview read. Its lease names the
// commit the preview saw there, so git refuses the push when the remote ref moved since.
std::vector<std::string> force_push_args(const PushPreview& preview);

// The value of "branch.{branch}.{word}"; empty when unset.
ulvo_base::Result<std::string> branch_config(const git::GitProgram& program, const std::filesystem::path& folder,
                                             const std::string& branch, const std::string& word);

// A run's output as text: it must be UTF-8; every line feed at its end is removed.
ulvo_base::Result<std::string> remote_output_text(std::string_view bytes);

// The remotes of a `remote` run's output (one name a line) with the URLs of a
// `config -z --get-regexp` run over their url and pushurl keys.
ulvo_base::Result<std::vector<Remote>> parse_remotes(std::string_view listed, std::string_view config);

// The URL with the user-info part of an authority ("user:token@") removed, for showing and
// logging: https://user:token@host/x becomes https://host/x. Other texts stay as they are.
std::string url_for_display(std::string_view url);

}  // namespace ulvo_tree::network
