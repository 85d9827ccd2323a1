// Parsers log what they refuse; at millions of inputs a second that is noise. Call once at
// the top of a fuzz entry.
#pragma once

#include <QtGlobal>

inline void silence_logs()
{
    static const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString&) {});
    (void)previous;
}
