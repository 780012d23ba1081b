/*
 * Connects the window's input method to a text input. The handler's queries turn byte ranges of
 * the text into UTF-16 units of the drawn text, and its edits turn incoming ranges back before
 * they call the free functions below. A composition proceeds through
 * replace_and_mark_text_in_range, which changes the text directly and keeps the marked range and a
 * snapshot from before its first step. Committing text and unmarking both go through
 * text_input_replace instead. Once the input is gone, queries answer with none or a default.
 */
#include "components/src/forms/text/ime.h"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "components/src/forms/text/element.h"
#include "libs/ulvo-base/log.h"

namespace ulvo_components::forms::text::ime {

namespace {

constexpr std::string_view kTarget = "ulvo_components::forms::text::ime";

std::string fmt_range(std::optional<Utf16Range> range) {
  return range ? fmt::format("{}..{}", range->start, range->end) : std::string("none");
}

std::string fmt_bytes(std::optional<ByteRange> range) {
  return range ? fmt::format("{}..{}", range->start, range->end) : std::string("none");
}

// The bytes an operation acts on: the given range, else the composition, else the selection.
ByteRange target_range(const TextInput& input, std::optional<Utf16Range> range) {
  // The range counts UTF-16 units of the text itself, so units of the drawn text must be converted
  // before this call. If the text starts with a character of 4 bytes and 2 units followed by an
  // ASCII letter, units 2..3 are bytes 4..5.
  if (range) return ulvo_gui::utf16_range_to_bytes(input.text, *range);
  // Comes before the selection so that each step of a composition replaces the previous one, even
  // when the selection covers only part of it.
  if (input.marked_range) return *input.marked_range;
  return input.selection;
}

// The input method sees the text as it is drawn: a masked input's bullets, never its text.
// Ranges cross in UTF-16 units of the drawn text and are turned into the text's own here.
class TextInputHandler final : public ulvo_gui::InputHandler {
 public:
  explicit TextInputHandler(ulvo_gui::WeakEntity<TextInput> input) : input_(std::move(input)) {}

  ulvo_gui::InputKind input_kind(ulvo_gui::App& app) override {
    return read<ulvo_gui::InputKind>(app, [](const TextInput& input) {
             return ulvo_gui::InputKind{.multi_line = input.multi_line(), .hidden = input.masked};
           })
        .value_or(ulvo_gui::InputKind{});
  }

  std::optional<ulvo_gui::Utf16Selection> selected_text_range(ulvo_gui::App& app) override {
    return read<ulvo_gui::Utf16Selection>(app, [](const TextInput& input) {
      return ulvo_gui::Utf16Selection{drawn_range(input, input.selection), input.selection_reversed};
    });
  }

  std::optional<Utf16Range> marked_text_range(ulvo_gui::App& app) override {
    return read<Utf16Range>(app, [](const TextInput& input) -> std::optional<Utf16Range> {
      if (!input.marked_range) return std::nullopt;
      return drawn_range(input, *input.marked_range);
    });
  }

  std::optional<TextForRange> text_for_range(Utf16Range range, ulvo_gui::App& app) override {
    return read<TextForRange>(app, [&](const TextInput& input) {
      const std::string drawn = text_input_display_text(input);
      ByteRange bytes = ulvo_gui::utf16_range_to_bytes(drawn, range);
      // The range returned is computed from the bytes taken, so it matches the substring even
      // where the conversion adjusted the requested range.
      return TextForRange{drawn.substr(bytes.start, bytes.end - bytes.start), ulvo_gui::bytes_to_utf16_range(drawn, bytes)};
    });
  }

  void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text, ulvo_gui::App& app) override {
    input_.update(app, [&](TextInput& input, TextInputContext& cx) {
      // The qualifier is needed: inside the class the plain name finds this method and hides the
      // free function.
      ime::replace_text_in_range(input, text_range(input, range), text, cx);
    });
  }

  void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                      std::optional<Utf16Range> selected, ulvo_gui::App& app) override {
    input_.update(app, [&](TextInput& input, TextInputContext& cx) {
      ime::replace_and_mark_text_in_range(input, text_range(input, range), text, selected, cx);
    });
  }

  void unmark_text(ulvo_gui::App& app) override {
    input_.update(app, [](TextInput& input, TextInputContext& cx) { ime::unmark_text(input, cx); });
  }

  std::optional<ulvo_gui::Bounds> bounds_for_range(Utf16Range range, ulvo_gui::App& app) override {
    auto entity = input_.upgrade();
    if (!entity) return std::nullopt;
    const TextInput& input = entity.read(app);
    // text_range returns none only for none, so the result can be dereferenced. The bytes must be
    // offsets of the text, because text_input_caret_bounds maps them to the drawn text itself.
    ByteRange bytes = ulvo_gui::utf16_range_to_bytes(input.text, *text_range(input, range));
    auto start = element::text_input_caret_bounds(input, bytes.start);
    auto end = element::text_input_caret_bounds(input, bytes.end);
    if (!start || !end) return std::nullopt;
    return ulvo_gui::Bounds{start->origin,
                            {end->origin.x - start->origin.x, end->origin.y + end->size.height - start->origin.y}};
  }

