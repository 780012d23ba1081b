#include "apps/ulvo-tree/src/workspace/drafts.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/committing.h"
#include "apps/ulvo-tree/src/workspace/asks.h"
#include "apps/ulvo-tree/src/workspace/changes/kept_merges.h"
#include "apps/ulvo-tree/src/workspace/changes/merge_records.h"
#include "apps/ulvo-tree/src/workspace/committing/commit_draft.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::drafts {

namespace {

// The user's own texts of a draft: with amend on the texts are the last commit's message, and the
// user's own wait aside.
void own_texts(RepoDraft& kept, const tree::CommitDraft& draft) {
  if (!draft.amend.on) {
    kept.subject = draft.subject;
    kept.body = draft.body;
  } else if (draft.amend.kept) {
    std::tie(kept.subject, kept.body) = *draft.amend.kept;
  }
}

}  // namespace

RepoDraft draft_of(const tree::Ruvo& tree, const tree::OpenRepo& repo, ulvo_gui::App& app) {
  RepoDraft draft;
  if (repo.draft->operation_message) {
    // The box holds the message git prepared for the operation; the user's draft waits aside.
    own_texts(draft, repo.draft->operation_message->draft);
    const bool shown = tree.current == repo.id;
    StoredOperationMessage edit{repo.draft->operation_message->prepared,
                                shown ? tree.commit_subject.read(app).text : repo.draft->saved.subject,
                                shown ? tree.commit_body.read(app).text : repo.draft->saved.body};
    if (std::pair(edit.subject, edit.body) != committing::split_message(edit.prepared)) draft.operation = std::move(edit);
  } else if (tree.current == repo.id) {
    own_texts(draft, tree::CommitDraft{tree.commit_subject.read(app).text, tree.commit_body.read(app).text, tree.inputs->amend});
  } else {
    own_texts(draft, repo.draft->saved);
  }
  draft.merges = kept_merges::results_to_keep(tree, repo, app);
  return draft;
}

void take_draft(tree::Ruvo& tree, tree::OpenRepo& repo) {
  auto found = tree.drafts.find(repo.paths.work_tree.string());
  if (found == tree.drafts.end()) return;
  if (!found->second.identity.empty() && (found->second.git_dir != repo.paths.git_dir.string() ||
                                          found->second.identity != repo_identity(repo.paths.git_dir))) {
    ulvo_base::log::info(tree::kLogTarget, "tree: the draft kept for {} is dropped: it was typed in another repository",
                         found->first);
    tree.drafts.erase(found);
    return;
  }
  repo.draft->saved = tree::CommitDraft{std::move(found->second.subject), std::move(found->second.body)};
  repo.merges->stored_merges = std::move(found->second.merges);
  // The edit stands in the box as the operation's message, the draft aside, as when it was kept:
  // the first operation read leaves it while git still holds that message, and gives the draft
  // back once the operation has ended.
  if (auto& operation = found->second.operation) {
    repo.draft->operation_message = tree::OperationMessage{
        std::move(operation->prepared),
        std::exchange(repo.draft->saved, tree::CommitDraft{std::move(operation->subject), std::move(operation->body)})};
  }
  tree.drafts.erase(found);
}

namespace {

void keep_draft(tree::Ruvo& tree, const tree::OpenRepo& repo, ulvo_gui::App& app) {
  RepoDraft draft = draft_of(tree, repo, app);
  const std::string key = repo.paths.work_tree.string();
  if (draft.empty()) {
    tree.drafts.erase(key);
  } else {
    draft.git_dir = repo.paths.git_dir.string();
    draft.identity = repo_identity(repo.paths.git_dir);
    tree.drafts.insert_or_assign(key, std::move(draft));
  }
}

ulvo_base::Status logged(ulvo_base::Status written) {
  if (!written) ulvo_base::log::warn(tree::kLogTarget, "tree: the drafts could not be kept: {}", written.error().chain());
  return written;
}

}  // namespace

ulvo_base::Status keep_closing_draft(tree::Ruvo& tree, const tree::OpenRepo& repo, ulvo_gui::App& app) {
  keep_draft(tree, repo, app);
  auto written = logged(tree.drafts_file.write_now(tree.drafts));
  // The tab stays open with its draft: the store holds the drafts of closed tabs alone.
  if (!written) tree.drafts.erase(repo.paths.work_tree.string());
  return written;
}

ulvo_base::Status keep_all_drafts(tree::Ruvo& tree, ulvo_gui::App& app) {
  for (const auto& repo : tree.repos) keep_draft(tree, repo, app);
  auto written = logged(tree.drafts_file.write_now(tree.drafts));
  // The open tabs' drafts stay theirs: a quit that does not end the program takes them again.
  for (const auto& repo : tree.repos) tree.drafts.erase(repo.paths.work_tree.string());
  return written;
}

void ask_unkept(tree::Ruvo& tree, std::string error, std::optional<RepoId> closing, ulvo_gui::Context<tree::Ruvo>& cx) {
  if (tree.ask) {
    tree::report_error(tree, fmt::format("{}: {}", ulvo_ui::i18n::tr(cx.app(), "tree.drafts.unkept.title"), error),
                       tree::kFailure, cx);
    return;
  }
  tree.ask = asks::Ask(asks::Unkept{std::move(error), closing});
  cx.notify();
}

bool keep_all_drafts_or_ask(tree::Ruvo& tree, ulvo_gui::Context<tree::Ruvo>& cx) {
  auto written = keep_all_drafts(tree, cx.app());
  if (written) return true;
  ask_unkept(tree, written.error().chain(), std::nullopt, cx);
  return false;
}

}  // namespace ulvo_tree::drafts
