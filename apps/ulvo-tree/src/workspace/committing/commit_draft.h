#pragma once
// The commit box's draft: what a repository's box held while another repository is current (its
// texts, its amend state and the box's edit of an interrupted operation's message), and the amend
// state of the shared inputs while a repository is current. The draft goes whole between the
// inputs and a repository, and aside while an operation's message stands in the box.
//
//   repo.draft->saved = CommitDraft{std::move(subject), std::move(body), std::move(tree.inputs->amend)};
//   if (tree.inputs->amend_reading) …           // the shared inputs' amend read runs

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace ulvo_tree::tree {

// A draft's amend state. With amend on, the texts are the last commit's message (or what was
// typed over it), and the user's own texts wait aside.
struct AmendDraft {
  bool on = false;
  std::optional<std::pair<std::string, std::string>> kept;  // subject, body
  // The commit whose message amend read into the texts; empty until the read is back.
  std::string oid;
  // That commit's message as amend put it into the texts: text that differs was typed over it.
  std::string message;
};

// What the commit box held for a repository: its two texts and its amend state.
struct CommitDraft {
  std::string subject, body;
  AmendDraft amend;
};

// While an interrupted operation waits for its commit, the commit box holds the message git
// prepared for it: that message as last put there, and the draft it stands in for.
struct OperationMessage {
  std::string prepared;
  CommitDraft draft;
};

// A repository's draft: the box's while another repository is current, and an interrupted
// operation's message.
struct SavedDraft {
  CommitDraft saved;
  std::optional<OperationMessage> operation_message;
};

// The shared commit inputs, for the current repository: the box itself holds the texts.
struct InputsDraft {
  AmendDraft amend;
  std::uint64_t amend_generation = 0;
  bool amend_reading = false;
};

}  // namespace ulvo_tree::tree
