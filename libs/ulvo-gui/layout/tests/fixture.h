// Building layout trees for tests: nodes described as values, and a text leaf whose measure is easy
// to work out by hand (10 px per character, 20 px per line, wrapping at spaces).
#pragma once

#include "libs/ulvo-gui/layout/tree.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ulvo_gui::layout::testing {

inline constexpr float char_width = 10;
inline constexpr float line_height = 20;

inline std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The size of the text wrapped greedily to the width (a word longer than the width overflows).
inline Size wrap_text(const std::string& text, std::optional<float> width) {
  std::vector<std::string> words = words_of(text);
  if (words.empty()) return {0, line_height};
  float widest = 0, line = -1;
  int lines = 1;
  for (const std::string& word : words) {
    float w = static_cast<float>(word.size()) * char_width;
    float with_word = line < 0 ? w : line + char_width + w;
    if (line >= 0 && width && with_word > *width) {
      widest = std::max(widest, line);
      line = w;
      ++lines;
    } else {
      line = with_word;
    }
  }
  widest = std::max(widest, line);
  return {widest, static_cast<float>(lines) * line_height};
}

inline Size measure_text(const std::string& text, const MeasureRequest& request) {
  std::optional<float> width = request.known_width;
  if (!width && request.available_width.is_definite()) width = request.available_width.value;
  if (!width && request.available_width.kind == AvailableSpace::Kind::MinContent) width = 0.0f;
  Size size = wrap_text(text, width);
  if (request.known_width) size.width = *request.known_width;
  if (request.known_height) size.height = *request.known_height;
  return size;
}

// A node of a test tree: a box with children, or a text leaf.
struct Sketch {
  std::string name;
  Style style;
  std::vector<Sketch> children;
  std::optional<std::string> text;
};

inline Sketch box(std::string name, Style style, std::vector<Sketch> children = {}) {
  return {std::move(name), style, std::move(children), std::nullopt};
}

inline Sketch text(std::string name, std::string content, Style style = {}) {
  return {std::move(name), style, {}, std::move(content)};
}

// Requests a test tree (keys from names, so a second build of the same tree matches the first)
// and remembers each named node; counts the measure calls per text leaf.
class Builder {
 public:
  explicit Builder(LayoutTree& tree) : tree_(tree) {}

  NodeId build(const Sketch& sketch) {
    NodeKey key = child_key(1, std::hash<std::string>{}(sketch.name));
    NodeId id;
    if (sketch.text) {
      std::string content = *sketch.text;
      int* calls = &measure_calls[sketch.name];
      id = tree_.request_measured_layout(
          key, sketch.style,
          [content, calls](const MeasureRequest& request) {
            ++*calls;
            return measure_text(content, request);
          },
          std::hash<std::string>{}(content));
    } else {
      std::vector<NodeId> children;
      for (const Sketch& child : sketch.children) children.push_back(build(child));
      id = tree_.request_layout(key, sketch.style, children);
    }
    nodes[sketch.name] = id;
    return id;
  }

  std::map<std::string, NodeId> nodes;
  std::map<std::string, int> measure_calls;

 private:
  LayoutTree& tree_;
};

inline Dimensions<AvailableSpace> room(float width, float height) {
  return {AvailableSpace::definite(width), AvailableSpace::definite(height)};
}

}  // namespace ulvo_gui::layout::testing
