/*
 * Builds the settings window's view and carries each edit from a control to the settings files.
 * Segmented controls and switches save straight from their handlers, while the two text fields go
 * through author_changed and git_path_changed, which take a ticket from a counter and spawn a
 * coroutine. That coroutine holds the view weakly and reports back once the save has ended. The
 * last_saved_* fields tie these paths together: they decide whether a text counts as changed,
 * whether another author may replace the field's text, and whether the window may close at once.
 * Because tickets are raised on the UI side before the work starts, a slow older save can be told
 * from a newer one.
 */
#include "libs/ulvo-ui/settings/window.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <tuple>
#include <utility>

#include "components/src/buttons/segmented.h"
#include "components/src/feedback/messages.h"
#include "components/src/forms/input.h"
#include "components/src/forms/switch.h"
#include "components/src/settings/appearance.h"
#include "components/src/settings/section.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/dispatch.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/keystroke.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-platform/git.h"
#include "libs/ulvo-platform/settings.h"
#include "libs/ulvo-platform/user.h"
#include "libs/ulvo-ui/commands.h"
#include "libs/ulvo-ui/i18n.h"
#include "libs/ulvo-ui/run.h"
#include "libs/ulvo-ui/settings.h"
#include "libs/ulvo-ui/settings/autosave.h"
#include "libs/ulvo-ui/shell.h"
#include "libs/ulvo-ui/theme.h"

