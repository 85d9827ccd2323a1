// The panels' clipboard: one document of one format at a time. Main thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace luma::widgets {

// Puts document on the clipboard under format; an empty document leaves the clipboard as it is.
void put_on_clipboard(const QString& format, const QByteArray& document);
// The clipboard's document of format; empty when it holds none.
QByteArray clipboard_document(const QString& format);

} // namespace luma::widgets
