/*
 * Opens the dialogs that ask for names and messages, and turns a submitted one into queued git
 * jobs. Each opener builds an ask tied to the repository that is current at that moment and hands
 * it to asks::open_ask. On submit, submit_ask_form looks at the ask in tree.ask, and the form_jobs
 * overload for its type returns either argument lists or a refusal. A refusal is reported and
 * leaves the form standing; otherwise the slot is emptied and the jobs are queued. The upstream
 * chooser is opened here too, but has no form_jobs overload, so submitting does not touch it.
 */
#include "apps/ulvo-tree/src/dialogs/ask_forms.h"

#include <optional>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/dialogs/ask_slot.h"
#include "apps/ulvo-tree/src/git/network_commands.h"
#include "apps/ulvo-tree/src/git/ref_commands.h"
#include "apps/ulvo-tree/src/git/stash_commands.h"
#include "apps/ulvo-tree/src/git/worktree_commands.h"
#include "apps/ulvo-tree/src/workspace/committing/committing_state.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "apps/ulvo-tree/src/workspace/refs/refs_records.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {

using ulvo_ui::i18n::tr;
using Argv = std::vector<std::string>;

namespace {

// Reads the field as it is at the time of the call, so a form's text is taken on submit and not
// when it was drawn.
std::string trimmed(const asks::Input& input, const ulvo_gui::App& app) {
  return std::string(ulvo_base::trim_unicode_whitespace(input.read(app).text));
}

// What a submitted form asks for: the jobs' argument lists, or the key of the refusal.
struct FormJobs {
  // One argument list for each git command, in the order they are queued.
  std::vector<Argv> jobs;
  // A translation key, empty when the form is accepted. It is a view, so it has to point at text
  // that outlives the form, as the literals below do.
  std::string_view refusal;
};

FormJobs form_jobs(const asks::NewBranch& form, const ulvo_gui::App& app) {
  const std::string name = trimmed(form.name, app);
  if (name.empty()) return {{}, "tree.name.empty"};
  // The inner braces make a list of one command; the empty second pair means no refusal.
  return {{ref_commands::new_branch(name, form.start, form.switch_to)}, {}};
}

FormJobs form_jobs(const asks::NewTag& form, const ulvo_gui::App& app) {
  const std::string name = trimmed(form.name, app);
  if (name.empty()) return {{}, "tree.name.empty"};
  // Only the name is checked; an empty message is passed on for new_tag to deal with.
  return {{ref_commands::new_tag(name, trimmed(form.message, app), form.target)}, {}};
}

FormJobs form_jobs(const asks::Rename& form, const ulvo_gui::App& app) {
  const std::string name = trimmed(form.name, app);
  if (name.empty()) return {{}, "tree.name.empty"};
  return {{ref_commands::rename_branch(form.old_name, name)}, {}};
}

FormJobs form_jobs(const asks::Stash& form, const ulvo_gui::App& app) {
  return {{stash_commands::push_stash(trimmed(form.message, app), form.include_untracked)}, {}};
}

FormJobs form_jobs(const asks::Remote& form, const ulvo_gui::App& app) {
  const std::string name = trimmed(form.name, app);
  const std::string url = trimmed(form.url, app);
  // Both fields are needed, also when an existing remote is edited.
  if (name.empty() || url.empty()) return {{}, "tree.remote.empty"};
  // Git takes such a name, but wherever it reaches a command line unguarded (a sub-fetch of
  // `fetch --all`, another program's run) it is an option: "--upload-pack=..." runs a program.
  // A remote that has one already keeps it while only its URL changes.
  const bool named_anew = !form.old || name != form.old->first;
  // Renaming "origin" to "-x" is refused, while a remote already called "-x" can be saved again
  // under that name with another URL.
  if (named_anew && name.starts_with('-')) return {{}, "tree.remote.dash"};
  if (!form.old) return {{network_commands::add_remote(name, url)}, {}};
  const auto& [old_name, old_url] = *form.old;
  // edit_remote returns the whole list of commands itself, so it is not wrapped in braces like the
  // single commands above.
  return {network_commands::edit_remote(old_name, old_url, name, url), {}};
}

// An empty branch name is not refused here; it goes to add_worktree as it is.
FormJobs form_jobs(const asks::Worktree& form, const ulvo_gui::App& app) {
  return {{worktree_commands::add_worktree(form.path, trimmed(form.branch, app), form.new_branch)}, {}};
}

// The forms this Go serves; every other dialog has its own button.
template <class Form>
concept SubmittedForm = requires(const Form& form, const ulvo_gui::App& app) {
  { form_jobs(form, app) } -> std::same_as<FormJobs>;
};

}  // namespace

