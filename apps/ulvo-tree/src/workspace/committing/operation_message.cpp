/*
 * Swaps the text of the commit box with the message of a git operation that waits for its commit.
 * A repository's text lives in the shared inputs while it is current and in `draft->saved`
 * otherwise; the helpers make that choice, so follow_operation_message takes the same steps for
 * both. The displaced draft is kept in `operation_message`, whose presence also tells
 * continued_message whose text the box holds.
 */
#include "apps/ulvo-tree/src/workspace/committing/operation_message.h"

#include <string>
#include <utility>

#include "apps/ulvo-tree/src/git/committing.h"
#include "apps/ulvo-tree/src/workspace/committing/commit_draft.h"
#include "apps/ulvo-tree/src/workspace/committing/committing_state.h"

namespace ulvo_tree::tree {

namespace {

// Takes the repository's draft out of the box, or out of its stored draft while another
// repository is current, leaving amend off.
CommitDraft take_draft(Ruvo& tree, OpenRepo& repo, TreeContext& cx) {
  if (tree.current != repo.id) return std::exchange(repo.draft->saved, {});
  // Half-filled inputs are not a draft: what was typed before the amend read is.
  if (tree.inputs->amend_reading) committing::set_amend(tree, false, cx);
  // An amend read still on its way now comes back with an old number and is dropped, so it cannot
  // overwrite the operation's message.
  ++tree.inputs->amend_generation;
  return CommitDraft{tree.commit_subject.read(cx.app()).text, tree.commit_body.read(cx.app()).text,
                     std::exchange(tree.inputs->amend, {})};
}

void put_texts(Ruvo& tree, OpenRepo& repo, std::string subject, std::string body, TreeContext& cx) {
  if (tree.current != repo.id) {
    repo.draft->saved.subject = std::move(subject);
    repo.draft->saved.body = std::move(body);
    return;
  }
  set_input_text(tree.commit_subject, subject, cx.app());
  set_input_text(tree.commit_body, body, cx.app());
}

void put_draft(Ruvo& tree, OpenRepo& repo, CommitDraft draft, TreeContext& cx) {
  if (tree.current != repo.id) {
    repo.draft->saved = std::move(draft);
    return;
  }
  tree.inputs->amend = std::move(draft.amend);
  put_texts(tree, repo, std::move(draft.subject), std::move(draft.body), cx);
}

}  // namespace

void follow_operation_message(Ruvo& tree, OpenRepo& repo, TreeContext& cx) {
  // A failed read tells nothing of the operation.
  const auto* read = std::get_if<std::optional<ops::OperationState>>(&repo.operation);
  if (!read) return;
  const std::optional<std::string> message = *read ? (*read)->message : std::nullopt;
  if (!message) {
    // The exchange clears the record first, so a further read without a message finds nothing to
    // give back and leaves the box alone.
    if (auto standing = std::exchange(repo.draft->operation_message, std::nullopt)) {
      put_draft(tree, repo, std::move(standing->draft), cx);
      cx.notify();
    }
    return;
  }
  // Compared with the text last put in, not with the box, which may hold an edit by now.
  if (repo.draft->operation_message && repo.draft->operation_message->prepared == *message) return;
  if (repo.draft->operation_message) {
    // The draft kept at the first stop stays; taking it again would store the earlier stop's
    // message as the user's draft.
    repo.draft->operation_message->prepared = *message;
  } else {
    repo.draft->operation_message = OperationMessage{*message, take_draft(tree, repo, cx)};
  }
  auto [subject, body] = committing::split_message(*message);
  put_texts(tree, repo, std::move(subject), std::move(body), cx);
  cx.notify();
}

std::optional<job::PreparedMessage> continued_message(const Ruvo& tree, ops::OperationKind kind, ulvo_gui::App& app) {
  const OpenRepo* repo = tree.current ? find_repo(tree, *tree.current) : nullptr;
  if (!repo || !repo->draft->operation_message) return std::nullopt;
  std::string message =
      committing::commit_message_text(tree.commit_subject.read(app).text, tree.commit_body.read(app).text);
  // With both inputs emptied, git keeps the message it prepared.
  if (message.empty()) return std::nullopt;
  return job::PreparedMessage{std::string(ops::prepared_message_file(kind)), std::move(message)};
}

}  // namespace ulvo_tree::tree
