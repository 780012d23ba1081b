// The standing dialog drawn from its variant: the URL prompt, the discard and failure dialogs,
// the held confirmation, the forms and the identity dialog here, the previews in ask_previews.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "apps/ulvo-tree/src/dialogs/ask_previews.h"
#include "apps/ulvo-tree/src/dialogs/ask_slot.h"
#include "apps/ulvo-tree/src/workspace/committing/commit_commands.h"
#include "apps/ulvo-tree/src/workspace/committing/committing_state.h"
#include "apps/ulvo-tree/src/workspace/network/cloning.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/places/places_state.h"
#include "components/src/buttons/button.h"
#include "components/src/overlays/dialogs.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {

namespace button = ulvo_components::buttons::button;
namespace dialog = ulvo_components::overlays::dialog;
namespace dialogs = ulvo_components::overlays::dialogs;
namespace records = ulvo_components::data_display::records;
using ulvo_components::feedback::toast::ToastKind;
using ulvo_ui::i18n::tr;
using ulvo_ui::i18n::tr_count;

namespace {

// Returns an owned string, so the result does not depend on how long the text passed in lives.
std::string trimmed(std::string_view text) { return std::string(ulvo_base::trim_unicode_whitespace(text)); }

// Asks for the URL only; submitting it leads on to choosing the folder. The callbacks hold a weak
// handle to the tree, not a reference, because they run after this render has returned.
ulvo_gui::AnyElement clone_dialog(const asks::Clone& ask, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  auto weak = cx.weak_entity();
  auto prompt = dialogs::PromptDialog("tree-clone-url", tr(app, "tree.clone.title"), ask.url, asks::dismiss_callback(weak))
                    .label(tr(app, "tree.clone.url"))
                    .submit_label(tr(app, "tree.clone.next"));
  // The message is translated here and captured, because the validator is given only the text and
  // has no App to look a key up with. Text of nothing but whitespace counts as empty; nullopt lets
  // the text through.
  prompt = dialogs::prompt_dialog_validate(std::move(prompt),
                                           [empty = tr(app, "tree.clone.empty")](std::string_view text) -> std::optional<std::string> {
                                             if (trimmed(text).empty()) return empty;
                                             return std::nullopt;
                                           });
  // The validator only judges the text, so it is trimmed again here: " url " reaches
  // choose_clone_folder as "url". The input itself is captured and handed on with it.
  prompt = dialogs::prompt_dialog_on_submit(std::move(prompt), [weak, field = ask.url](std::string text, ulvo_gui::Window&,
                                                                                        ulvo_gui::App& owner) {
    with_tree(weak, owner, [&](Ruvo& state, TreeContext& tcx) { cloning::choose_clone_folder(state, trimmed(text), tcx, field); });
  });
  return ulvo_gui::AnyElement(std::move(prompt));
}

// The names an untracked folder's question lists before it says how many more there are.
constexpr std::size_t kDiscardNamesShown = 5;

// "{path} and the {n} files in it will be deleted…" with the first names and how many follow.
std::string folder_discard_message(const std::string& path, const recover::CleanPreview& listed,
                                  const ulvo_gui::App& app) {
  // With 8 files listed, 5 names are shown and the line after them says 3 more; with exactly 5,
  // all are shown and that line is left out.
  const std::size_t shown = std::min(listed.files.size(), kDiscardNamesShown);
  std::string names;
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) names.push_back('\n');
    // The lossy conversion is for display only. The clean job built in discard_dialog takes the
    // listed paths as they are, so a name that is not valid UTF-8 still reaches it unchanged.
    names.append(ulvo_base::utf8_lossy(listed.files[i]));
  }
  if (listed.files.size() > shown) {
    names.push_back('\n');
    names.append(tr(app, "tree.discard.more", {{"n", std::to_string(listed.files.size() - shown)}}));
  }
  // Both the count argument and {n} are the full number of files, not the number of names shown.
  return tr_count(app, "tree.discard.folder", listed.files.size(),
                  {{"path", path}, {"n", std::to_string(listed.files.size())}, {"names", names}});
}

// What a discard question says while it reads: how many files, once an untracked folder is listed.
std::string checking_message(const std::string& path, const asks::DiscardChecking& checking, const ulvo_gui::App& app) {
  // The optional is tested, not the number in it, so a folder listed with 0 files gets the
  // counting message and only an unfinished listing gets the plain one.
  if (!checking.files) return tr(app, "tree.discard.checking", {{"path", path}});
  return tr_count(app, "tree.discard.checking_files", *checking.files, {{"path", path}, {"n", std::to_string(*checking.files)}});
}

