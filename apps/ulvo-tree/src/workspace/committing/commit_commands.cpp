#include "apps/ulvo-tree/src/workspace/committing/commit_commands.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/workspace/committing/commit_draft.h"
#include "apps/ulvo-tree/src/workspace/committing/committing_state.h"
#include "apps/ulvo-tree/src/workspace/dialog_slot.h"
#include "apps/ulvo-tree/src/workspace/history/commit_state.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::committing {

using tree::find_repo;
using tree::kRefusal;
using tree::OpenRepo;
using tree::report_error;
using tree::Ruvo;
using tree::TreeContext;

using ulvo_ui::i18n::tr;

namespace {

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
      tree::set_input_text(tree.commit_subject, "", cx.app());
      tree::set_input_text(tree.commit_body, "", cx.app());
    }
  } else if (committing::commit_message_text(repo.draft->saved.subject, repo.draft->saved.body) == message) {
    repo.draft->saved = {};
  }
  cx.notify();
}

std::string trimmed(const std::string& value) { return std::string(ulvo_base::trim_unicode_whitespace(value)); }

}  // namespace

void commit_inputs(Ruvo& tree, TreeContext& cx) {
  // While the last message is being read the inputs are not the user's yet.
  if (!tree.current || tree.inputs->amend_reading) return;
  std::string message =
      committing::commit_message_text(tree::input_text(tree.commit_subject, cx.app()), tree::input_text(tree.commit_body, cx.app()));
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

void save_identity(Ruvo& tree, TreeContext& cx) {
  auto* dialog = tree.ask ? std::get_if<asks::Identity>(&*tree.ask) : nullptr;
  if (!dialog) return;
  const std::string name = trimmed(tree::input_text(dialog->name, cx.app()));
  const std::string email = trimmed(tree::input_text(dialog->email, cx.app()));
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
