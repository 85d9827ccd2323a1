// The escapes of IRCv3 tag values: "\:" for ";", "\s" for a space, "\\" for a backslash,
// "\r" and "\n" for CR and LF. Pure; any thread.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace twitch {

// Appends raw with its escapes resolved. A backslash before any other byte stands for that
// byte; a backslash at the very end stands for nothing.
void append_unescaped(QByteArray& out, QByteArrayView raw);
// Appends value with every byte that needs it escaped.
void append_escaped(QByteArray& out, QByteArrayView value);

} // namespace twitch
