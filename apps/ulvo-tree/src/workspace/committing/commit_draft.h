#pragma once
// The commit box's draft: what a repository's box held while another repository is current (its
// texts, its amend state and the box's edit of an interrupted operation's message), and the amend
// state of the shared inputs while a repository is current.
//
//   repo.draft->saved_subject = std::move(subject);   // kept while another tab is current
//   if (tree.inputs->amend_reading) …           // the shared inputs' amend read runs

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace ulvo_tree::tree {

// What the commit box held for a repository: its two texts and its amend state.
struct CommitDraft {
  std::string subject, body;
  bool amend = false;
  std::optional<std::pair<std::string, std::string>> amend_kept;
  std::string amend_oid;
};

// While an interrupted operation waits for its commit, the commit box holds the message git
// prepared for it: that message as last put there, and the draft it stands in for.
struct OperationMessage {
  std::string prepared;
  CommitDraft draft;
};

// The commit draft of a repository while another one is current.
struct SavedDraft {
  std::string saved_subject, saved_body;
  std::optional<std::pair<std::string, std::string>> saved_amend_kept;
  std::string saved_amend_oid, saved_amend_message;
  bool saved_amend = false;
  std::optional<OperationMessage> operation_message;
};

// The amend state of the shared commit inputs, for the current repository.
struct InputsDraft {
  std::optional<std::pair<std::string, std::string>> amend_kept;  // subject, body
  // The commit whose message amend read into the inputs; empty until the read is back.
  std::string amend_oid;
  // That commit's message as amend put it into the inputs: text that differs was typed over it.
  std::string amend_message;
  std::uint64_t amend_generation = 0;
  bool amend = false;
  bool amend_reading = false;
};

}  // namespace ulvo_tree::tree