namespace ulvo_ui::settings::window {

namespace {

namespace platform = ulvo_platform::settings;
using ulvo_components::buttons::segmented::SegmentedControl;
using ulvo_components::buttons::segmented::segmented_on_change;
using ulvo_components::buttons::segmented::segmented_option;
using ulvo_components::feedback::messages::Banner;
using ulvo_components::feedback::toast::ToastKind;
using ulvo_components::forms::input::Input;
using ulvo_components::forms::switch_::Switch;
using ulvo_components::forms::text::TextInputEvent;
using ulvo_components::settings::appearance::ThemeChoice;
using ulvo_components::settings::appearance::ThemeSelector;
using ulvo_components::settings::section::IconName;
using ulvo_components::settings::section::SettingsRow;
using ulvo_components::settings::section::SettingsSection;
using ulvo_gui::AnyElement;
using ulvo_gui::into_any;

// Text fields take the room a path or a name needs; left alone they would shrink to nothing.
AnyElement field(const ulvo_gui::Entity<TextInput>& input, bool invalid) {
  return into_any(ulvo_gui::div().w(ulvo_gui::rems(18)).flex().flex_col().child(Input(input).invalid(invalid)));
}

// Goes by the order of the enumerators: an app numbered at or below UlvoPDF counts as a document
// application. Adding or moving an App value can therefore change which applications get the
// Documents page.
bool is_document_app(App app) { return static_cast<std::uint8_t>(app) <= static_cast<std::uint8_t>(App::UlvoPDF); }

// fetch_add returns the value before the addition, so the 1 is added again to get the counter's
// new value: the first call on a fresh counter returns 1 and leaves 1 stored. A ticket is current
// for as long as the counter still equals it.
std::uint64_t next_ticket(const Counter& counter) { return counter->fetch_add(1) + 1; }

ulvo_gui::Entity<TextInput> new_field(ulvo_gui::ElementId id, std::string placeholder, const std::string& text,
                                      ulvo_gui::Window& window, ulvo_gui::App& app) {
  auto input = app.new_entity<TextInput>([&](ulvo_gui::Context<TextInput>& cx) {
    TextInput field = ulvo_components::forms::text::text_input_placeholder(
        ulvo_components::forms::text::text_input_new(window, cx), std::move(placeholder));
    field.element_id = id;
    return field;
  });
  // The text is set on the finished entity, and new_settings_view subscribes its listeners after
  // this returns, so filling the field does not run them.
  input.update(app, [&](TextInput& field, ulvo_gui::Context<TextInput>& cx) {
    ulvo_components::forms::text::text_input_set_text(field, text, cx);
  });
  return input;
}

// The listener of a field: only submitting and leaving count as an edit.
template <void (*Changed)(SettingsView&, ViewContext&)>
ulvo_gui::Subscription on_edit(ViewContext& cx, const ulvo_gui::Entity<TextInput>& field) {
  return cx.subscribe<TextInputEvent>(
      field, [](SettingsView& view, ulvo_gui::Entity<TextInput>, const TextInputEvent& event, ViewContext& context) {
        // Submitting and then leaving the field calls Changed twice. The second call does no harm:
        // it takes a newer ticket, and saves again only if the text still differs from the last
        // saved one.
        if (event == TextInputEvent::Submitted || event == TextInputEvent::Blurred) Changed(view, context);
      });
}

// Maps a setting's number to the string stored in the settings: 1 gives `one`, 2 gives `two`, and
// 0 or anything else gives `system`. A language numbered 1 becomes "en-US", for example. The
// arguments must therefore follow the order of the enumerators.
template <class Choice>
std::string choice_text(Choice value, const char* system, const char* one, const char* two) {
  switch (static_cast<std::uint8_t>(value)) {
    case 1: return one;
    case 2: return two;
    default: return system;
  }
}

// Saves without a ticket, so quick changes of one control are not ordered by this code. Detaching
// lets the save run on with no owner, and its result is not looked at here; banners() draws
// whatever Current lists as unsaved.
void save_choice(std::string key, nlohmann::ordered_json value, ulvo_gui::App& app) {
  save_shared_setting(std::move(key), std::move(value), std::nullopt, app).detach();
}

// Each option is a pair of stored value and shown label. The value is what gets saved under `key`,
// so the values must be spelled like the strings choice_text returns for `chosen`.
AnyElement choice_control(ulvo_gui::ElementId id, std::string key, std::string chosen,
                          const std::vector<std::pair<std::string, std::string>>& options) {
  SegmentedControl control(id, std::move(chosen));
  // The control is moved into segmented_option and taken back from its result, so the assignment
  // is what keeps each added option.
  for (const auto& [value, label] : options) control = segmented_option(std::move(control), value, label);
  return into_any(segmented_on_change(std::move(control), [key = std::move(key)](const std::string& value, ulvo_gui::Window&,
                                                                                  ulvo_gui::App& app) {
    save_choice(key, value, app);
  }));
}

// `on` is the state at render time and `name` the text that names the switch. A change is saved as
// a JSON boolean under `key`, not as a string as in choice_control.
AnyElement switch_control(ulvo_gui::ElementId id, bool on, std::string name, std::string key) {
  return into_any(Switch(id, on).name(std::move(name)).on_change([key = std::move(key)](bool value, ulvo_gui::Window&,
                                                                                         ulvo_gui::App& app) {
    save_choice(key, value, app);
  }));
}

// `label` and `description` are translation keys, looked up on each call, so a row built after a
// language change has the new texts. Without a description the row gets none, rather than an empty
// one.
AnyElement row(const ulvo_gui::App& app, const char* label, std::optional<const char*> description, AnyElement control) {
  std::optional<std::string> text;
  if (description) text = i18n::tr(app, *description);
  return into_any(SettingsRow(i18n::tr(app, label), std::move(text), std::move(control)));
}

AnyElement general_page(const ulvo_gui::App& app) {
  const auto& settings = app.global<Current>().settings;
  using platform::Appearance;
  // An appearance other than Light or Dark is shown as System.
  const ThemeChoice theme = settings.appearance == Appearance::Light  ? ThemeChoice::Light
                            : settings.appearance == Appearance::Dark ? ThemeChoice::Dark
                                                                      : ThemeChoice::System;
  std::vector<AnyElement> rows;
  rows.push_back(row(app, "settings.appearance", std::nullopt,
                     into_any(ThemeSelector("settings-appearance", theme, [](ThemeChoice choice, ulvo_gui::Window&,
                                                                              ulvo_gui::App& cx) {
                       // The choice is handed on as its number, so choose_appearance depends on
                       // the order of the ThemeChoice values.
                       theme::choose_appearance(static_cast<std::size_t>(choice), cx);
                     }))));
  // The three strings given to choice_text are the same as the option values below; changing one
  // list without the other would leave the current language matching no option. The two language
  // names are left untranslated, so that readers can find their own language whatever the current
  // one is.
  rows.push_back(row(app, "settings.language", "settings.language.next",
                     choice_control("settings-language", "language",
                                    choice_text(settings.language, "system", "en-US", "zh-CN"),
                                    {{"system", i18n::tr(app, "settings.language.system")},
                                     {"en-US", "English"},
                                     {"zh-CN", "简体中文"}})));
  rows.push_back(row(app, "settings.motion", std::nullopt,
                     choice_control("settings-motion", "motion", choice_text(settings.motion, "system", "reduce", "full"),
                                    {{"system", i18n::tr(app, "settings.motion.system")},
                                     {"reduce", i18n::tr(app, "settings.motion.reduce")},
                                     {"full", i18n::tr(app, "settings.motion.full")}})));
  rows.push_back(row(app, "settings.updates", "settings.updates.hint",
                     switch_control("settings-updates", settings.check_updates, i18n::tr(app, "settings.updates"),
                                    "check_updates")));
  // As last learned (a render reads no folder): the row goes once the desktop-theme folder does.
  if (app.has_global<theme::OmarchyFolder>() && app.global<theme::OmarchyFolder>().present) {
    rows.push_back(row(app, "settings.omarchy", std::nullopt,
                       switch_control("settings-omarchy", settings.omarchy_sync, i18n::tr(app, "settings.omarchy"),
                                      "omarchy_sync")));
  }
  return into_any(SettingsSection(std::move(rows), i18n::tr(app, "settings.general"), std::nullopt));
}

AnyElement documents_page(const SettingsView& view, ulvo_gui::App& app) {
  std::vector<AnyElement> rows;
  rows.push_back(row(app, "settings.author", "settings.author.hint", field(view.author_input, false)));
  // has_global is asked first, so an application that has set up no Autosave shows the switch as
  // off.
  const bool autosave = app.has_global<autosave::Autosave>() && app.global<autosave::Autosave>().enabled;
  rows.push_back(row(app, "settings.autosave", "settings.autosave.hint",
                     into_any(Switch("settings-autosave", autosave)
                                  .name(i18n::tr(app, "settings.autosave"))
                                  .on_change([](bool on, ulvo_gui::Window&, ulvo_gui::App& cx) {
                                    autosave::set_autosave(on, cx);
                                    // The view observes Current, not Autosave, so the redraw that
                                    // shows the new switch state is asked for here.
                                    cx.refresh_windows();
                                  }))));
  return into_any(SettingsSection(std::move(rows), i18n::tr(app, "settings.documents"), std::nullopt));
}

AnyElement git_page(const SettingsView& view, const ulvo_gui::App& app) {
  // page_list offers "git" only when git_input is set, so coming here without it means that `page`
  // was set by some other path. The check must stay ahead of the dereference below.
  if (!view.git_input) ulvo_base::fatal("the git section is UlvoTree's");
  std::vector<AnyElement> rows;
  // The field is marked invalid exactly while git_error is set, so the mark and the banner below
  // appear and go together.
  rows.push_back(row(app, "settings.git.path", "settings.git.hint",
                     field(*view.git_input, view.git_error.has_value())));
  if (view.git_error) rows.push_back(into_any(Banner("settings-git-error", ToastKind::Danger, *view.git_error)));
  return into_any(SettingsSection(std::move(rows), i18n::tr(app, "settings.git"), std::nullopt));
}

// Each entry holds the label, the page id and the icon. The ids must match the strings compared in
// SettingsView::render, where an unknown id falls through to the general page.
std::vector<std::tuple<std::string, std::string, IconName>> page_list(const SettingsView& view, const ulvo_gui::App& app) {
  std::vector<std::tuple<std::string, std::string, IconName>> pages;
  pages.emplace_back(i18n::tr(app, "settings.general"), "general", IconName::Settings);
  if (is_document_app(view.app)) pages.emplace_back(i18n::tr(app, "settings.documents"), "documents", IconName::FileText);
  if (view.git_input) pages.emplace_back(i18n::tr(app, "settings.git"), "git", IconName::GitBranch);
  pages.emplace_back(i18n::tr(app, "settings.storage"), "storage", IconName::HardDrive);
  pages.emplace_back(i18n::tr(app, "settings.diagnostics"), "diagnostics", IconName::Bug);
  return pages;
}

std::vector<AnyElement> banners(const ulvo_gui::App& app) {
  const Current& current = app.global<Current>();
  std::vector<AnyElement> out;
  auto add = [&](ulvo_gui::ElementId id, const char* key, const std::string& error) {
    out.push_back(into_any(Banner(id, ToastKind::Danger, i18n::tr(app, key, {{"error", error}}))));
  };
  if (current.unreadable) add("settings-unreadable", "settings.unreadable", *current.unreadable);
  // The key is made part of the element id here and in the next loop, so that several banners
  // shown at once keep distinct ids.
  for (const auto& [key, error] : current.app_unreadable)
    add(ulvo_gui::ElementId("settings-app-unreadable-" + key), "settings.app_unreadable", error);
  for (const auto& [key, error] : current.unsaved)
    add(ulvo_gui::ElementId("settings-unsaved-" + key), "settings.unsaved", error);
  return out;
}

// The parameters are taken by value because the coroutine still uses them after the co_await, when
// the caller's copies are gone. `text` is copied into the save, not moved, since it is needed
// again to record what was saved.
ulvo_gui::Task<void> finish_author_save(std::string text, SaveTicket ticket, ulvo_gui::WeakEntity<SettingsView> weak,
                                        ulvo_gui::AsyncApp cx) {
  ulvo_gui::Task<bool> save = save_shared_setting("author", text, std::move(ticket), cx.app());
  const bool written = co_await std::move(save);
  // last_saved_author keeps its old value when nothing was written, so submitting the same text
  // again still counts as a change and is tried once more.
  if (!written) co_return;
  weak.update(cx.app(), [&](SettingsView& view, ViewContext&) { view.last_saved_author = text; });
}

ulvo_gui::Task<void> finish_git_save(std::string path, Counter saves, std::uint64_t ticket,
                                     ulvo_gui::WeakEntity<SettingsView> weak, ulvo_gui::AsyncApp cx) {
  // The job captures copies and the shared counter but nothing of the view, because it runs on a
  // background thread while the view belongs to the UI.
  auto job = [path, saves, ticket] { return save_git_setting(path, saves, ticket); };
  ulvo_base::Result<bool> result = co_await cx.background().spawn(job);
  // The answer is applied through the weak handle after the background work has ended, so a
  // running check does not keep the view of a closed window alive.
  weak.update(cx.app(), [&](SettingsView& view, ViewContext& context) {
    apply_git_result(view, path, ticket, std::move(result), context);
  });
}

bool closes_window(const ulvo_gui::Keystroke& keystroke) {
  // Both keystrokes are parsed on the first call and kept. The results are dereferenced unchecked,
  // so a changed literal must still be one that parse accepts.
  static const ulvo_gui::Keystroke escape = *ulvo_gui::Keystroke::parse("escape");
  static const ulvo_gui::Keystroke close = *ulvo_gui::Keystroke::parse("secondary-w");
  return keystroke == escape || keystroke == close;
}

}  // namespace

void install_settings_listener(App app, ulvo_gui::App& cx) {
  ulvo_gui::on_global_action<office::OpenSettings>(cx, [app](const office::OpenSettings&, ulvo_gui::App& owner,
                                                            ulvo_gui::Propagation&) { open_settings_window(app, owner); })
      .detach();
}

void open_settings_window(App app, ulvo_gui::App& cx) {
  // The global stays set after its window has closed, so its presence alone does not mean that a
  // window is open; activate_window settles that.
  if (cx.has_global<SettingsWindow>()) {
    // A window the user closed answers "window not found": a fresh one opens then.
    if (ulvo_gui::activate_window(cx, cx.global<SettingsWindow>().window)) return;
  }
  ulvo_gui::WindowOptions options = run::window_options(app, cx, kWindowWidth, kWindowHeight);
  // Shell::render sets the window's title again when it draws, so this one counts for the time
  // before the first render.
  if (options.client_decorations) options.title = i18n::tr(cx, "settings.title");
  ulvo_gui::Window& window = ulvo_gui::open_window(cx, std::move(options), [app](ulvo_gui::Window& w, ulvo_gui::App& owner) {
    return ulvo_gui::AnyView(new_settings_view(app, w, owner));
  });
  // Replaces the id of an earlier, closed window, so the next open request finds this one.
  cx.set_global(SettingsWindow{window.id()});
}

ulvo_gui::Entity<SettingsView> new_settings_view(App app, ulvo_gui::Window& window, ulvo_gui::App& cx) {
  std::string full_name;
  // The account name serves only as the placeholder of the author field. A failure is logged and
  // leaves the placeholder empty, and the name is not saved as the author.
  if (auto name = ulvo_platform::user::user_full_name()) {
    full_name = *name;
  } else {
    ulvo_base::log::warn(kLogTarget, "settings: no account name: {}", name.error().chain());
  }
  // The same copy fills the field and last_saved_author. Starting out equal is what marks the
  // field as unedited for follow_shared_author and author_changed.
  const std::string author = cx.global<Current>().settings.author;
  // Stable ids: the labels change with the language.
  auto author_input = new_field("settings-author", full_name, author, window, cx);
  std::optional<ulvo_gui::Entity<TextInput>> git_input;
  std::optional<std::string> git_error;
  std::optional<std::string> last_saved_git;
  if (app == App::UlvoTree) {
    auto stored = read_git_setting();
    if (stored) {
      // A program that was read but is not set is kept as an empty string, while a failed read
      // leaves last_saved_git without a value. The two must stay apart, as the first is a known
      // state and the second is not.
      last_saved_git = *stored;
    } else {
      ulvo_base::log::error(kLogTarget, "settings: the Git setting is unreadable: {}", stored.error().chain());
      git_error = i18n::tr(cx, "settings.unreadable", {{"error", stored.error().chain()}});
    }
    git_input = new_field("settings-git-path", "", last_saved_git.value_or(std::string()), window, cx);
  }
  auto view = cx.new_entity<SettingsView>([&](ViewContext& vc) {
    SettingsView state;
    state.app = app;
    state.author_input = author_input;
    state.last_saved_author = author;
    state.git_input = git_input;
    state.git_error = git_error;
    state.last_saved_git = last_saved_git;
    // The subscriptions are stored in the view itself, so they last as long as it does.
    state.subscriptions.push_back(on_edit<author_changed>(vc, author_input));
    state.subscriptions.push_back(vc.observe_global<Current>(
        [](SettingsView& self, ViewContext& context) { follow_shared_author(self, context); }));
    if (git_input) state.subscriptions.push_back(on_edit<git_path_changed>(vc, *git_input));
    return state;
  });
  // render hands this focus handle to the Shell, which sits inside the element with the key
  // listener, so the closing keys can work before the user has clicked anything.
  view.read(cx).focus.focus(window);
  return view;
}

AnyElement SettingsView::render(ulvo_gui::Window&, ViewContext& cx) {
  ulvo_gui::App& app = cx.app();
  const auto self = cx.entity();
  AnyElement section;
  // The general page is the fallback for "general" and for an id that matches none of the
  // branches.
  if (page == "git") {
    section = git_page(*this, app);
  } else if (page == "storage") {
    section = storage::storage_section(*this, self, app);
  } else if (page == "documents") {
    section = documents_page(*this, app);
  } else if (page == "diagnostics") {
    section = diagnostics::diagnostics_section(*this, self, app);
  } else {
    section = general_page(app);
  }
  auto layout = ulvo_components::settings::section::settings_layout_new(
                    "settings", page_list(*this, app), page,
                    [self](const std::string& id, ulvo_gui::Window&, ulvo_gui::App& owner) {
                      self.update(owner, [&](SettingsView& view, ViewContext& context) {
                        switch_settings_page(view, id, context);
                      });
                    })
                    .content(std::move(section));
  // The page keeps 1 rem clear of the window's edges and scrolls when the window is short; the
  // layout's own gaps stand as they are.
  auto page_area = ulvo_gui::div()
                       .id("settings-page")
                       .flex()
                       .flex_col()
                       .flex_1()
                       .min_h(ulvo_gui::px(0))
                       .p(ulvo_gui::rems(1))
                       .overflow_y_scroll()
                       .children(banners(app))
                       .child(std::move(layout));
  // Without a menu bar the Shell also leaves out the offer of a newer release and does not react
  // to F10, since both depend on the same flag. The close button takes the same path as the
  // closing keys, so a typed Git program is checked either way.
  auto frame = shell::Shell(i18n::tr(app, "settings.title"), focus)
                   .menu_bar(false)
                   .on_close([self](ulvo_gui::Window& window, ulvo_gui::App& owner) {
                     self.update(owner, [&](SettingsView& view, ViewContext& context) { ask_to_close(view, window, context); });
                   })
                   .child(std::move(page_area));
  // Ctrl+W and Escape close this window when no control inside took the key (an open list or the
  // storage question takes Escape itself).
  auto root = ulvo_gui::div()
                  .id("settings-window")
                  .size_full()
                  .on_key_down([self](const ulvo_gui::KeyDownEvent& event, ulvo_gui::Propagation& propagation,
                                      ulvo_gui::Window& window, ulvo_gui::App& owner) {
                    // Other keys return before stop_propagation, so they travel on as if this
                    // listener were not there.
                    if (!closes_window(event.keystroke)) return;
                    ulvo_base::log::info(kLogTarget, "settings: the window is closed by {}", event.keystroke.text());
                    propagation.stop_propagation();
                    self.update(owner, [&](SettingsView& view, ViewContext& context) { ask_to_close(view, window, context); });
                  })
                  .child(std::move(frame));
  // The question is added after the frame, as a later child of the root, and is there only while
  // `ask` names a store.
  if (ask) root = std::move(root).child(storage::storage_question(*ask, self, app));
  return into_any(std::move(root));
}

void switch_settings_page(SettingsView& view, std::string page, ViewContext& cx) {
  // Refreshed before the page changes, so the first render of the page already works from the new
  // state. Picking the page that is already shown refreshes it too.
  if (page == "diagnostics") diagnostics::refresh_diagnostics_page(view, cx);
  if (page == "storage") storage::refresh_storage_page(view, cx);
  view.page = std::move(page);
  cx.notify();
}

void author_changed(SettingsView& view, ViewContext& cx) {
  std::string text = view.author_input.read(cx.app()).text;
  // Raised even when nothing is saved, so that an author save still in flight is overtaken.
  const std::uint64_t ticket = next_ticket(view.author_saves);
  // Suppose "Ann" is saved and the user submits "Bob", which takes ticket 1. If "Ann" is put back
  // before that save ends, this call takes ticket 2 and returns here, and ticket 1 is no longer
  // current. Returning before taking the ticket would let "Bob" be saved while the field shows
  // "Ann".
  if (text == view.last_saved_author) return;
  // The ticket carries a shared pointer to the counter, so the save can still compare the two
  // after the view is gone.
  SaveTicket save{view.author_saves, ticket};
  cx.spawn([text = std::move(text), save](ulvo_gui::WeakEntity<SettingsView> weak, ulvo_gui::AsyncApp async) {
      return finish_author_save(text, save, std::move(weak), async);
    }).detach();
}

void follow_shared_author(SettingsView& view, ViewContext& cx) {
  const std::string& latest = cx.app().global<Current>().settings.author;
  if (latest == view.last_saved_author) return;
  // A field counts as unedited while its text equals the last saved author. With "Ann" saved and
  // "Bob" arriving, a field showing "Ann" turns to "Bob", while one showing "An" is left alone. In
  // that case last_saved_author stays "Ann" too, so the typed text still counts as a change when
  // it is submitted.
  if (view.author_input.read(cx.app()).text != view.last_saved_author) return;  // the user's edit stays
  // Recorded along with the field's text, so that leaving the field later does not save the
  // followed author as if the user had typed it.
  view.last_saved_author = latest;
  view.author_input.update(cx.app(), [&](TextInput& field, ulvo_gui::Context<TextInput>& fcx) {
    ulvo_components::forms::text::text_input_set_text(field, latest, fcx);
  });
}

void git_path_changed(SettingsView& view, ViewContext& cx) {
  // git_input must be set here. Both callers see to that: the listener is installed only with the
  // field, and ask_to_close tests for it first.
  std::string path = view.git_input->read(cx.app()).text;
  // Taken before the comparison, so going back to the saved path also overtakes a check still
  // running for another one; apply_git_result then drops the late answer.
  const std::uint64_t ticket = next_ticket(view.git_saves);
  // Known from the last read or save: the UI thread reads no file for it.
  if (view.last_saved_git == path) {
    // The error was about a path the field no longer holds, so it goes without a new check.
    view.git_error.reset();
    cx.notify();
    return;
  }
  Counter saves = view.git_saves;
  cx.spawn([path = std::move(path), saves, ticket](ulvo_gui::WeakEntity<SettingsView> weak, ulvo_gui::AsyncApp async) {
      return finish_git_save(path, saves, ticket, std::move(weak), async);
    }).detach();
}

void ask_to_close(SettingsView& view, ulvo_gui::Window& window, ViewContext& cx) {
  // Leaving the field on close would check the program only once nothing is left to say why
  // it was refused.
  if (view.git_input && view.last_saved_git != view.git_input->read(cx.app()).text) {
    // The window is remembered by id, not by pointer, because it may be gone by the time the check
    // ends.
    view.close_when_saved = window.id();
    // This takes a new ticket even if leaving the field has just started a check of the same path,
    // so the answer to this later check is the one that decides about closing.
    git_path_changed(view, cx);
    return;
  }
  window.close();
}

ulvo_base::Result<std::string> read_git_setting() {
  auto file = platform::app_settings_file(App::UlvoTree);
  if (!file) return file.error();
  auto loaded = platform::load_settings(*file);
  if (!loaded) return loaded.error();
  auto found = loaded->find("git");
  // A file without the key is the normal state of an unset program, so it gives an empty string
  // and no error.
  if (found == loaded->end()) return std::string();
  if (!found->is_string()) {
    // The message quotes the stored value as JSON: a number 5 under "git" gives "settings: git
    // cannot be 5".
    return ulvo_base::Error(ulvo_base::ErrorKind::InvalidData, fmt::format("settings: git cannot be {}", found->dump()));
  }
  return found->get<std::string>();
}

ulvo_base::Result<bool> save_git_setting(const std::string& path, Counter saves, std::uint64_t ticket) {
  // An empty path means that no program is set. There is nothing to run then, so it skips the
  // check and is stored as "".
  if (!path.empty()) {
    // The check comes before the file is touched, so a refused program leaves the stored one as it
    // was.
    auto checked = ulvo_platform::git::check_git_version(path);
    if (!checked) return checked.error();
  }
  auto file = platform::app_settings_file(App::UlvoTree);
  if (!file) return file.error();
  // The ticket is compared as part of the save, after the check that may have taken a while, so an
  // edit made during the check still counts. A successful result carries whether the path was
  // written, which apply_git_result relies on.
  return platform::save_settings_if_current(*file, "git", nlohmann::ordered_json(path), SaveTicket{std::move(saves), ticket});
}

void apply_git_result(SettingsView& view, const std::string& path, std::uint64_t ticket, ulvo_base::Result<bool> result,
                      ViewContext& cx) {
  // If tickets 3 and 4 are both running, the counter holds 4 and the answer to 3 ends here,
  // whichever comes first. It changes neither the error nor the path, and leaves close_when_saved
  // for the answer to 4.
  if (view.git_saves->load() != ticket) {
    ulvo_base::log::info(kLogTarget, "settings: Git check {} was overtaken", ticket);
    return;
  }
  if (!result) {
    ulvo_base::log::warn(kLogTarget, "settings: Git setting refused: {}", result.error().chain());
    // last_saved_git is not changed, so the refused path still differs from it and is checked
    // again on the next submit or attempt to close.
    view.git_error =
        i18n::tr(cx.app(), "settings.git.bad", {{"path", ulvo_base::readable(path)}, {"error", result.error().chain()}});
  } else {
    view.git_error.reset();
    // False is no error but also no write, so the path must not be recorded as saved.
    if (*result) view.last_saved_git = path;
  }
  // The request to close is cleared whatever the result. After a refusal the window stays open
  // with the reason, and a later successful save does not close it unasked.
  if (auto closing = std::exchange(view.close_when_saved, std::nullopt); closing && result && *result) {
    // Looked up anew, since the window may have closed during the check. It is closed directly and
    // not through ask_to_close, as the path has just been saved.
    if (ulvo_gui::Window* window = ulvo_gui::find_window(cx.app(), *closing)) window->close();
  }
  cx.notify();
}

}  // namespace ulvo_ui::settings::window