// ask.seen tells which stage the question is at: still reading (DiscardChecking), an untracked
// folder that has been listed (CleanPreview), or a single file (FileState). The message, the
// waiting state and the job are all derived from it, so a new alternative there needs a case in
// each.
ulvo_gui::AnyElement discard_dialog(const asks::Discard& ask, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  auto weak = cx.weak_entity();
  const std::string& path = ask.files.path;
  const auto* checking = std::get_if<asks::DiscardChecking>(&ask.seen);
  const auto* folder = std::get_if<recover::CleanPreview>(&ask.seen);
  // Only the single-file case looks at ask.files.untracked for its wording; the other two are
  // settled by what ask.seen holds.
  std::string message = checking ? checking_message(path, *checking, app)
                        : folder ? folder_discard_message(path, *folder, app)
                                 : tr(app, ask.files.untracked ? "tree.discard.untracked" : "tree.discard.tracked",
                                      {{"path", path}});
  std::string title = tr(app, "tree.discard.title", {{"path", path}});
  auto confirm = dialogs::ConfirmDialog("tree-discard", std::move(title), std::move(message), asks::dismiss_callback(weak))
                     .confirm_label(tr(app, "tree.discard.go"))
                     .danger(true)
                     .waiting(checking != nullptr);
  // While the question still reads, the dialog is returned with no confirm callback, since there
  // is nothing yet to build a job from. The return also guards the std::get below, which would
  // throw if ask.seen still held DiscardChecking.
  if (checking) return ulvo_gui::AnyElement(std::move(confirm));
  // A folder goes as a clean of exactly what was listed, with that job's re-check of every path
  // and of every file's content; a file only while it is as the question found it.
  job::Job discard = folder ? job::Job(job::CleanJob{folder->files, folder->folders, folder->seen})
                            : job::Job(job::DiscardJob{path, ask.files.untracked, std::get<job::FileState>(ask.seen)});
  // The repository handed over is the one stored in the ask, not whichever is current when the
  // button is pressed.
  return ulvo_gui::AnyElement(
      dialogs::confirm_dialog_on_confirm_callback(std::move(confirm), asks::enqueue_callback(weak, ask.repo, std::move(discard))));
}

// Shows a failure that has already happened, so it has an OK button and queues nothing. Its title
// and message come ready-made in the ask.
ulvo_gui::AnyElement failed_dialog(const asks::Failed& ask, TreeContext& cx) {
  auto weak = cx.weak_entity();
  auto alert = dialogs::AlertDialog("tree-failed", ToastKind::Danger, ask.title, ask.message, asks::dismiss_callback(weak))
                   .ok_label(tr(cx.app(), "tree.ok"));
  // The extra button appears only for a failure marked as one that setting a name and email may
  // cure. It opens the identity dialog, and needs the callback's window for that.
  if (ask.offers_identity) {
    alert = std::move(alert).action(tr(cx.app(), "tree.identity.open"),
                                    dialogs::shared_callback([weak](ulvo_gui::Window& window, ulvo_gui::App& app) {
                                      with_tree(weak, app, [&](Ruvo& state, TreeContext& tcx) {
                                        committing::open_identity_dialog(state, window, tcx);
                                      });
                                    }));
  }
  return ulvo_gui::AnyElement(std::move(alert));
}

// Stay keeps the program (or the tab) and what it holds; the other button goes without the draft.
ulvo_gui::AnyElement unkept_dialog(const asks::Unkept& ask, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  auto weak = cx.weak_entity();
  // A set ask.closing means one repository is being closed; an empty one means the whole program
  // is quitting. The texts here and the action in the callback below both turn on it, so they have
  // to change together.
  const bool closing = ask.closing.has_value();
  auto confirm = dialogs::ConfirmDialog("tree-unkept", tr(app, "tree.drafts.unkept.title"),
                                        tr(app, closing ? "tree.drafts.unkept.close" : "tree.drafts.unkept.quit",
                                           {{"error", ask.error}}),
                                        asks::dismiss_callback(weak))
                     .confirm_label(tr(app, closing ? "tree.drafts.unkept.close_go" : "tree.drafts.unkept.quit_go"))
                     .danger(true);
  // ask.closing is copied into the callback, because the ask this render was given may be gone by
  // the time of the click.
  return ulvo_gui::AnyElement(dialogs::confirm_dialog_on_confirm_callback(
      std::move(confirm), dialogs::shared_callback([weak, closing = ask.closing](ulvo_gui::Window&, ulvo_gui::App& owner) {
        if (!closing) {
          owner.quit();
          return;
        }
        // DraftOnClose::Lose carries the user's answer into close_repo: the repository closes
        // although its draft was not kept.
        with_tree(weak, owner, [&](Ruvo& state, TreeContext& tcx) { close_repo(state, *closing, tcx, DraftOnClose::Lose); });
      })));
}