  std::optional<std::size_t> character_index_for_point(ulvo_gui::Point point, ulvo_gui::App& app) override {
    return read<std::size_t>(app, [&](const TextInput& input) -> std::optional<std::size_t> {
      if (!input.last_layout) return std::nullopt;
      // Back from text to drawn offset, since the caller counts in drawn units. In a masked input
      // drawn offset 6 is unit 2, as a bullet takes 3 bytes but one UTF-16 unit.
      std::size_t offset = element::drawn_offset(input, element::text_input_index_for_point(input, point));
      return ulvo_gui::byte_to_utf16_offset(text_input_display_text(input), offset);
    });
  }

 private:
  // A range of the text as UTF-16 units of the drawn text, and back.
  static Utf16Range drawn_range(const TextInput& input, ByteRange bytes) {
    if (!input.masked) return ulvo_gui::bytes_to_utf16_range(input.text, bytes);
    return ulvo_gui::bytes_to_utf16_range(text_input_display_text(input),
                                          {element::drawn_offset(input, bytes.start), element::drawn_offset(input, bytes.end)});
  }
  static std::optional<Utf16Range> text_range(const TextInput& input, std::optional<Utf16Range> drawn) {
    // None stays none, which leaves the choice between composition and selection to target_range.
    if (!drawn || !input.masked) return drawn;
    // Goes through bytes on both sides. With a masked text of "a", a 4-byte character and "b",
    // drawn units 1..2 are drawn bytes 3..6, text bytes 1..5 and text units 1..3.
    ByteRange bytes = ulvo_gui::utf16_range_to_bytes(text_input_display_text(input), *drawn);
    return ulvo_gui::bytes_to_utf16_range(input.text, {element::text_offset(input, bytes.start),
                                                       element::text_offset(input, bytes.end)});
  }

  // None means either that the input is gone or that fn itself had no answer; callers cannot tell
  // the two apart.
  template <class R, class F>
  std::optional<R> read(ulvo_gui::App& app, F&& fn) {
    auto entity = input_.upgrade();
    if (!entity) return std::nullopt;
    return fn(entity.read(app));
  }

  ulvo_gui::WeakEntity<TextInput> input_;
};

}  // namespace

void replace_text_in_range(TextInput& input, std::optional<Utf16Range> range, std::string_view text,
                           TextInputContext& cx) {
  // The log gets ranges and a length, not the text.
  ulvo_base::log::debug(kTarget, "text input {}: replace {} marked {} selection {} in {} bytes", cx.entity_id(),
                        fmt_range(range), fmt_bytes(input.marked_range), fmt_bytes(input.selection),
                        input.text.size());
  text_input_replace(input, target_range(input, range), text, true, cx);
}

void replace_and_mark_text_in_range(TextInput& input, std::optional<Utf16Range> range, std::string_view text,
                                    std::optional<Utf16Range> selected, TextInputContext& cx) {
  // This path does not pass through text_input_replace, so it has to check for a disabled input
  // itself.
  if (input.disabled) return;
  ulvo_base::log::debug(kTarget, "text input {}: compose {} selecting {} marked {} selection {}", cx.entity_id(),
                        fmt_range(range), fmt_range(selected), fmt_bytes(input.marked_range),
                        fmt_bytes(input.selection));
  ByteRange target = target_range(input, range);
  // Taken before the text changes and only at the first step; a later snapshot would hold
  // half-composed text.
  if (!input.marked_range && !input.compose_base) input.compose_base = input.snapshot();
  input.text.replace(target.start, target.end - target.start, text);
  if (!text.empty()) {
    // Composing "ka" at 1 in "ab" gives "akab" with 1..3 marked. A next step "kan" without a range
    // replaces those bytes, giving "akanb" with 1..4 marked.
    input.marked_range = ByteRange{target.start, target.start + text.size()};
    if (selected) {
      // The selected range counts from the start of the new text, not of the input: with ASCII
      // text placed at 5, 1..2 selects bytes 6..7.
      ByteRange within = ulvo_gui::utf16_range_to_bytes(text, *selected);
      input.selection = {target.start + within.start, target.start + within.end};
    } else {
      input.selection = {target.start + text.size(), target.start + text.size()};
    }
  } else {
    // An empty text ends the composition: mark and snapshot are dropped, and the caret stays where
    // the composed text stood.
    input.marked_range.reset();
    input.compose_base.reset();
    input.selection = {target.start, target.start};
  }
  input.selection_reversed = false;
  restart_cursor_blink(input, cx);
}

void unmark_text(TextInput& input, TextInputContext& cx) {
  if (!input.marked_range) return;
  ByteRange marked = *input.marked_range;
  // Replaces the composed text by itself, so that unchanged text still passes through
  // text_input_replace. It must be a copy, since a view would point into the string being edited.
  std::string composed = input.text.substr(marked.start, marked.end - marked.start);
  text_input_replace(input, marked, composed, true, cx);
}

std::shared_ptr<ulvo_gui::InputHandler> text_input_handler(ulvo_gui::WeakEntity<TextInput> input) {
  return std::make_shared<TextInputHandler>(std::move(input));
}

}  // namespace ulvo_components::forms::text::ime
