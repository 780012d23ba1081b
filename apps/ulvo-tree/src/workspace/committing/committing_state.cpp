#include "apps/ulvo-tree/src/workspace/committing/committing_state.h"

#include <tuple>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/workspace/background_read.h"
#include "apps/ulvo-tree/src/workspace/committing/commit_draft.h"
#include "apps/ulvo-tree/src/workspace/history/commit_state.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::committing {

using tree::current_repo;
using tree::find_repo;
using tree::git_program;
using tree::kFailure;
using tree::kRefusal;
using tree::ReadFailed;
using tree::OpenRepo;
using tree::report_error;
using tree::Ruvo;
using tree::TreeContext;
using tree::value_or_text;

namespace text = ulvo_components::forms::text;
using ulvo_ui::i18n::tr;

namespace {

void clear_input(const ulvo_gui::Entity<text::TextInput>& input, ulvo_gui::App& app) {
  input.update(app, [](text::TextInput& state, text::TextInputContext& icx) { text::text_input_set_text(state, "", icx); });
}

// A committed message clears the draft it was made from, but not text typed after it was queued.
void clear_committed_draft(Ruvo& tree, RepoId id, const std::string& message, TreeContext& cx) {
  OpenRepo* committed = find_repo(tree, id);
  if (!committed) return;
  OpenRepo& repo = *committed;
  if (tree.current == repo.id) {
    const auto drafted = committing::commit_message_text(tree.commit_subject.read(cx.app()).text,
                                                         tree.commit_body.read(cx.app()).text);
    if (drafted == message) {
      // An amend read started meanwhile would fill the emptied inputs with amend off.
      ++tree.inputs->amend_generation;
      tree.inputs->amend = {};
      tree.inputs->amend_reading = false;
      clear_input(tree.commit_subject, cx.app());
      clear_input(tree.commit_body, cx.app());
    }
  } else if (committing::commit_message_text(repo.draft->saved.subject, repo.draft->saved.body) == message) {
    repo.draft->saved = {};
  }
  cx.notify();
}


std::string text_of(const asks::Input& input, ulvo_gui::App& app) { return input.read(app).text; }

void put_text(const asks::Input& input, const std::string& value, ulvo_gui::App& app) {
  input.update(app, [&](text::TextInput& state, text::TextInputContext& icx) { text::text_input_set_text(state, value, icx); });
}

std::string trimmed(const std::string& value) { return std::string(ulvo_base::trim_unicode_whitespace(value)); }

// An identity read ended: the one asked for meanwhile, if any, starts now.
void finish_identity_read(Ruvo& tree, RepoId id, TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  if (!repo) return;
  repo->identity_reading = false;
  if (std::exchange(repo->identity_read_again, false)) load_identity(tree, id, cx);
}

}  // namespace

void commit_inputs(Ruvo& tree, TreeContext& cx) {
  // While the last message is being read the inputs are not the user's yet.
  if (!tree.current || tree.inputs->amend_reading) return;
  std::string message =
      committing::commit_message_text(text_of(tree.commit_subject, cx.app()), text_of(tree.commit_body, cx.app()));
  ulvo_base::log::info(kCommittingLogTarget, "tree: commit asked, amend {}", tree.inputs->amend.on);
  // Git itself refuses an empty message, nothing staged or a missing identity.
  std::string amended = tree.inputs->amend.on ? tree.inputs->amend.oid : "";
  // Once it went in, the message's draft is cleared, and History follows an amend to its new commit.
  tree::AfterJob after = [message, amended](Ruvo& state, RepoId id, TreeContext& tcx) {
    clear_committed_draft(state, id, message, tcx);
    if (!amended.empty()) tree::follow_amended_commit(state, id, amended, tcx);
  };
  work::enqueue_job(tree, *tree.current, job::CommitJob{std::move(message), std::move(amended), tree.inputs->amend.on}, cx,
                    std::move(after));
}

