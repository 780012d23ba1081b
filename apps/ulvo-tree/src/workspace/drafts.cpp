#include "apps/ulvo-tree/src/workspace/drafts.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>
#include <tuple>
#include <utility>
#include <variant>

#include "apps/ulvo-tree/src/git/committing.h"
#include "apps/ulvo-tree/src/workspace/commit_draft.h"
#include "apps/ulvo-tree/src/workspace/merge_records.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "libs/ulvo-base/files.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-files/save.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::drafts {

namespace fs = std::filesystem;
using ulvo_base::Error;
using ulvo_base::ErrorKind;
using Json = nlohmann::json;

namespace {

// Typed texts and a few merge results; a larger file was not written by this program.
constexpr std::size_t kDraftsFileLimit = 64 << 20;

std::string text_at(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) throw std::invalid_argument(fmt::format("\"{}\" is not a text", key));
  return found->get<std::string>();
}

StoredMerge merge_of(const Json& value) {
  if (!value.is_object()) throw std::invalid_argument("a merge result is not an object");
  StoredMerge merge{text_at(value, "file"), text_at(value, "result"), {}};
  const auto choices = value.find("choices");
  if (choices == value.end() || !choices->is_array()) throw std::invalid_argument("\"choices\" is not a list");
  for (const auto& choice : *choices) {
    if (!choice.is_number_unsigned() || choice.get<unsigned>() > conflict::kUndecided)
      throw std::invalid_argument("a choice is not 0 to 3");
    merge.choices.push_back(static_cast<std::uint8_t>(choice.get<unsigned>()));
  }
  return merge;
}

RepoDraft draft_from(const Json& value) {
  if (!value.is_object()) throw std::invalid_argument("a draft is not an object");
  RepoDraft draft{text_at(value, "subject"), text_at(value, "body"), {}};
  const auto merges = value.find("merges");
  if (merges == value.end() || !merges->is_object()) throw std::invalid_argument("\"merges\" is not an object");
  for (const auto& [path, merge] : merges->items()) draft.merges.emplace(path, merge_of(merge));
  // Written only while an operation's message was edited.
  if (const auto operation = value.find("operation"); operation != value.end()) {
    if (!operation->is_object()) throw std::invalid_argument("\"operation\" is not an object");
    draft.operation = StoredOperationMessage{text_at(*operation, "prepared"), text_at(*operation, "subject"),
                                             text_at(*operation, "body")};
  }
  return draft;
}

bool writable(const std::string& text) { return ulvo_base::is_valid_utf8(text); }

}  // namespace

ulvo_base::Result<DraftStore> read_drafts(const fs::path& file) {
  auto text = ulvo_base::read_file(file, kDraftsFileLimit);
  if (!text) {
    if (text.error().kind() == ErrorKind::NotFound) return DraftStore{};
    return text.error();
  }
  try {
    const Json value = Json::parse(*text);
    if (!value.is_object()) return Error(ErrorKind::InvalidData, fmt::format("{}: not a JSON object", file.string()));
    DraftStore store;
    for (const auto& [work_tree, draft] : value.items()) store.emplace(work_tree, draft_from(draft));
    return store;
  } catch (const std::exception& failure) {
    return Error(ErrorKind::InvalidData, fmt::format("{}: {}", file.string(), failure.what()));
  }
}

std::string drafts_json(const DraftStore& store) {
  Json object = Json::object();
  for (const auto& [work_tree, draft] : store) {
    if (!writable(work_tree) || !writable(draft.subject) || !writable(draft.body)) {
      ulvo_base::log::warn(tree::kLogTarget, "tree: the draft of {} is not kept: it is not UTF-8", work_tree);
      continue;
    }
    Json merges = Json::object();
    for (const auto& [path, merge] : draft.merges) {
      if (!writable(path) || !writable(merge.file) || !writable(merge.result)) continue;  // results are text
      merges[path] = Json{{"file", merge.file}, {"result", merge.result}, {"choices", merge.choices}};
    }
    Json kept{{"subject", draft.subject}, {"body", draft.body}, {"merges", std::move(merges)}};
    if (const auto& operation = draft.operation;
        operation && writable(operation->prepared) && writable(operation->subject) && writable(operation->body)) {
      kept["operation"] = Json{{"prepared", operation->prepared}, {"subject", operation->subject}, {"body", operation->body}};
    }
    object[work_tree] = std::move(kept);
  }
  return object.dump();
}

DraftsFile::DraftsFile(fs::path file, std::string held) {
  shared_->file = std::move(file);
  shared_->held = std::move(held);
}

ulvo_base::Status DraftsFile::write(Shared& shared, std::uint64_t revision, const std::string& bytes) {
  std::lock_guard hold(shared.lock);
  // A later write got there first.
  if (revision <= shared.written) return {};
  shared.written = revision;
  if (bytes == shared.held) return {};
  if (shared.file.has_parent_path()) {
    std::error_code failed;
    fs::create_directories(shared.file.parent_path(), failed);
    if (failed) return Error::from_errno(failed.value(), fmt::format("cannot create {}", shared.file.parent_path().string()));
  }
  auto saved = ulvo_files::save::save_atomic(shared.file, bytes, revision);
  if (!saved) return saved.error();
  shared.held = bytes;
  return {};
}

