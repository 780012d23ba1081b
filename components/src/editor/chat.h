#pragma once
// The inline chat: a small prompt box under a line of the editor in which the user asks for a
// change to the code. `InlineChat` is built every frame around a `TextInput`: a sparkles icon, the
// input, Send (unavailable while the trimmed prompt is empty or a request is busy) and, with a
// close handler, Close; under them the hint. The editor's chat row places it over its three rows.
//
//   InlineChat(id, editor.chat_input).on_send(send).on_close(close)

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/src/component.h"
#include "components/src/editor/lines.h"
#include "components/src/forms/text.h"
#include "libs/ulvo-gui/style.h"

namespace ulvo_components::editor::chat {

using SendHandler = std::function<void(const std::string& prompt, ulvo_gui::Window&, ulvo_gui::App&)>;
using CloseHandler = std::function<void(ulvo_gui::Window&, ulvo_gui::App&)>;

class InlineChat : public component::Component<InlineChat> {
 public:
  InlineChat(ulvo_gui::ElementId id, ulvo_gui::Entity<forms::text::TextInput> input)
      : id_(id), input_(std::move(input)) {}

  // A second call replaces the first handler.
  InlineChat on_send(SendHandler handler) && {
    send_ = std::make_shared<SendHandler>(std::move(handler));
    return std::move(*this);
  }
  InlineChat on_close(CloseHandler handler) && {
    close_ = std::make_shared<CloseHandler>(std::move(handler));
    return std::move(*this);
  }
  InlineChat busy(bool busy) && {
    busy_ = busy;
    return std::move(*this);
  }
  // The owner's style, laid over the box's own.
  InlineChat restyle(std::function<void(ulvo_gui::Style&)> change) && {
    restyle_.push_back(std::move(change));
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  ulvo_gui::Entity<forms::text::TextInput> input_;
  std::shared_ptr<SendHandler> send_;
  std::shared_ptr<CloseHandler> close_;
  bool busy_ = false;
  std::vector<std::function<void(ulvo_gui::Style&)>> restyle_;
};

// Send: the input's trimmed text, when not empty, logged and handed to the send handler.
void send_chat_prompt(const ulvo_gui::Entity<forms::text::TextInput>& input, const std::shared_ptr<SendHandler>& send,
                      ulvo_gui::Window& window, ulvo_gui::App& app);

// The content of the first chat row: the box over the three chat rows, with the editor's send and
// close handlers.
ulvo_gui::Div chat_row(const state::CodeEditor& editor, const lines::EditorFrame& frame, std::size_t row_index);

}  // namespace ulvo_components::editor::chat
