#pragma once
// The storage page of the settings window: how much room the app's clearable stores take, their
// clearing (the log now, the recovery copies at the next start, both after a question), and the
// two recovery limits, saved so that only the latest of quick choices reaches the file. Reads,
// clears and saves run in the background; their results come back to the `SettingsView`.
//
//   refresh_storage_page(view, app);        // when the page is picked, after a clear or a save
//   storage_row(item, on_clear, app);       // one store's row of the page

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-platform/apps.h"
#include "libs/ulvo-platform/settings.h"
#include "libs/ulvo-platform/storage.h"

namespace ulvo_ui::settings::window {
struct SettingsView;
}

namespace ulvo_ui::settings::storage {

inline constexpr std::string_view kLogTarget = "ulvo_ui::settings::storage";

using ulvo_platform::apps::App;
using ulvo_platform::settings::SaveTicket;
using ulvo_platform::storage::RecoveryLimits;
using ulvo_platform::storage::StorageKind;
using ViewHandle = ulvo_gui::Entity<window::SettingsView>;

// The limits each control offers, in order.
inline constexpr std::uint64_t kKeepChoices[] = {10, 20, 50};
inline constexpr std::uint64_t kSpaceChoices[] = {32, 64, 256};

struct StorageItem {
  std::uint64_t bytes = 0;
  StorageKind kind = StorageKind::Log;
  bool clear_pending = false;  // a clear at the next start is already marked
};

struct StorageLoading {};
struct StorageFailed {
  std::string error;
};
// Before the first read, the stores in the order read (log, then recovery), or why not.
using StorageList = std::variant<StorageLoading, std::vector<StorageItem>, StorageFailed>;

struct LimitPair {
  std::uint64_t keep = 0;
  std::uint64_t megabytes = 0;
  bool operator==(const LimitPair&) const = default;
};
struct LimitsNotLoaded {};
struct LimitsFailed {
  std::string error;
};
using StorageLimits = std::variant<LimitsNotLoaded, LimitPair, LimitsFailed>;

// The limit choice being saved, outliving the settings window so that a reopened one shows it.
struct Limiting {
  std::optional<LimitPair> pending;
  std::optional<std::string> error;  // of the latest save
  std::shared_ptr<std::atomic<std::uint64_t>> saves = std::make_shared<std::atomic<std::uint64_t>>(0);
};

// "Log" or "Recovery", as element ids name the stores.
std::string_view storage_kind_name(StorageKind kind);

// `bytes` in KB, rounded up: 0 → 0, 1 and 1024 → 1, 1025 → 2.
std::uint64_t kilobytes_up(std::uint64_t bytes);

// One store's row: its name, its size and the clear button (or the waiting one while a clear at
// the next start is marked). `on_clear` runs with the row's kind when the button is pressed.
ulvo_gui::AnyElement storage_row(const StorageItem& item, std::function<void(StorageKind, ulvo_gui::App&)> on_clear,
                                 const ulvo_gui::App& app);

// The page's section while `page` is "storage".
ulvo_gui::AnyElement storage_section(const window::SettingsView& view, const ViewHandle& self, const ulvo_gui::App& app);

// The question over the whole window while `ask` holds a store.
ulvo_gui::AnyElement storage_question(StorageKind kind, const ViewHandle& self, const ulvo_gui::App& app);

// Writes the app settings key "recovery" as {"keep", "megabytes"} unless a later ticket was
// taken; written (true), overtaken (false) or the error. Blocks.
ulvo_base::Result<bool> save_recovery_limits(App app, std::uint64_t keep, std::uint64_t megabytes, SaveTicket ticket);

// The stores with their pending marks, and the limits. Blocks.
struct StorageRead {
  ulvo_base::Result<std::vector<StorageItem>> usage;
  ulvo_base::Result<RecoveryLimits> limits;
};
StorageRead read_storage_page(App app);

void apply_storage_read(window::SettingsView& view, StorageRead read, ulvo_gui::Context<window::SettingsView>& cx);
void refresh_storage_page(window::SettingsView& view, ulvo_gui::Context<window::SettingsView>& cx);

// The on-change of "storage-keep" and "storage-space": the value text parsed as a number.
void choose_storage_limit(std::string_view control, std::string_view value, const ViewHandle& self, ulvo_gui::App& app);
// Replaces one limit (keep when `keep`, else megabytes) and saves the pair.
void set_storage_limit(window::SettingsView& view, bool keep, std::uint64_t value,
                       ulvo_gui::Context<window::SettingsView>& cx);
void start_clear(window::SettingsView& view, StorageKind kind, ulvo_gui::Context<window::SettingsView>& cx);

// A decimal number with an optional leading "+"; none for anything else or an overflow.
std::optional<std::uint64_t> parse_limit(std::string_view text);

}  // namespace ulvo_ui::settings::storage
