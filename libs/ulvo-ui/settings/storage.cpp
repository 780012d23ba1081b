/*
 * Reads, clears and limit saves take one path: a view function spawns a detached coroutine, which
 * runs the blocking call on the background executor and comes back to the `SettingsView` through a
 * weak handle. After a clear, or the latest save, the page is read again, so its rows follow the
 * stores themselves. A chosen limit also goes into the app-wide `Limiting`, whose counter gives
 * each choice a ticket and whose pending pair overrides the file's limits until the latest save
 * succeeds. The row, section and question builders turn that state into elements and start work
 * only through their handlers.
 */
#include "libs/ulvo-ui/settings/storage.h"

#include <fmt/format.h>

#include <charconv>
#include <span>
#include <nlohmann/json.hpp>

#include "components/src/buttons/button.h"
#include "components/src/buttons/segmented.h"
#include "components/src/feedback/messages.h"
#include "components/src/overlays/dialogs.h"
#include "components/src/settings/section.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-ui/i18n.h"
#include "libs/ulvo-ui/settings/window.h"

namespace ulvo_ui::settings::storage {

namespace {

namespace platform = ulvo_platform::storage;
using ulvo_components::buttons::button::Button;
using ulvo_components::buttons::segmented::SegmentedControl;
using ulvo_components::feedback::messages::Banner;
using ulvo_components::feedback::toast::ToastKind;
using ulvo_components::settings::section::SettingsRow;
using ulvo_components::settings::section::SettingsSection;
using window::SettingsView;
using ViewContext = ulvo_gui::Context<SettingsView>;
using ulvo_gui::into_any;

std::string store_name(StorageKind kind, const ulvo_gui::App& app) {
  return i18n::tr(app, kind == StorageKind::Recovery ? "settings.storage.recovery" : "settings.storage.log");
}

ulvo_gui::AnyElement error_row(ulvo_gui::ElementId id, std::string text) {
  return ulvo_gui::into_any(Banner(id, ToastKind::Danger, std::move(text)));
}

// One store whose pending mark cannot be read fails the whole list, so the page shows all the
// stores or an error row, not a partial list.
ulvo_base::Result<std::vector<StorageItem>> read_usage(App app) {
  auto usage = platform::storage_usage(app);
  if (!usage) return usage.error();
  std::vector<StorageItem> items;
  for (const auto& [kind, bytes] : *usage) {
    auto pending = platform::storage_clear_pending(app, kind);
    if (!pending) return pending.error();
    items.push_back({bytes, kind, *pending});
  }
  return items;
}

// The decimal text is both the option's value and its label, and comes back through
// `choose_storage_limit`. A stored limit outside the choices, such as 30 among 10, 20 and 50,
// equals no option's value.
ulvo_gui::AnyElement limit_control(ulvo_gui::ElementId id, std::string_view name, std::uint64_t chosen,
                                   std::span<const std::uint64_t> choices, const ViewHandle& self) {
  SegmentedControl control(id, std::to_string(chosen));
  for (std::uint64_t choice : choices) {
    control = ulvo_components::buttons::segmented::segmented_option(std::move(control), std::to_string(choice),
                                                                      std::to_string(choice));
  }
  // The handler outlives this call, so it owns a copy of `name`, which arrives as a view.
  return ulvo_gui::into_any(ulvo_components::buttons::segmented::segmented_on_change(
      std::move(control), [self, name = std::string(name)](const std::string& value, ulvo_gui::Window&,
                                                           ulvo_gui::App& app) {
        choose_storage_limit(name, value, self, app);
      }));
}

ulvo_gui::Task<void> finish_storage_read(App app, ulvo_gui::WeakEntity<SettingsView> weak, ulvo_gui::AsyncApp cx) {
  // The job captures `app` alone, so the background thread touches no view state; the result is
  // applied back on the UI side.
  auto job = [app] { return read_storage_page(app); };
  StorageRead read = co_await cx.background().spawn(job);
  weak.update(cx.app(), [&](SettingsView& view, ViewContext& context) { apply_storage_read(view, std::move(read), context); });
}

ulvo_gui::Task<void> finish_limit_save(App app, LimitPair pair, SaveTicket ticket, ulvo_gui::WeakEntity<SettingsView> weak,
                                       ulvo_gui::AsyncApp cx) {
  auto job = [app, pair, ticket] { return save_recovery_limits(app, pair.keep, pair.megabytes, ticket); };
  ulvo_base::Result<bool> saved = co_await cx.background().spawn(job);
  ulvo_gui::App& ui = cx.app();
  std::optional<std::string> text;
  // The message is built before the ticket check, but an overtaken save drops it there.
  if (!saved) text = i18n::tr(ui, "settings.storage.failed", {{"error", saved.error().chain()}});
  // With two quick choices holding tickets 1 and 2, the first to return with ticket 1 finds the
  // counter at 2 and leaves: `error` and `pending` belong to the second choice by then.
  if (ticket.counter->load() != ticket.ticket) co_return;  // a later choice decides
  // `set_storage_limit` created this global when it took the ticket, so no default is needed here.
  ui.update_global<Limiting>([&](Limiting& limiting, ulvo_gui::App&) {
    limiting.error = text;
    // A failed save keeps its pending pair, so the page goes on showing the user's choice beside
    // the error row. `saved` tests for an error here, not for the bool it carries.
    if (saved) limiting.pending.reset();
  });
  weak.update(ui, [](SettingsView& view, ViewContext& context) { refresh_storage_page(view, context); });
}

ulvo_gui::Task<void> finish_clear(App app, StorageKind kind, ulvo_gui::WeakEntity<SettingsView> weak, ulvo_gui::AsyncApp cx) {
  auto job = [app, kind] { return platform::clear_storage(app, kind); };
  ulvo_base::Status cleared = co_await cx.background().spawn(job);
  ulvo_gui::App& ui = cx.app();
  weak.update(ui, [&](SettingsView& view, ViewContext& context) {
    // The error of an earlier clear goes first, so that a success takes its row away.
    view.clear_error.reset();
    if (!cleared) view.clear_error = i18n::tr(ui, "settings.storage.failed", {{"error", cleared.error().chain()}});
    refresh_storage_page(view, context);
  });
}

}  // namespace

std::string_view storage_kind_name(StorageKind kind) { return kind == StorageKind::Recovery ? "Recovery" : "Log"; }

// Dividing before rounding avoids the overflow that adding 1023 first would cause near the top of
// the range.
std::uint64_t kilobytes_up(std::uint64_t bytes) { return bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0); }