void set_amend(Ruvo& tree, bool on, TreeContext& cx) {
  ++tree.inputs->amend_generation;
  if (!on) {
    tree.inputs->amend.on = false;
    tree.inputs->amend_reading = false;
    tree.inputs->amend.oid.clear();
    if (auto kept = std::exchange(tree.inputs->amend.kept, std::nullopt)) {
      put_text(tree.commit_subject, kept->first, cx.app());
      put_text(tree.commit_body, kept->second, cx.app());
    }
    cx.notify();
    return;
  }
  if (const auto* missing = std::get_if<std::string>(&tree.git)) {
    report_error(tree, tr(cx.app(), "tree.error.no_git", {{"error", *missing}}), kFailure, cx);
    return;
  }
  OpenRepo* repo = current_repo(tree);
  if (!repo) return;
  tree.inputs->amend.on = true;
  tree.inputs->amend_reading = true;
  tree.inputs->amend.oid.clear();
  tree.inputs->amend.kept = std::pair(text_of(tree.commit_subject, cx.app()), text_of(tree.commit_body, cx.app()));
  auto read = [git = *git_program(tree), folder = repo->paths.work_tree] {
    return committing::last_commit(git, folder);
  };
  read_in_background(read,
                     [generation = tree.inputs->amend_generation, id = repo->id](
                         Ruvo& state, ulvo_base::Result<committing::LastCommit> last, TreeContext& tcx) {
                       finish_amend_read(state, generation, id, std::move(last), tcx);
                     },
                     cx);
  cx.notify();
}

void finish_amend_read(Ruvo& tree, std::uint64_t generation, RepoId id, ulvo_base::Result<committing::LastCommit> read,
                       TreeContext& cx) {
  if (generation != tree.inputs->amend_generation || tree.current != id) {
    ulvo_base::log::info(kCommittingLogTarget, "tree: an amend read came back late");
    return;
  }
  if (!read) {
    set_amend(tree, false, cx);
    if (read.error().kind() == ulvo_base::ErrorKind::NotFound) {
      report_error(tree, tr(cx.app(), "tree.amend.none"), kRefusal, cx);
    } else {
      report_error(tree, tr(cx.app(), "tree.error.amend", {{"error", read.error().chain()}}), kFailure, cx);
    }
    return;
  }
  auto [subject, body] = committing::split_message(read->message);
  tree.inputs->amend.message = committing::commit_message_text(subject, body);
  put_text(tree.commit_subject, subject, cx.app());
  put_text(tree.commit_body, body, cx.app());
  tree.inputs->amend.oid = std::move(read->oid);
  tree.inputs->amend_reading = false;
  cx.notify();
}

void follow_head_for_amend(Ruvo& tree, OpenRepo& repo, const std::optional<std::string>& head, TreeContext& cx) {
  const std::string now = head.value_or("");
  // A message edited after amend filled it in is the user's and stays; one left as it was read
  // gives way to what the inputs held before amend.
  if (tree.current == repo.id) {
    // Still reading: the read brings the id it fills the inputs from.
    if (!tree.inputs->amend.on || tree.inputs->amend_reading || tree.inputs->amend.oid == now) return;
    ulvo_base::log::info(kCommittingLogTarget, "tree: HEAD moved from {} to {}, amend is off", tree.inputs->amend.oid, now);
    const std::string typed = committing::commit_message_text(text_of(tree.commit_subject, cx.app()), text_of(tree.commit_body, cx.app()));
    if (typed != tree.inputs->amend.message) tree.inputs->amend.kept.reset();
    set_amend(tree, false, cx);
    report_error(tree, tr(cx.app(), "tree.amend.head_moved"), kRefusal, cx);
    return;
  }
  if (!repo.draft->saved.amend.on || repo.draft->saved.amend.oid == now) return;
  ulvo_base::log::info(kCommittingLogTarget, "tree: HEAD moved from {} to {}, amend is off", repo.draft->saved.amend.oid, now);
  repo.draft->saved.amend.on = false;
  repo.draft->saved.amend.oid.clear();
  auto kept = std::exchange(repo.draft->saved.amend.kept, std::nullopt);
  if (kept && committing::commit_message_text(repo.draft->saved.subject, repo.draft->saved.body) == repo.draft->saved.amend.message) {
    repo.draft->saved.subject = std::move(kept->first);
    repo.draft->saved.body = std::move(kept->second);
  }
  cx.notify();
}

