/*
 * Turns the JSON text of an update manifest or a latest-release record into typed values, in two
 * passes. The text is first read through parser callbacks into a tree of nodes; then record_fields
 * picks the two values out of each record and string_value checks their type. Errors travel up as
 * Result, so the first fault met ends the parse. The pointers handed from record_fields to its
 * callers lead into the tree, which each parse function holds until it returns.
 */
#include "libs/ulvo-platform/update/records.h"

#include <array>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace ulvo_platform::update::records {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;

namespace {

// A parsed JSON value that keeps every member of an object, duplicates included, in order:
// the ordinary parsers keep only one of two equal keys, and a record must refuse the second.
struct Node {
  enum class Kind { Null, Boolean, Integer, Float, String, Array, Object };
  Kind kind = Kind::Null;
  std::string text;  // a string's value, or a number's or boolean's JSON form
  std::vector<Node> items;
  std::vector<std::pair<std::string, Node>> members;
};

// Builds the tree with a stack: open_ holds the containers not yet closed, innermost last, and
// value() hangs each finished value on the innermost one. For {"a":[1]} the object is pushed, the
// key adds member a with a null node, the array is pushed and takes 1; closing the array puts it
// in place of that null, and closing the object leaves the stack empty and sets root.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return value(Node{}); }
  bool boolean(bool flag) override { return value(Node{Node::Kind::Boolean, flag ? "true" : "false", {}, {}}); }
  bool number_integer(number_integer_t number) override {
    return value(Node{Node::Kind::Integer, std::to_string(number), {}, {}});
  }
  bool number_unsigned(number_unsigned_t number) override {
    return value(Node{Node::Kind::Integer, std::to_string(number), {}, {}});
  }
  // Keeps the number as it was written, so that an error message shows the document's own
  // spelling. Integers too large for 64 bits arrive here too.
  bool number_float(number_float_t, const string_t& written) override {
    return value(Node{Node::Kind::Float, written, {}, {}});
  }
  bool string(string_t& text) override { return value(Node{Node::Kind::String, text, {}, {}}); }
  // JSON text has no binary values; the parser's interface demands the method all the same.
  bool binary(binary_t&) override { return value(Node{}); }
  bool start_object(std::size_t) override {
    open_.push_back(Node{Node::Kind::Object, {}, {}, {}});
    return true;
  }
  bool key(string_t& name) override {
    // The null node holds the place until value() overwrites it. This works because the parser
    // reports a member's value right after its key.
    open_.back().members.emplace_back(name, Node{});
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    open_.push_back(Node{Node::Kind::Array, {}, {}, {}});
    return true;
  }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    // Returning false stops the parser; the text is kept for parse_tree to report.
    error_ = error.what();
    return false;
  }

  std::optional<Node> root;
  const std::string& error() const { return error_; }

 private:
  bool close() {
    // The container is moved out before the pop destroys its slot, and popped before value() runs,
    // so that value() sees the parent as the innermost container.
    Node done = std::move(open_.back());
    open_.pop_back();
    return value(std::move(done));
  }
  bool value(Node node) {
    if (open_.empty()) {
      root = std::move(node);
    } else if (open_.back().kind == Node::Kind::Array) {
      open_.back().items.push_back(std::move(node));
    } else {
      open_.back().members.back().second = std::move(node);
    }
    return true;
  }

  std::vector<Node> open_;
  std::string error_;
};

Error invalid(std::string text) { return Error(ErrorKind::InvalidData, std::move(text)); }

// Words a node for the "invalid type" messages: scalars with their value, containers by kind
// alone. Strings come out quoted and escaped.
std::string describe(const Node& node) {
  switch (node.kind) {
    case Node::Kind::Null: return "null";
    case Node::Kind::Boolean: return fmt::format("boolean `{}`", node.text);
    case Node::Kind::Integer: return fmt::format("integer `{}`", node.text);
    case Node::Kind::Float: return fmt::format("floating point `{}`", node.text);
    case Node::Kind::String: return fmt::format("string {:?}", node.text);
    case Node::Kind::Array: return "sequence";
    case Node::Kind::Object: return "map";
  }
  return "value";
}

Result<Node> parse_tree(std::string_view json) {
  TreeBuilder builder;
  // The parser also refuses text after the first complete value, so a document followed by
  // anything but white space fails.
  bool ok = nlohmann::json::sax_parse(json.begin(), json.end(), &builder);
  if (!ok || !builder.root) return invalid(builder.error().empty() ? "not JSON" : builder.error());
  return std::move(*builder.root);
}