// Draws a question whose title, message and button label were all prepared by the code that raised
// it. The button is styled as dangerous whatever the job is.
ulvo_gui::AnyElement held_dialog(const asks::Confirm& ask, TreeContext& cx) {
  auto weak = cx.weak_entity();
  auto confirm = dialogs::ConfirmDialog("tree-confirm", ask.title, ask.message, asks::dismiss_callback(weak))
                     .confirm_label(ask.go)
                     .danger(true);
  // The job and ask.after are queued together as one QueuedJob, so what is to follow the job is
  // not lost while the question stands.
  return ulvo_gui::AnyElement(
      dialogs::confirm_dialog_on_confirm_callback(std::move(confirm), asks::enqueue_callback(weak, ask.repo, tree::QueuedJob{ask.job, ask.after})));
}

// Writes a flag of the standing dialog only while it is still of the variant that drew the box.
template <class Form, class Flag>
asks::AskSetter flag_setter(Flag Form::*flag) {
  // The setter keeps a pointer to member, not the address of the flag, so it holds nothing that
  // dies with the ask and finds the field afresh in the ask it is given. A newer ask of the same
  // type does take the write.
  return [flag](asks::Ask& ask, bool on) {
    if (auto* form = std::get_if<Form>(&ask)) form->*flag = on;
  };
}

