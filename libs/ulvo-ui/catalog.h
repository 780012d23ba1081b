#pragma once
// The suite's built-in text catalogues, "en-US" and "zh-CN": the same keys in the same order,
// one static table per locale, the concatenation of the text groups this program carries.

#include <span>

#include "components/src/i18n/builtin.h"

namespace ulvo_ui::catalog {

using Message = ulvo_components::i18n::builtin::Message;

std::span<const Message> english_catalog();
std::span<const Message> chinese_catalog();

}  // namespace ulvo_ui::catalog
