#pragma once
// Internal to the framework's Qt side: the framework's UTF-8 text handed to Qt and back.

#include <QString>

#include <string>
#include <string_view>

namespace ulvo_gui {

inline QString to_qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
inline std::string from_qt(const QString& text) { return text.toStdString(); }

}  // namespace ulvo_gui
