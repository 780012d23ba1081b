/*
 * Keeps the commit box's amend state and each repository's identity up to date by reading them
 * from git in the background. An answer carries the repository's id and a generation number, and
 * changes nothing once a later request has raised that number. Turning amend on sets the user's
 * texts aside and starts a read that fills the inputs; a moved HEAD turns it off again. That state
 * is in tree.inputs for the current repository and in repo.draft->saved for the others. Identity
 * reads run one at a time per repository, and requests made meanwhile are folded into one more
 * read.
 */
#include "apps/ulvo-tree/src/workspace/committing/committing_state.h"

#include <tuple>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/workspace/background_read.h"
#include "apps/ulvo-tree/src/workspace/committing/commit_draft.h"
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

// An identity read ended: the one asked for meanwhile, if any, starts now.
void finish_identity_read(Ruvo& tree, RepoId id, TreeContext& cx) {
  // The repository may have been closed while the read ran, so it is looked up again by id.
  OpenRepo* repo = find_repo(tree, id);
  if (!repo) return;
  repo->identity_reading = false;
  // The flag is cleared as it is read. Left set, it would make each read start another when it
  // ends.
  if (std::exchange(repo->identity_read_again, false)) load_identity(tree, id, cx);
}

}  // namespace

void set_amend(Ruvo& tree, bool on, TreeContext& cx) {
  // Raised on every call, so that turning amend off also outdates a read still running, which
  // would otherwise fill the inputs afterwards.
  ++tree.inputs->amend_generation;
  if (!on) {
    tree.inputs->amend.on = false;
    tree.inputs->amend_reading = false;
    tree.inputs->amend.oid.clear();
    // With nothing kept, the inputs stay as they are. follow_head_for_amend relies on this to
    // leave an edited message in the box.
    if (auto kept = std::exchange(tree.inputs->amend.kept, std::nullopt)) {
      tree::set_input_text(tree.commit_subject, kept->first, cx.app());
      tree::set_input_text(tree.commit_body, kept->second, cx.app());
    }
    cx.notify();
    return;
  }
  // Checked only when turning on: amend can be turned off, and the kept texts put back, without
  // git.
  if (const auto* missing = std::get_if<std::string>(&tree.git)) {
    report_error(tree, tr(cx.app(), "tree.error.no_git", {{"error", *missing}}), kFailure, cx);
    return;
  }
  OpenRepo* repo = current_repo(tree);
  if (!repo) return;
  tree.inputs->amend.on = true;
  tree.inputs->amend_reading = true;
  tree.inputs->amend.oid.clear();
  // Taken now, because finish_amend_read overwrites both inputs with the last commit's message.
  tree.inputs->amend.kept = std::pair(tree::input_text(tree.commit_subject, cx.app()), tree::input_text(tree.commit_body, cx.app()));
  // The program and the folder are copied, since the read runs while the tree and its repositories
  // can change.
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
  // On, off and on again raises the number from 0 to 3: the answer carrying 1 is dropped and the
  // one carrying 3 is used. The inputs are shared, so an answer for a repository no longer current
  // is dropped as well.
  if (generation != tree.inputs->amend_generation || tree.current != id) {
    ulvo_base::log::info(kCommittingLogTarget, "tree: an amend read came back late");
    return;
  }
  if (!read) {
    // Puts the user's own texts back before the reason is reported.
    set_amend(tree, false, cx);
    if (read.error().kind() == ulvo_base::ErrorKind::NotFound) {
      report_error(tree, tr(cx.app(), "tree.amend.none"), kRefusal, cx);
    } else {
      report_error(tree, tr(cx.app(), "tree.error.amend", {{"error", read.error().chain()}}), kFailure, cx);
    }
    return;
  }
  auto [subject, body] = committing::split_message(read->message);
  // Joined again from the two parts and not taken as read, because follow_head_for_amend compares
  // it with the inputs joined the same way.
  tree.inputs->amend.message = committing::commit_message_text(subject, body);
  tree::set_input_text(tree.commit_subject, subject, cx.app());
  tree::set_input_text(tree.commit_body, body, cx.app());
  tree.inputs->amend.oid = std::move(read->oid);
  tree.inputs->amend_reading = false;
  cx.notify();
}

void follow_head_for_amend(Ruvo& tree, OpenRepo& repo, const std::optional<std::string>& head, TreeContext& cx) {
  // Without a commit the id is empty, which differs from that of any commit amend has read.
  const std::string now = head.value_or("");
  // A message edited after amend filled it in is the user's and stays; one left as it was read
  // gives way to what the inputs held before amend.
  if (tree.current == repo.id) {
    // Still reading: the read brings the id it fills the inputs from.
    if (!tree.inputs->amend.on || tree.inputs->amend_reading || tree.inputs->amend.oid == now) return;
    ulvo_base::log::info(kCommittingLogTarget, "tree: HEAD moved from {} to {}, amend is off", tree.inputs->amend.oid, now);
    const std::string typed = committing::commit_message_text(tree::input_text(tree.commit_subject, cx.app()), tree::input_text(tree.commit_body, cx.app()));
    // If amend read "Fix" and the box now says "Fix it", the kept texts are dropped and "Fix it"
    // stays. If it still says "Fix", set_amend puts the kept texts back.
    if (typed != tree.inputs->amend.message) tree.inputs->amend.kept.reset();
    set_amend(tree, false, cx);
    report_error(tree, tr(cx.app(), "tree.amend.head_moved"), kRefusal, cx);
    return;
  }
  // The same rule for a repository that is not current, applied to its saved draft because
  // set_amend works on the shared inputs. The user gets no message here.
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
                       // Stored before the read is finished: finishing may start the next read,
                       // which raises the generation, and this result would then be dropped as
                       // outdated.
                       store_identity(state, id, generation, std::move(identity), tcx);
                       finish_identity_read(state, id, tcx);
                     },
                     cx);
}

void ask_identity(Ruvo& tree, RepoId id, TreeContext& cx) {
  const OpenRepo* repo = find_repo(tree, id);
  // A status read on its way ends with an identity read, which starts after this ask.
  if (repo && repo->reading) return;
  // An id that is no longer open gets here too, and load_identity ignores it.
  load_identity(tree, id, cx);
}

void store_identity(Ruvo& tree, RepoId id, std::uint64_t generation, ReadResult<committing::Identity> read,
                    TreeContext& cx) {
  OpenRepo* repo = find_repo(tree, id);
  if (!repo || repo->identity_generation != generation) return;
  if (auto* failure = std::get_if<std::string>(&read)) {
    // The failure replaces the identity shown so far; open_identity_dialog then starts with empty
    // inputs and an unset place.
    repo->identity = ReadFailed{std::move(*failure)};
  } else {
    repo->identity = std::get<committing::Identity>(std::move(read));
  }
  cx.notify();
}

asks::Input identity_input(std::string_view placeholder_key, const std::optional<std::string>& initial,
                           ulvo_gui::Window& window, TreeContext& cx) {
  auto input = text::text_input_with_placeholder(tr(cx.app(), placeholder_key), window, cx.app());
  // Without a value the input is left empty and shows its placeholder.
  if (initial) tree::set_input_text(input, *initial, cx.app());
  return input;
}

}  // namespace ulvo_tree::committing
