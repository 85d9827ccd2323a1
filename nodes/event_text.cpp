#include "event_text.h"

namespace luma::nodes {

QByteArray evaluate(const QByteArray& text, luma_event* event)
{
    char* value = luma_expression(text.constData(), event);
    QByteArray result(value);
    luma_string_destroy(value);
    return result;
}

void append_bounded(QByteArray& into, QByteArrayView more, qsizetype limit)
{
    const qsizetype room = limit - into.size();
    if (room > 0)
        into.append(more.first(std::min(room, more.size())));
}

QByteArray whole_characters(QByteArray text)
{
    // Back to the start of the last sequence (at most three continuation bytes), then keep
    // it only if all its bytes are there.
    qsizetype start = text.size();
    while (start > 0 && text.size() - start < 4 && (uchar(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return text;
    const uchar lead = uchar(text[start - 1]);
    const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (text.size() - (start - 1) < length)
        text.truncate(start - 1);
    return text;
}

} // namespace luma::nodes
