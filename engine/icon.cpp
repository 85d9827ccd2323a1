#include "icon.h"

#include <QGuiApplication>
#include <QPixmap>

namespace luma::engine {

namespace {

const char* format_name(uint32_t format)
{
    switch (format) {
    case 1: return "BMP";
    case 2: return "GIF";
    case 3: return "JPG";
    case 4: return "JPEG";
    case 5: return "PNG";
    default: return nullptr; // let the loader detect it
    }
}

} // namespace

QIcon decode_icon(const luma_icon* record, const QIcon& fallback)
{
    if (!record)
        return fallback;
    if (!record->data || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    // Only the low 32 bits of the size count, as in the record's contract.
    const auto size = static_cast<uint32_t>(record->size);
    QPixmap pixmap;
    if (size > 0 && size <= uint32_t(std::numeric_limits<int>::max()))
        pixmap.loadFromData(static_cast<const uchar*>(record->data), size,
                            format_name(record->format));
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

} // namespace luma::engine