asks::Input new_form_input(const std::string& first, std::string_view placeholder_key, ulvo_gui::Window& window,
                           TreeContext& cx) {
  auto input = committing::identity_input(placeholder_key, first, window, cx);
  // A form holds several fields side by side: each keeps its own element state.
  input.update(cx.app(), [&](ulvo_components::forms::text::TextInput& state, ulvo_components::forms::text::TextInputContext&) {
    // The id comes from the placeholder key, so two fields of one form must not share a key.
    state.element_id = ulvo_gui::ElementId(std::string_view(placeholder_key));
  });
  return input;
}

void submit_ask_form(Ruvo& tree, TreeContext& cx) {
  if (!tree.ask) return;
  // Filled only when the ask has a form_jobs overload. A new overload has to be declared above the
  // SubmittedForm concept to be found; without one the form is silently ignored on submit.
  std::optional<std::pair<RepoId, FormJobs>> asked;
  std::visit(
      [&](const auto& form) {
        if constexpr (SubmittedForm<std::decay_t<decltype(form)>>) asked.emplace(form.repo, form_jobs(form, cx.app()));
      },
      *tree.ask);
  if (!asked) return;
  auto& [repo, submitted] = *asked;
  if (!submitted.refusal.empty()) {
    report_error(tree, tr(cx.app(), submitted.refusal), kRefusal, cx);
    return;
  }
  // The repository id and the jobs were copied out of the ask above, so nothing used below refers
  // into it once it is gone.
  tree.ask.reset();
  for (auto& argv : submitted.jobs) work::enqueue_job(tree, repo, asks::git_job(std::move(argv)), cx);
  cx.notify();
}

namespace {

// Opens a form bound to the current repository; nothing without one.
template <class Make>
void open_form(Ruvo& tree, TreeContext& cx, Make make) {
  if (!tree.current) return;
  asks::open_ask(tree, asks::Ask(make(*tree.current)), cx);
}

}  // namespace

void open_branch_form(Ruvo& tree, std::optional<std::string> start, ulvo_gui::Window& window, TreeContext& cx) {
  open_form(tree, cx, [&](RepoId repo) {
    // The box for switching to the new branch starts ticked.
    return asks::NewBranch{std::move(start), new_form_input("", "tree.branch.name", window, cx), repo, true};
  });
}

void open_tag_form(Ruvo& tree, std::optional<std::string> target, ulvo_gui::Window& window, TreeContext& cx) {
  open_form(tree, cx, [&](RepoId repo) {
    return asks::NewTag{std::move(target), new_form_input("", "tree.tag.name", window, cx),
                        new_form_input("", "tree.tag.message", window, cx), repo};
  });
}

void open_rename_form(Ruvo& tree, std::string branch, ulvo_gui::Window& window, TreeContext& cx) {
  open_form(tree, cx, [&](RepoId repo) {
    // The field is made before branch is moved from; made inside the braces after the move, it
    // could start out empty instead of with the old name.
    auto name = new_form_input(branch, "tree.branch.name", window, cx);
    return asks::Rename{std::move(branch), std::move(name), repo};
  });
}

void open_stash_form(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx) {
  open_form(tree, cx, [&](RepoId repo) {
    // Untracked files are left out until the user ticks the box.
    return asks::Stash{new_form_input("", "tree.stash.message", window, cx), repo, false};
  });
}

void open_remote_form(Ruvo& tree, std::optional<network::Remote> remote, ulvo_gui::Window& window, TreeContext& cx) {
  open_form(tree, cx, [&](RepoId repo) {
    std::optional<std::pair<std::string, std::string>> old;
    // Only the first URL is offered for editing; a remote without one starts with an empty field.
    if (remote) old.emplace(remote->name, remote->urls.empty() ? std::string() : remote->urls.front());
    auto name = new_form_input(old ? old->first : "", "tree.remote.name", window, cx);
    auto url = new_form_input(old ? old->second : "", "tree.remote.url", window, cx);
    return asks::Remote{std::move(old), std::move(name), std::move(url), repo};
  });
}

void open_upstream_chooser(Ruvo& tree, std::string branch, TreeContext& cx) {
  const OpenRepo* repo = current_repo(tree);
  // No current repository, refs that are not loaded and a list without remote branches all leave
  // items empty, and so end in the same refusal.
  const auto* refs = repo ? std::get_if<std::vector<hist::RefEntry>>(&repo->refs_state->refs) : nullptr;
  std::vector<std::string> items;
  if (refs) {
    for (const auto& ref : *refs)
      if (ref.kind == hist::RefKind::RemoteBranch) items.push_back(ref.short_name);
  }
  if (items.empty()) {
    report_error(tree, tr(cx.app(), "tree.upstream.none"), kRefusal, cx);
    return;
  }
  // Built before branch is moved into the ask. From here on repo cannot be null, because items has
  // entries only when a repository was found.
  std::string title = tr(cx.app(), "tree.upstream.title", {{"branch", branch}});
  asks::open_ask(tree,
           asks::Ask(asks::Choose{asks::ChoosePurpose::SetUpstream, std::move(branch), std::move(items), std::move(title),
                                  repo->id}),
           cx);
}

}  // namespace ulvo_tree::tree