void load_identity(Ruvo& tree, RepoId id, TreeContext& cx) {
  const git::GitProgram* git = git_program(tree);
  OpenRepo* repo = find_repo(tree, id);
  if (!git || !repo) return;
  // One read at a time: the configuration may change after the running read took its values, so
  // a read asked for meanwhile runs once after it, however often it was asked.
  if (repo->identity_reading) {
    repo->identity_read_again = true;
    return;
  }
  repo->identity_reading = true;
  // The old identity stays shown until the new read is stored.
  const std::uint64_t generation = ++repo->identity_generation;
  auto read = [git = *git, folder = repo->paths.work_tree] { return value_or_text(committing::read_identity(git, folder)); };
  read_in_background(read,
                     [id, generation](Ruvo& state, ReadResult<committing::Identity> identity, TreeContext& tcx) {
                       store_identity(state, id, generation, std::move(identity), tcx);
                       finish_identity_read(state, id, tcx);
                     },
                     cx);
}

void ask_identity(Ruvo& tree, RepoId id, TreeContext& cx) {
  const OpenRepo* repo = find_repo(tree, id);
  // A status read on its way ends with an identity read, which starts after this ask.
  if (repo && repo->reading) return;
  load_identity(tree, id, cx);
}

void store_identity(Ruvo& tree, RepoId id, std::uint64_t generation, ReadResult<committing::Identity> read,
                    TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  if (!repo || repo->identity_generation != generation) return;
  if (auto* failure = std::get_if<std::string>(&read)) {
    repo->identity = ReadFailed{std::move(*failure)};
  } else {
    repo->identity = std::get<committing::Identity>(std::move(read));
  }
  cx.notify();
}

void open_identity_dialog(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx) {
  const OpenRepo* repo = current_repo(tree);
  if (!repo) return;
  std::optional<std::string> name, email;
  IdentityPlace place = IdentityPlace::Unset;
  if (const auto* read = std::get_if<committing::Identity>(&repo->identity)) {
    name = read->name;
    email = read->email;
    place = read->place;
  }
  const RepoId id = repo->id;
  // The choice starts where the shown identity is set, so that Save keeps it there.
  asks::Identity dialog{identity_input("tree.identity.name", name, window, cx),
                        identity_input("tree.identity.email", email, window, cx),
                        id,
                        place == IdentityPlace::AllRepositories,
                        name,
                        email,
                        place};
  tree.ask = asks::Ask(std::move(dialog));
  cx.notify();
}

asks::Input identity_input(std::string_view placeholder_key, const std::optional<std::string>& initial,
                           ulvo_gui::Window& window, TreeContext& cx) {
  auto input = text::text_input_with_placeholder(tr(cx.app(), placeholder_key), window, cx.app());
  if (initial) put_text(input, *initial, cx.app());
  return input;
}

void save_identity(Ruvo& tree, TreeContext& cx) {
  auto* dialog = tree.ask ? std::get_if<asks::Identity>(&*tree.ask) : nullptr;
  if (!dialog) return;
  const std::string name = trimmed(text_of(dialog->name, cx.app()));
  const std::string email = trimmed(text_of(dialog->email, cx.app()));
  if (name.empty() || email.empty()) {
    report_error(tree, tr(cx.app(), "tree.identity.empty"), kRefusal, cx);
    return;
  }
  const bool global = dialog->global;
  const RepoId id = dialog->repo;
  // A value goes where it is asked to when the user changed it, or chose another place than the
  // one it was shown from; one left as shown is not copied anywhere.
  const bool moved = dialog->shown_place == IdentityPlace::Unset ||
                     global != (dialog->shown_place == IdentityPlace::AllRepositories);
  std::vector<job::IdentityJob> writes;
  for (const auto& [key, value, shown] : {std::tuple{"user.name", name, dialog->shown_name}, {"user.email", email, dialog->shown_email}}) {
    // No "--" before the value: git would store it as the value.
    if (moved || shown != value) writes.push_back(job::IdentityJob{key, value, global});
  }
  tree.ask.reset();
  // Each write that went in reads the identity again, which the dialog and the commit box show.
  for (auto& write : writes) work::enqueue_job(tree, id, std::move(write), cx, load_identity);
  cx.notify();
}

}  // namespace ulvo_tree::committing
