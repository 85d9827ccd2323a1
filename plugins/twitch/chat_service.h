// Where Twitch chat is reached and the names and limits it answers with. The one place these
// values live; preference keys that no page shows may replace them, so tests and staging can
// point the plugin at other servers.
#pragma once

#include <QByteArray>
#include <QString>

namespace twitch {

struct ChatService {
    QString host = QStringLiteral("irc.chat.twitch.tv");
    quint16 port = 6697;
    // The name that prefixes the server's replies and that PING and PONG carry.
    QByteArray server_name = "tmi.twitch.tv";
    // Chat lines allowed in any window: below the 100 a broadcaster may send in 30 s.
    int chat_limit = 90;
    int chat_window_ms = 30000;
};

} // namespace twitch
