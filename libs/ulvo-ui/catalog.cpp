/*
 * Holds the interface texts as constant tables, one English and one Chinese table for each group
 * of texts. The groups are joined into one array per language at compile time, and the two
 * functions at the end hand these out as read-only spans. Nothing is looked up or filled in here:
 * a row is only a key and its text, with names in braces left for whoever formats it. A change to
 * one language's keys has to be made in the other as well, because the compiler compares neither
 * keys nor placeholders.
 */
#include "libs/ulvo-ui/catalog.h"

#include <array>

namespace ulvo_ui::catalog {

namespace {

// The shell's texts: menus, update notices, toasts, file commands and the palette group.
constexpr std::array<Message, 19> kShellEnglish{{
    {"menu.app.quit", "Quit {app}"},
    {"updates.failed", "The update did not finish: {error}"},
    {"updates.latest", "{app} {version} is the latest version."},
    {"menu.app.updates", "Check for Updates…"},
    {"menu.app.switch", "Open Ulvo App"},
    {"toast.open", "Open"},
    {"toast.open_failed", "The file did not open: {error}"},
    {"menu.app.switch_failed", "{app} did not open: {error}"},
    {"menu.file", "File"},
    {"menu.insert", "Insert"},
    {"command.file.new", "New"},
    {"command.file.open", "Open…"},
    {"command.file.save", "Save"},
    {"command.file.save_as", "Save As…"},
    {"command.file.rename", "Rename…"},
    {"command.file.export", "Export…"},
    {"command.file.print", "Print…"},
    {"command.blocked.no_document", "No open document"},
    {"palette.group.file", "File"},
}};
// Row for row the same keys as kShellEnglish. Names in braces are not translated, though they may
// move within the sentence: updates.latest keeps both {app} and {version}. The array size is
// written by hand: a row too many does not compile, but a row too few does, and leaves an empty
// entry at the end, so change the 19 in both tables along with the rows. The key
// command.blocked.no_document is also spelled out in commands.cpp, which looks it up to explain a
// refused command, so renaming it means changing it there too.
constexpr std::array<Message, 19> kShellChinese{{
    {"menu.app.quit", "退出 {app}"},
    {"updates.failed", "更新没有完成：{error}"},
    {"updates.latest", "{app} {version} 已是最新版本。"},
    {"menu.app.updates", "检查更新…"},
    {"menu.app.switch", "打开 Ulvo 应用"},
    {"toast.open", "打开"},
    {"toast.open_failed", "文件没能打开：{error}"},
    {"menu.app.switch_failed", "{app} 没能打开：{error}"},
    {"menu.file", "文件"},
    {"menu.insert", "插入"},
    {"command.file.new", "新建"},
    {"command.file.open", "打开…"},
    {"command.file.save", "保存"},
    {"command.file.save_as", "另存为…"},
    {"command.file.rename", "重命名…"},
    {"command.file.export", "导出…"},
    {"command.file.print", "打印…"},
    {"command.blocked.no_document", "没有打开的文档"},
    {"palette.group.file", "文件"},
}};

// The settings window's texts and its notices.
constexpr std::array<Message, 53> kSettingsEnglish{{
    {"menu.app.settings", "Settings…"},
    {"settings.title", "Settings"},
    {"settings.general", "General"},
    {"settings.appearance", "Appearance"},
    {"settings.appearance.system", "System"},
    {"settings.appearance.light", "Light"},
    {"settings.appearance.dark", "Dark"},
    {"settings.omarchy", "Follow Omarchy"},
    {"settings.updates", "Check for updates at launch"},
    {"settings.updates.hint",
     "Off, Ulvo asks its release server for a newer version only when you choose Check for Updates."},
    {"settings.language", "Language"},
    {"settings.language.system", "System"},
    {"settings.language.next", "Applies the next time each app starts"},
    {"settings.motion", "Motion"},
    {"settings.motion.system", "System"},
    {"settings.motion.reduce", "Reduced"},
    {"settings.motion.full", "Full"},
    {"settings.documents", "Documents"},
    {"settings.author", "Author name"},
    {"settings.author.hint", "Signs new comments and tracked changes"},
    {"settings.autosave", "Save automatically"},
    {"settings.autosave.hint",
     "Files in this app's own formats save a few seconds after you stop typing. Signed files, files with "
     "macros, older formats, and files changed elsewhere still wait for you."},
    {"settings.git", "Git"},
    {"settings.git.path", "Git program"},
    {"settings.git.hint", "Empty uses the Git that comes with UlvoTree"},
    {"settings.git.bad", "{path} is not Git 2.40 or later: {error}"},
    {"settings.storage", "Storage"},
    {"settings.storage.log", "This app's log"},
    {"settings.storage.recovery", "Recovery copies"},
    {"settings.storage.clear", "Clear"},
    {"settings.storage.clear_later", "Clear at next start"},
    {"settings.storage.next_start", "Clears at next start"},
    {"settings.storage.keep", "Recovery points per document"},
    {"settings.storage.space", "Recovery space per document (MB)"},
    {"settings.storage.failed", "Not done: {error}"},
    {"settings.storage.size", "{size} KB"},
    {"settings.storage.delete", "Delete"},
    {"settings.storage.ask_title", "Clear {what}?"},
    {"settings.storage.ask_now", "{what} is deleted now. This cannot be undone."},
    {"settings.storage.ask_later",
     "{what} is deleted the next time this app starts, before anything opens. This cannot be undone."},
    {"settings.diagnostics", "Diagnostics"},
    {"settings.diagnostics.included", "Included"},
    {"settings.diagnostics.none", "Nothing to export yet"},
    {"settings.diagnostics.crash", "Crash report {name}"},
    {"settings.diagnostics.log", "This app's log"},
    {"settings.diagnostics.size", "{name} · {size}"},
    {"settings.diagnostics.redact", "Remove paths and personal names"},
    {"settings.diagnostics.export", "Export…"},
    {"settings.diagnostics.saved", "Saved to {path}"},
    {"settings.diagnostics.failed", "Not exported: {error}"},
    {"settings.unreadable", "The settings file cannot be read, so changes are not saved: {error}"},
    {"settings.unsaved", "The last change was not saved: {error}"},
    {"settings.app_unreadable", "This app's settings cannot be read, so defaults are in use: {error}"},
}};
// Row for row the same keys as kSettingsEnglish, with the same hand-written size rule as the shell
// tables. {what} stands directly against the Chinese words, without spaces, and in ask_now and
// ask_later it opens the sentence, so the value put in must read well in both places.
// settings.storage.size supplies the unit KB itself, while settings.diagnostics.size has none and
// shows {size} as it is given. The hint for settings.updates quotes the menu entry
// menu.app.updates by its wording, so a new wording there has to be repeated here, in both
// languages.
constexpr std::array<Message, 53> kSettingsChinese{{
    {"menu.app.settings", "设置…"},
    {"settings.title", "设置"},
    {"settings.general", "通用"},
    {"settings.appearance", "外观"},
    {"settings.appearance.system", "跟随系统"},
    {"settings.appearance.light", "浅色"},
    {"settings.appearance.dark", "深色"},
    {"settings.omarchy", "跟随 Omarchy"},
    {"settings.updates", "启动时检查更新"},
    {"settings.updates.hint", "关闭时，只在你选择“检查更新”时才向发布服务器询问新版本。"},
    {"settings.language", "语言"},
    {"settings.language.system", "跟随系统"},
    {"settings.language.next", "各应用下次启动时生效"},
    {"settings.motion", "动效"},
    {"settings.motion.system", "跟随系统"},
    {"settings.motion.reduce", "减少"},
    {"settings.motion.full", "完整"},
    {"settings.documents", "文档"},
    {"settings.author", "作者姓名"},
    {"settings.author.hint", "新批注与修订以此署名"},
    {"settings.autosave", "自动保存"},
    {"settings.autosave.hint", "本应用自有格式的文件在停止输入几秒后自动保存。已签名、含宏、旧格式以及在别处被改动的文件仍等你决定。"},
    {"settings.git", "Git"},
    {"settings.git.path", "Git 程序"},
    {"settings.git.hint", "留空即用 UlvoTree 随带的 Git"},
    {"settings.git.bad", "{path} 不是 2.40 或更新的 Git：{error}"},
    {"settings.storage", "存储"},
    {"settings.storage.log", "本应用的日志"},
    {"settings.storage.recovery", "恢复副本"},
    {"settings.storage.clear", "清除"},
    {"settings.storage.clear_later", "下次启动时清除"},
    {"settings.storage.next_start", "将在下次启动时清除"},
    {"settings.storage.keep", "每个文档保留的恢复点"},
    {"settings.storage.space", "每个文档的恢复空间（MB）"},
    {"settings.storage.failed", "未完成：{error}"},
    {"settings.storage.size", "{size} KB"},
    {"settings.storage.delete", "删除"},
    {"settings.storage.ask_title", "清除{what}？"},
    {"settings.storage.ask_now", "{what}将立即删除，无法撤销。"},
    {"settings.storage.ask_later", "{what}将在本应用下次启动、打开任何内容之前删除，无法撤销。"},
    {"settings.diagnostics", "诊断"},
    {"settings.diagnostics.included", "包含"},
    {"settings.diagnostics.none", "暂无可导出的内容"},
    {"settings.diagnostics.crash", "崩溃报告 {name}"},
    {"settings.diagnostics.log", "本应用的日志"},
    {"settings.diagnostics.size", "{name} · {size}"},
    {"settings.diagnostics.redact", "去掉路径与个人姓名"},
    {"settings.diagnostics.export", "导出…"},
    {"settings.diagnostics.saved", "已存到 {path}"},
    {"settings.diagnostics.failed", "未导出：{error}"},
    {"settings.unreadable", "设置文件读不出，改动不会保存：{error}"},
    {"settings.unsaved", "上一项改动没有保存：{error}"},
    {"settings.app_unreadable", "本应用的设置读不出，正用默认值：{error}"},
}};

// Concatenates two tables in constant evaluation, with both lengths deduced from the arguments, so
// the result's size follows when a group grows: 19 shell rows and 53 settings rows give 72. Keys
// are not compared, so a key present in both groups would appear twice in the result.
template <std::size_t A, std::size_t B>
constexpr std::array<Message, A + B> joined(const std::array<Message, A>& first, const std::array<Message, B>& second) {
  // The elements are first value-initialised and then assigned, so Message has to remain
  // default-constructible and assignable at compile time.
  std::array<Message, A + B> out{};
  for (std::size_t i = 0; i < A; ++i) out[i] = first[i];
  // The second group starts right after the first: with A = 19, second[0] goes to out[19] and
  // second[52] to out[71], the last slot.
  for (std::size_t i = 0; i < B; ++i) out[A + i] = second[i];
  return out;
}

// Shell first, then settings. A further group needs another joined call here and the matching one
// for Chinese.
constexpr auto kEnglish = joined(kShellEnglish, kSettingsEnglish);
// Must join the groups in the same order as kEnglish, or the two catalogues no longer agree row by
// row; as it stands, row 19 is menu.app.settings in both.
constexpr auto kChinese = joined(kShellChinese, kSettingsChinese);

}  // namespace

// The span points into a table with static storage, so it stays valid for the whole run and
// callers may keep it without copying.
std::span<const Message> english_catalog() { return kEnglish; }
std::span<const Message> chinese_catalog() { return kChinese; }

}  // namespace ulvo_ui::catalog