void DraftsFile::write_later(recent::RecentLane& lane, ulvo_gui::App& app, const DraftStore& store,
                             std::function<void(ulvo_gui::App&, std::string)> failed) {
  const std::uint64_t revision = ++shared_->asked;
  lane.run(app, [shared = shared_, revision, bytes = drafts_json(store), failed]() -> recent::RecentLane::Step {
    auto written = write(*shared, revision, bytes);
    if (written) return {};
    return [failed, error = written.error().chain()](ulvo_gui::App& owner) { failed(owner, error); };
  });
}

ulvo_base::Status DraftsFile::write_now(const DraftStore& store) { return write(*shared_, ++shared_->asked, drafts_json(store)); }

RepoDraft draft_of(const tree::Ruvo& tree, const tree::OpenRepo& repo, ulvo_gui::App& app) {
  RepoDraft draft;
  if (repo.draft->operation_message) {
    // The box holds the message git prepared for the operation; the user's draft waits aside.
    const tree::CommitDraft& aside = repo.draft->operation_message->draft;
    if (!aside.amend) {
      draft.subject = aside.subject;
      draft.body = aside.body;
    } else if (aside.amend_kept) {
      std::tie(draft.subject, draft.body) = *aside.amend_kept;
    }
    const bool shown = tree.current == repo.id;
    StoredOperationMessage edit{repo.draft->operation_message->prepared,
                                shown ? tree.commit_subject.read(app).text : repo.draft->saved_subject,
                                shown ? tree.commit_body.read(app).text : repo.draft->saved_body};
    if (std::pair(edit.subject, edit.body) != committing::split_message(edit.prepared)) draft.operation = std::move(edit);
  } else if (tree.current == repo.id) {
    // With amend on the inputs hold the last commit's message; the user's own text waits aside.
    if (tree.inputs->amend) {
      if (tree.inputs->amend_kept) std::tie(draft.subject, draft.body) = *tree.inputs->amend_kept;
    } else {
      draft.subject = tree.commit_subject.read(app).text;
      draft.body = tree.commit_body.read(app).text;
    }
  } else if (repo.draft->saved_amend) {
    if (repo.draft->saved_amend_kept) std::tie(draft.subject, draft.body) = *repo.draft->saved_amend_kept;
  } else {
    draft.subject = repo.draft->saved_subject;
    draft.body = repo.draft->saved_body;
  }
  draft.merges = tree.calls.results_to_keep(tree, repo, app);
  return draft;
}

void take_draft(tree::Ruvo& tree, tree::OpenRepo& repo) {
  auto found = tree.drafts.find(repo.paths.work_tree.string());
  if (found == tree.drafts.end()) return;
  repo.draft->saved_subject = std::move(found->second.subject);
  repo.draft->saved_body = std::move(found->second.body);
  repo.merges->stored_merges = std::move(found->second.merges);
  // The edit stands in the box as the operation's message, the draft aside, as when it was kept:
  // the first operation read leaves it while git still holds that message, and gives the draft
  // back once the operation has ended.
  if (auto& operation = found->second.operation) {
    repo.draft->operation_message = tree::OperationMessage{
        std::move(operation->prepared),
        tree::CommitDraft{std::exchange(repo.draft->saved_subject, std::move(operation->subject)),
                          std::exchange(repo.draft->saved_body, std::move(operation->body))}};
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
    tree.drafts.insert_or_assign(key, std::move(draft));
  }
}

}  // namespace

void keep_closing_draft(tree::Ruvo& tree, const tree::OpenRepo& repo, ulvo_gui::Context<tree::Ruvo>& cx) {
  keep_draft(tree, repo, cx.app());
  auto weak = cx.weak_entity();
  tree.drafts_file.write_later(tree.recent_lane, cx.app(), tree.drafts, [weak](ulvo_gui::App& app, std::string error) {
    tree::with_tree(weak, app, [&](tree::Ruvo& state, tree::TreeContext& tcx) {
      tree::report_error(state, ulvo_ui::i18n::tr(app, "tree.error.drafts", {{"error", error}}), tree::kFailure, tcx);
    });
  });
}

void keep_all_drafts(tree::Ruvo& tree, ulvo_gui::App& app) {
  for (const auto& repo : tree.repos) keep_draft(tree, repo, app);
  if (auto written = tree.drafts_file.write_now(tree.drafts); !written)
    ulvo_base::log::warn(tree::kLogTarget, "tree: the drafts could not be kept: {}", written.error().chain());
  // The open tabs' drafts stay theirs: a quit that does not end the program takes them again.
  for (const auto& repo : tree.repos) tree.drafts.erase(repo.paths.work_tree.string());
}

}  // namespace ulvo_tree::drafts