// The two values of a record, from an object (by key) or from an array (by position).
Result<std::array<const Node*, 2>> record_fields(const Node& node, std::string_view record,
                                                 std::array<std::string_view, 2> names) {
  // A null slot means that the key has not been seen yet; the duplicate check and the missing
  // check below both rest on this.
  std::array<const Node*, 2> fields = {nullptr, nullptr};
  if (node.kind == Node::Kind::Array) {
    // The array form has no names to match, so the length must be exactly 2: there is no skipping
    // of extras as with unknown keys.
    if (node.items.size() != fields.size())
      return invalid(fmt::format("invalid length {}, expected struct {} with 2 elements", node.items.size(), record));
    return std::array<const Node*, 2>{&node.items[0], &node.items[1]};
  }
  if (node.kind != Node::Kind::Object)
    return invalid(fmt::format("invalid type: {}, expected struct {}", describe(node), record));
  for (const auto& [key, value] : node.members) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (key != names[i]) continue;
      if (fields[i]) return invalid(fmt::format("duplicate field `{}`", key));
      fields[i] = &value;
    }
  }
  // Runs after all members are read, so a duplicate is reported before a missing key, and of two
  // missing keys the first in `names` is reported.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!fields[i]) return invalid(fmt::format("missing field `{}`", names[i]));
  }
  return fields;
}

// Nothing is converted: a version given as the number 5 is an error, not "5".
Result<std::string> string_value(const Node& node) {
  if (node.kind != Node::Kind::String) return invalid(fmt::format("invalid type: {}, expected a string", describe(node)));
  return node.text;
}

Result<Asset> read_asset(const Node& node) {
  // The order of the names is also the order of the array form, and the indexes below depend on
  // it.
  auto fields = record_fields(node, "Asset", {"url", "sha256"});
  if (!fields) return fields.error();
  auto url = string_value(*(*fields)[0]);
  if (!url) return url.error();
  auto sha256 = string_value(*(*fields)[1]);
  if (!sha256) return sha256.error();
  return Asset{std::move(*url), std::move(*sha256)};
}

Result<ReleaseAsset> read_release_asset(const Node& node) {
  auto fields = record_fields(node, "ReleaseAsset", {"name", "browser_download_url"});
  if (!fields) return fields.error();
  auto name = string_value(*(*fields)[0]);
  if (!name) return name.error();
  auto url = string_value(*(*fields)[1]);
  if (!url) return url.error();
  return ReleaseAsset{std::move(*name), std::move(*url)};
}

}  // namespace

Result<Manifest> parse_manifest(std::string_view json) {
  auto tree = parse_tree(json);
  if (!tree) return tree.error();
  auto fields = record_fields(*tree, "Manifest", {"version", "assets"});
  if (!fields) return fields.error();
  auto version_text = string_value(*(*fields)[0]);
  if (!version_text) return version_text.error();
  // The version is parsed before the assets are looked at, so a bad version is the error reported
  // even when an asset is broken too.
  auto version = semver::parse_version(*version_text);
  if (!version) return version.error();
  const Node& assets = *(*fields)[1];
  if (assets.kind != Node::Kind::Object)
    return invalid(fmt::format("invalid type: {}, expected a map", describe(assets)));
  Manifest manifest{std::move(*version), {}};
  for (const auto& [key, value] : assets.members) {
    // One malformed asset fails the whole manifest, whatever platform it is for, and even if a
    // later entry with the same key would have replaced it.
    auto asset = read_asset(value);
    if (!asset) return asset.error();
    // A map, not a record: a platform given twice keeps its last entry.
    manifest.assets.insert_or_assign(key, std::move(*asset));
  }
  return manifest;
}

Result<Latest> parse_latest(std::string_view json) {
  auto tree = parse_tree(json);
  if (!tree) return tree.error();
  auto fields = record_fields(*tree, "Latest", {"tag_name", "assets"});
  if (!fields) return fields.error();
  // The tag stays plain text here; unlike the manifest's version it is not parsed.
  auto tag = string_value(*(*fields)[0]);
  if (!tag) return tag.error();
  const Node& assets = *(*fields)[1];
  if (assets.kind != Node::Kind::Array)
    return invalid(fmt::format("invalid type: {}, expected a sequence", describe(assets)));
  Latest latest{std::move(*tag), {}};
  // Assets keep the document's order, and two with the same name both stay.
  for (const Node& item : assets.items) {
    auto asset = read_release_asset(item);
    if (!asset) return asset.error();
    latest.assets.push_back(std::move(*asset));
  }
  return latest;
}

}  // namespace ulvo_platform::update::records