// A new branch's start point as its dialog names it: HEAD, a branch by its short name, a commit
// by its short id.
std::string start_point_text(const std::optional<std::string>& start) {
  // No start point stands for the commit that is checked out.
  if (!start) return "HEAD";
  // Only the folder is cut off, so slashes in the rest stay: "refs/heads/fix/menu" becomes
  // "fix/menu" and "refs/remotes/origin/main" becomes "origin/main". A ref outside these two
  // folders, such as "refs/tags/v1", is shown whole.
  for (std::string_view folder : {"refs/heads/", "refs/remotes/"})
    if (start->starts_with(folder)) return ulvo_base::controls_escaped(start->substr(folder.size()));
  // A full id is 40 hex digits with SHA-1 and 64 with SHA-256, hence the lower bound instead of an
  // exact length. Git prints ids in lower case; a shorter or upper-case string is taken as a name
  // and is not cut.
  const bool commit_id = start->size() >= 40 && std::ranges::all_of(*start, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
  // The id needs no escaping, as the test above has let through only digits and the letters a to
  // f.
  return commit_id ? start->substr(0, 7) : ulvo_base::controls_escaped(*start);
}

ulvo_gui::AnyElement new_branch_form(const asks::NewBranch& ask, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  std::vector<ulvo_gui::AnyElement> extra;
  // The state of the box lives in the ask: it is drawn from switch_to, the setter writes switch_to
  // back, and form_jobs reads it on submit.
  extra.push_back(asks::check_row("tree-branch-switch", "tree.branch.switch", ask.switch_to, flag_setter(&asks::NewBranch::switch_to), cx));
  // Where the branch will start, named before its name is asked.
  auto rows = records::description_list_row_text(records::DescriptionList(), tr(app, "tree.branch.start"),
                                                 start_point_text(ask.start));
  return asks::form_dialog("tree-new-branch", tr(app, "tree.branch.title"), tr(app, "tree.branch.create"),
                     asks::form_row(std::move(rows), tr(app, "tree.branch.name"), ask.name), std::move(extra), ask.name,
                     cx);
}

// The inner form_row runs first, so the name stands above the message. Only the name is required:
// form_jobs passes an empty message on.
ulvo_gui::AnyElement new_tag_form(const asks::NewTag& ask, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  auto rows = asks::form_row(asks::form_row(records::DescriptionList(), tr(app, "tree.tag.name"), ask.name), tr(app, "tree.tag.message"),
                       ask.message);
  return asks::form_dialog("tree-new-tag", tr(app, "tree.tag.title"), tr(app, "tree.tag.create"), std::move(rows), {}, ask.name, cx);
}

// The title uses old_name and not the field, so it goes on naming the branch being renamed while
// the user types the new name.
ulvo_gui::AnyElement rename_form(const asks::Rename& ask, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  return asks::form_dialog("tree-rename", tr(app, "tree.rename.title", {{"name", ask.old_name}}), tr(app, "tree.rename.go"),
                     asks::form_row(records::DescriptionList(), tr(app, "tree.branch.name"), ask.name), {}, ask.name, cx);
}

// The message may stay empty, as form_jobs has no refusal for a stash.
ulvo_gui::AnyElement stash_form(const asks::Stash& ask, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  std::vector<ulvo_gui::AnyElement> extra;
  extra.push_back(asks::check_row("tree-stash-untracked", "tree.stash.untracked", ask.include_untracked,
                            flag_setter(&asks::Stash::include_untracked), cx));
  return asks::form_dialog("tree-stash", tr(app, "tree.stash.title"), tr(app, "tree.stash.go"),
                     asks::form_row(records::DescriptionList(), tr(app, "tree.stash.message"), ask.message), std::move(extra),
                     ask.message, cx);
}

// ask.old holds the remote's name and URL from before the edit, and its absence makes this a form
// for adding one. The title takes the old name, so typing in the name field does not change it.
ulvo_gui::AnyElement remote_form(const asks::Remote& ask, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  std::string title = ask.old ? tr(app, "tree.remote.edit", {{"name", ask.old->first}}) : tr(app, "tree.remote.add");
  auto rows = asks::form_row(asks::form_row(records::DescriptionList(), tr(app, "tree.remote.name"), ask.name), tr(app, "tree.remote.url"),
                       ask.url);
  return asks::form_dialog("tree-remote", std::move(title), tr(app, "tree.remote.save"), std::move(rows), {}, ask.name, cx);
}

// The path is already settled when this form opens, so it is only shown in the title; the field
// asks for the branch. The title's text may be lossy, but the job takes ask.path itself.
ulvo_gui::AnyElement worktree_form(const asks::Worktree& ask, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  std::vector<ulvo_gui::AnyElement> extra;
  extra.push_back(asks::check_row("tree-worktree-new", "tree.worktree.new", ask.new_branch, flag_setter(&asks::Worktree::new_branch), cx));
  return asks::form_dialog("tree-worktree", tr(app, "tree.worktree.title", {{"path", ulvo_base::utf8_lossy(ask.path.native())}}),
                     tr(app, "tree.worktree.go"), asks::form_row(records::DescriptionList(), tr(app, "tree.worktree.branch"), ask.branch),
                     std::move(extra), ask.branch, cx);
}

// There is no default case, so a compiler that warns about unhandled enumerators can point out a
// newly added place. Unset, and a value that matches no enumerator, end at the last return.
std::string_view identity_place_key(committing::IdentityPlace place) {
  switch (place) {
    case committing::IdentityPlace::Repository: return "tree.identity.from.repository";
    case committing::IdentityPlace::AllRepositories: return "tree.identity.from.all";
    case committing::IdentityPlace::Unset: break;
  }
  return "tree.identity.from.unset";
}

// Builds its own frame instead of using form_dialog, because saving goes through
// committing::save_identity and not through a queued job from submit_ask_form. That function has
// no form_jobs overload for asks::Identity and would do nothing with it.
ulvo_gui::AnyElement identity_dialog(const asks::Identity& ask, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  auto weak = cx.weak_entity();
  // Where the shown name and email come from, over the fields that show them.
  auto rows = records::description_list_row_text(records::DescriptionList(), tr(app, "tree.identity.from"),
                                                 tr(app, identity_place_key(ask.shown_place)));
  rows = asks::form_row(asks::form_row(std::move(rows), tr(app, "tree.identity.name"), ask.name), tr(app, "tree.identity.email"),
                        ask.email);
  // A click outside the dialog does not close it, so a stray one cannot throw away what was typed.
  dialog::Dialog frame =
      dialog::Dialog("tree-identity", tr(app, "tree.identity.title"), asks::dismiss_callback(weak)).scrim_closes(false);
  frame = dialog::dialog_child(std::move(frame), std::move(rows));
  frame = dialog::dialog_child(std::move(frame), asks::check_row("tree-identity-global", "tree.identity.global", ask.global,
                                                           flag_setter(&asks::Identity::global), cx));
  // The name field gets the focus when the dialog opens.
  frame = dialog::dialog_focus_first(std::move(frame), ask.name.read(app).focus_handle);
  // Enter saves from either field.
  frame = dialog::dialog_enter_field(std::move(frame), ask.email.read(app).focus_handle);
  // The close handle is left unused here and in the Save button below: neither closes the dialog
  // itself, and both leave the outcome to save_identity. Keep the two calling the same function,
  // so that Enter and the button cannot drift apart.
  frame = dialog::dialog_on_enter(std::move(frame), [weak](const dialog::CloseHandle&, ulvo_gui::Window&, ulvo_gui::App& owner) {
    with_tree(weak, owner, [](Ruvo& state, TreeContext& tcx) { committing::save_identity(state, tcx); });
  });
  frame = dialog::dialog_action(std::move(frame), asks::cancel_action("tree-identity-cancel", tr(app, "tree.cancel")));
  // The label is translated now and captured, because the builder receives only a close handle and
  // has no App.
  frame = dialog::dialog_action(std::move(frame), [weak, label = tr(app, "tree.identity.save")](dialog::CloseHandle) {
    return ulvo_gui::AnyElement(run_on_click(button::Button("tree-identity-save", label).variant(button::ButtonVariant::Primary),
                                             weak, [](Ruvo& state, ulvo_gui::Window&, TreeContext& tcx) { committing::save_identity(state, tcx); }));
  });
  return ulvo_gui::AnyElement(std::move(frame));
}

}  // namespace

