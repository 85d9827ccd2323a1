/*
 * Writes and reads one raw document under a given MIME format on the application clipboard.
 */
#include "clipboard_document.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace luma::widgets {

void put_on_clipboard(const QString& format, const QByteArray& document)
{
    if (document.isEmpty())
        return;
    // The clipboard takes ownership of the QMimeData handed to setMimeData.
    auto* data = new QMimeData;
    data->setData(format, document);
    QApplication::clipboard()->setMimeData(data);
}

QByteArray clipboard_document(const QString& format)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // With no mime data or another format, this returns an empty array, which callers treat as
    // nothing to paste.
    return data && data->hasFormat(format) ? data->data(format) : QByteArray();
}

} // namespace luma::widgets
