// Text for events: templates evaluated into byte arrays, and bounded text: what a web answer or a program's output adds to an event is cut
// at a fixed size, on a UTF-8 character boundary, so a large answer costs no more memory
// than the limit and later nodes never see half a character. Any thread.
#pragma once

#include "luma.h"

#include <QByteArray>
#include <QByteArrayView>

namespace luma::nodes {

// The result of the template text over event.
QByteArray evaluate(const QByteArray& text, luma_event* event);

// The most a web body or a program's output adds to an event.
inline constexpr qsizetype event_text_limit = 64 * 1024;

// Appends as much of more to into as keeps into within limit bytes.
void append_bounded(QByteArray& into, QByteArrayView more, qsizetype limit = event_text_limit);

// text without a UTF-8 sequence that its end cut in two.
QByteArray whole_characters(QByteArray text);

} // namespace luma::nodes