// Builds the element from the ask as it stands at this render, so a change to the ask shows up
// only when the tree is drawn again. It does not alter the ask; the callbacks attached to the
// dialogs do.
ulvo_gui::AnyElement render_ask(Ruvo& tree, ulvo_gui::Window&, TreeContext& cx) {
  if (!tree.ask) return {};
  return std::visit(
      [&](const auto& ask) -> ulvo_gui::AnyElement {
        using A = std::decay_t<decltype(ask)>;
        // The visitor is compiled once for each alternative, so the tests must be if constexpr:
        // with a plain if, each dialog function would have to accept every type of ask. The last
        // branch names no type, so a new alternative without a branch of its own goes to
        // locked_dialog and fails to compile there unless that function accepts it.
        if constexpr (std::is_same_v<A, asks::Clone>) return clone_dialog(ask, cx);
        else if constexpr (std::is_same_v<A, asks::Discard>) return discard_dialog(ask, cx);
        else if constexpr (std::is_same_v<A, asks::Failed>) return failed_dialog(ask, cx);
        else if constexpr (std::is_same_v<A, asks::Confirm>) return held_dialog(ask, cx);
        else if constexpr (std::is_same_v<A, asks::NewBranch>) return new_branch_form(ask, cx);
        else if constexpr (std::is_same_v<A, asks::NewTag>) return new_tag_form(ask, cx);
        else if constexpr (std::is_same_v<A, asks::Rename>) return rename_form(ask, cx);
        else if constexpr (std::is_same_v<A, asks::Identity>) return identity_dialog(ask, cx);
        else if constexpr (std::is_same_v<A, asks::Stash>) return stash_form(ask, cx);
        else if constexpr (std::is_same_v<A, asks::Remote>) return remote_form(ask, cx);
        else if constexpr (std::is_same_v<A, asks::Worktree>) return worktree_form(ask, cx);
        else if constexpr (std::is_same_v<A, asks::ForcePush>) return force_push_dialog(ask, cx);
        else if constexpr (std::is_same_v<A, asks::Choose>) return choose_dialog(ask, cx);
        else if constexpr (std::is_same_v<A, asks::Clean>) return clean_dialog(ask, cx);
        else if constexpr (std::is_same_v<A, asks::MoveBranch>) return move_branch_dialog(ask, cx);
        else if constexpr (std::is_same_v<A, asks::Unkept>) return unkept_dialog(ask, cx);
        else return locked_dialog(ask, cx);
      },
      *tree.ask);
}

}  // namespace ulvo_tree::tree
