/*
 * Draws the inline prompt box and ties it to the editor. Rendering reads the input's current text
 * to decide whether Send is available, and a click goes through `send_chat_prompt`, which reads
 * the text again before calling the handler. The handlers that `chat_row` supplies update the
 * editor and then emit an event carrying the prompt or the closing, so whoever receives the event
 * does the actual work.
 */
#include "components/src/editor/chat.h"

#include "components/src/buttons/button.h"
#include "components/src/buttons/icon_button.h"
#include "components/src/primitives/icon.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/view.h"

namespace ulvo_components::editor::chat {

namespace {

constexpr std::string_view kLogTarget = "ulvo_components::editor::chat";

using buttons::button::Button;
using buttons::icon_button::IconButton;
using primitives::icon::Icon;
using primitives::icon::IconName;
using state::CodeEditor;
using ulvo_gui::rems;

// Returns a copy, which the send path depends on: the editor's handler clears the input while the
// prompt is still in use.
std::string trimmed_text(const ulvo_gui::Entity<forms::text::TextInput>& input, ulvo_gui::App& app) {
  return std::string(ulvo_base::trim_unicode_whitespace(input.read(app).text));
}

}  // namespace

ulvo_gui::AnyElement InlineChat::render(ulvo_gui::Window&, ulvo_gui::App& app) {
  const auto& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  // Whitespace alone counts as empty, by the same trimming that `send_chat_prompt` applies, so the
  // button's state agrees with what a click would do.
  bool empty = trimmed_text(input_, app).empty();
  // Sizes written over 16 come out in rems: 12 / 16 is 0.75 rem before the theme's text scale is
  // applied.
  auto box = ulvo_gui::div()
                 .flex()
                 .flex_col()
                 .justify_center()
                 .padding_y(rems(0.5f))
                 .padding_x(rems(0.75f))
                 .gap(rems(0.375f))
                 .rounded(rems(6.0f / 16.0f * theme.radius_scale))
                 .border(ulvo_gui::px(1))
                 .border_color(palette.border_strong)
                 .bg(palette.surface)
                 .text_size(rems(12.0f / 16.0f * theme.text_scale));
  // Runs after the box's own styling and in the order the changes were added, so that the owner's
  // values are laid on top.
  for (const auto& change : restyle_) box = std::move(box).style_with(change);

  // The click comes after this render, and the component is rebuilt every frame, so the handler
  // captures copies of the input handle and the shared send handler instead of `this`.
  auto input = input_;
  auto send = send_;
  auto prompt = ulvo_gui::div()
                    .flex()
                    .flex_row()
                    .items_center()
                    .gap(rems(0.5f))
                    .child(Icon(IconName::Sparkles).color(palette.accent))
                    .child(ulvo_gui::div().flex_1().child(ulvo_gui::view(input_)))
                    .child(Button(ulvo_gui::ElementId(id_, "send"), busy_ ? "Working" : "Send")
                               .unavailable(empty || busy_)
                               .busy(busy_)
                               .on_click([input, send](const ulvo_gui::ClickEvent&, ulvo_gui::Window& window,
                                                       ulvo_gui::App& a) { send_chat_prompt(input, send, window, a); }));
  // The button exists only when a close handler was given, so its click can call the handler
  // without a null check. A missing send handler is instead tolerated inside `send_chat_prompt`.
  if (close_) {
    auto close = close_;
    prompt = std::move(prompt).child(IconButton(ulvo_gui::ElementId(id_, "close"), IconName::X)
                                         .label("Close")
                                         .on_click([close](const ulvo_gui::ClickEvent&, ulvo_gui::Window& window,
                                                           ulvo_gui::App& a) { (*close)(window, a); }));
  }
  return ulvo_gui::AnyElement(
      std::move(box)
          .child(std::move(prompt))
          .child(ulvo_gui::div()
                     .text_size(rems(11.0f / 16.0f * theme.text_scale))
                     .text_color(palette.fg_subtle)
                     .child("Enter sends · Escape closes")));
}

void send_chat_prompt(const ulvo_gui::Entity<forms::text::TextInput>& input, const std::shared_ptr<SendHandler>& send,
                      ulvo_gui::Window& window, ulvo_gui::App& app) {
  // Reads the input at the moment of sending, since the text may have changed after the frame that
  // decided whether the button was available.
  std::string prompt = trimmed_text(input, app);
  if (prompt.empty()) return;
  ulvo_base::log::info(kLogTarget, "inline chat: asked {}", prompt);
  if (send) (*send)(prompt, window, app);
}

ulvo_gui::Div chat_row(const CodeEditor& editor, const lines::EditorFrame& frame, std::size_t row_index) {
  // The callbacks run after this function has returned, so they capture the frame's editor handle
  // and go through its `update`; the `editor` reference serves only to lay out this frame.
  auto weak = frame.editor;
  auto chat = InlineChat(ulvo_gui::ElementId("chat", static_cast<std::int64_t>(row_index)), editor.chat_input)
                  .on_send([weak](const std::string& prompt, ulvo_gui::Window&, ulvo_gui::App& app) {
                    weak.update(app, [&](CodeEditor& e, state::Context<CodeEditor>& cx) {
                      // The input is emptied before the event goes out. `prompt` is a separate
                      // string, so it still holds the text that was asked.
                      e.chat_input.update(cx.app(), [](forms::text::TextInput& in, forms::text::TextInputContext& icx) {
                        forms::text::text_input_set_text(in, "", icx);
                      });
                      cx.emit(state::CodeEditorEvent{.kind = state::CodeEditorEvent::Kind::ChatAsked, .prompt = prompt});
                    });
                  })
                  .on_close([weak](ulvo_gui::Window& window, ulvo_gui::App& app) {
                    weak.update(app, [&](CodeEditor& e, state::Context<CodeEditor>& cx) {
                      e.chat.reset();
                      // Focus goes back to the editor, so that typing reaches the code again once
                      // the chat is closed.
                      e.focus_handle.focus(window);
                      cx.emit(state::CodeEditorEvent{.kind = state::CodeEditorEvent::Kind::ChatClosed});
                      cx.notify();
                    });
                  });
  // The box is positioned absolutely inside this one row so that it can be taller than the row.
  // With a row height of 20 and a char advance of 8 it is 60 high, 576 wide and starts 8 from the
  // left.
  return ulvo_gui::div()
      .flex_1()
      .h_full()
      .relative()
      .child(ulvo_gui::div()
                 .id(ulvo_gui::ElementId("inline-chat", static_cast<std::int64_t>(row_index)))
                 .absolute()
                 .top(ulvo_gui::px(0))
                 .left(ulvo_gui::px(editor.char_advance))
                 .w(ulvo_gui::px(72 * editor.char_advance))
                 .h(ulvo_gui::px(3 * editor.row_height))
                 .font_family(frame.ui_font)
                 .child(std::move(chat)));
}

}  // namespace ulvo_components::editor::chat
