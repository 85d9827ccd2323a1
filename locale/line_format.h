// The line-based text format of the locale list and the locale files: "[section]" headers,
// "key = value" lines, "#" and ";" comments, backslash escapes. A pure function over bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace luma::locale {

using KeyLine = std::function<void(const QByteArray& section, const QByteArray& key,
                                   const QByteArray& value)>;

// Calls on_line for every complete key line of text, in order.
void parse_line_format(QByteArrayView text, const KeyLine& on_line);

} // namespace luma::locale