std::optional<std::uint64_t> parse_limit(std::string_view text) {
  // `from_chars` takes no leading plus, so one is dropped here; "++5" still fails on the second.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses trailing text: "20x" stops after two digits. A lone "+" is empty by now,
  // and "-5" fails because an unsigned value takes no minus sign.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

ulvo_gui::AnyElement storage_row(const StorageItem& item, std::function<void(StorageKind, ulvo_gui::App&)> on_clear,
                                 const ulvo_gui::App& app) {
  // The untranslated name goes into the element ids, which therefore stay the same in every
  // language; the row's title is translated.
  const std::string kind = std::string(storage_kind_name(item.kind));
  ulvo_gui::AnyElement button;
  // A marked clear comes before the size test: the store may still hold bytes, but pressing again
  // would add nothing.
  if (item.clear_pending) {
    button = into_any(Button(ulvo_gui::ElementId("storage-waiting-" + kind), i18n::tr(app, "settings.storage.next_start"))
                          .unavailable(true));
  } else {
    const char* label = item.kind == StorageKind::Recovery ? "settings.storage.clear_later" : "settings.storage.clear";
    // An empty store gets the button too, but unavailable, so the row keeps its shape.
    button = into_any(Button(ulvo_gui::ElementId("storage-clear-" + kind), i18n::tr(app, label))
                          .unavailable(item.bytes == 0)
                          .on_click([kind = item.kind, on_clear = std::move(on_clear)](
                                        const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App& cx) { on_clear(kind, cx); }));
  }
  // Rounding up keeps the text in step with the button: a store of 1 byte reads as 1 KB and can be
  // cleared, and 0 KB stands for an empty one alone.
  const std::string size = i18n::tr(app, "settings.storage.size", {{"size", std::to_string(kilobytes_up(item.bytes))}});
  return into_any(SettingsRow(store_name(item.kind, app), size, std::move(button)));
}

// The loading states match none of the branches, so before the first read the section has no store
// or limit rows. Usage and limits are tested apart, as one may fail while the other is shown.
ulvo_gui::AnyElement storage_section(const SettingsView& view, const ViewHandle& self, const ulvo_gui::App& app) {
  std::vector<ulvo_gui::AnyElement> rows;
  if (const auto* failed = std::get_if<StorageFailed>(&view.storage)) rows.push_back(error_row("storage-unread", failed->error));
  if (const auto* items = std::get_if<std::vector<StorageItem>>(&view.storage)) {
    // Pressing clear just records the store in `ask`; deleting waits for the confirm of
    // `storage_question`.
    auto ask = [self](StorageKind kind, ulvo_gui::App& cx) {
      self.update(cx, [kind](SettingsView& v, ViewContext& context) {
        v.ask = kind;
        context.notify();
      });
    };
    for (const auto& item : *items) rows.push_back(storage_row(item, ask, app));
  }
  if (const auto* failed = std::get_if<LimitsFailed>(&view.limits)) rows.push_back(error_row("storage-limits", failed->error));
  if (const auto* pair = std::get_if<LimitPair>(&view.limits)) {
    rows.push_back(ulvo_gui::into_any(SettingsRow(i18n::tr(app, "settings.storage.keep"), std::nullopt,
                                                  limit_control("storage-keep", "storage-keep", pair->keep, kKeepChoices, self))));
    rows.push_back(ulvo_gui::into_any(SettingsRow(i18n::tr(app, "settings.storage.space"), std::nullopt,
                                                  limit_control("storage-space", "storage-space", pair->megabytes, kSpaceChoices, self))));
  }
  // `app` is const here, so a missing `Limiting` cannot be created; without one there is no save
  // error to show.
  if (app.has_global<Limiting>()) {
    if (const auto& error = app.global<Limiting>().error) rows.push_back(error_row("storage-unsaved", *error));
  }
  if (view.clear_error) rows.push_back(error_row("storage-failed", *view.clear_error));
  return ulvo_gui::into_any(SettingsSection(std::move(rows), i18n::tr(app, "settings.storage"), std::nullopt));
}

ulvo_gui::AnyElement storage_question(StorageKind kind, const ViewHandle& self, const ulvo_gui::App& app) {
  using namespace ulvo_components::overlays::dialogs;
  const std::string what = store_name(kind, app);
  const char* message = kind == StorageKind::Recovery ? "settings.storage.ask_later" : "settings.storage.ask_now";
  // Every way out clears the question; only the confirm starts the clear.
  auto dialog = confirm_dialog_new("storage-ask", i18n::tr(app, "settings.storage.ask_title", {{"what", what}}),
                                   i18n::tr(app, message, {{"what", what}}), [self](ulvo_gui::Window&, ulvo_gui::App& cx) {
                                     self.update(cx, [](SettingsView& view, ViewContext& context) {
                                       view.ask.reset();
                                       context.notify();
                                     });
                                   });
  // `start_clear` leaves `ask` alone; the handler given to the dialog above is what resets it.
  dialog = confirm_dialog_on_confirm(std::move(dialog), [self, kind](ulvo_gui::Window&, ulvo_gui::App& cx) {
    self.update(cx, [kind](SettingsView& view, ViewContext& context) { start_clear(view, kind, context); });
  });
  return ulvo_gui::into_any(std::move(dialog).confirm_label(i18n::tr(app, "settings.storage.delete")).danger(true));
}

ulvo_base::Result<bool> save_recovery_limits(App app, std::uint64_t keep, std::uint64_t megabytes, SaveTicket ticket) {
  // Both limits travel in one object under one ticket. A later choice of either may overtake an
  // earlier choice of the other without losing it, since each pair starts from the one last shown.
  nlohmann::ordered_json limits = nlohmann::ordered_json::object();
  limits["keep"] = keep;
  limits["megabytes"] = megabytes;
  auto file = ulvo_platform::settings::app_settings_file(app);
  if (!file) return file.error();
  return ulvo_platform::settings::save_settings_if_current(*file, "recovery", limits, ticket);
}

// The two results are independent: a failure in one still lets the other reach the page.
StorageRead read_storage_page(App app) { return {read_usage(app), platform::recovery_limits(app)}; }

void apply_storage_read(SettingsView& view, StorageRead read, ViewContext& cx) {
  if (read.usage) {
    view.storage = std::move(*read.usage);
  } else {
    view.storage = StorageFailed{read.usage.error().chain()};
  }
  const Limiting& limiting = cx.app().default_global<Limiting>();
  // Without this order a read begun before a save could undo the choice on screen: with 10 in the
  // file and 50 just chosen, the control would jump back to 10. A pending pair also hides a failed
  // read of the limits.
  if (limiting.pending) {
    view.limits = *limiting.pending;  // a save still running wins over what the file holds
  } else if (read.limits) {
    view.limits = LimitPair{read.limits->keep, read.limits->megabytes};
  } else {
    view.limits = LimitsFailed{read.limits.error().chain()};
  }
  cx.notify();
}

void refresh_storage_page(SettingsView& view, ViewContext& cx) {
  // Copied out because the coroutine runs on after this call returns, when the view may be gone.
  const App app = view.app;
  cx.spawn([app](ulvo_gui::WeakEntity<SettingsView> weak, ulvo_gui::AsyncApp async) {
      return finish_storage_read(app, std::move(weak), async);
    }).detach();
}

void choose_storage_limit(std::string_view control, std::string_view value, const ViewHandle& self, ulvo_gui::App& app) {
  auto number = parse_limit(value);
  // The texts come from `limit_control`'s own numbers, so one that does not parse is logged as an
  // error and changes nothing.
  if (!number) {
    ulvo_base::log::error(kLogTarget, "settings: {} offered {}", control, value);
    return;
  }
  // A name other than "storage-keep" counts as the space limit.
  const bool keep = control == "storage-keep";
  self.update(app, [&](SettingsView& view, ViewContext& cx) { set_storage_limit(view, keep, *number, cx); });
}

void set_storage_limit(SettingsView& view, bool keep, std::uint64_t value, ViewContext& cx) {
  auto* current = std::get_if<LimitPair>(&view.limits);
  // Until a pair has been read the other limit is unknown, and a pair built from nothing would
  // save it as 0.
  if (!current) return;
  LimitPair pair = *current;
  (keep ? pair.keep : pair.megabytes) = value;
  // The control shows the choice at once, ahead of the write.
  view.limits = pair;
  SaveTicket ticket = cx.app().update_default_global<Limiting>([&](Limiting& limiting, ulvo_gui::App&) {
    limiting.pending = pair;
    // `fetch_add` returns the count before the addition, so the first choice takes ticket 1 from a
    // counter at 0. Taking it in the same update that sets `pending` ties both to one choice.
    return SaveTicket{limiting.saves, limiting.saves->fetch_add(1) + 1};
  });
  const App app = view.app;
  cx.spawn([app, pair, ticket](ulvo_gui::WeakEntity<SettingsView> weak, ulvo_gui::AsyncApp async) {
      return finish_limit_save(app, pair, ticket, std::move(weak), async);
    }).detach();
  cx.notify();
}

// Nothing on the page changes here: the row's new size or waiting mark arrives with the read that
// `finish_clear` starts afterwards.
void start_clear(SettingsView& view, StorageKind kind, ViewContext& cx) {
  const App app = view.app;
  cx.spawn([app, kind](ulvo_gui::WeakEntity<SettingsView> weak, ulvo_gui::AsyncApp async) {
      return finish_clear(app, kind, std::move(weak), async);
    }).detach();
}

}  // namespace ulvo_ui::settings::storage
