// Test helpers for the Stream Deck plugin: the plugin loaded by the host's loader into a
// NodeRig, its server on a free port of its own (or on the default one), and Companion, a
// real websocket client playing the companion plugin. Main thread.
#pragma once

#include "nodes/node_rig.h"

#include <QWebSocket>

namespace luma::test {

inline constexpr char key_kind[] = "io.ostrand.streamdeck.onkeypressed";

// A port nothing listens on right now.
quint16 free_port();

// The rig with the Stream Deck plugin loaded; port 0 leaves the plugin's default port.
RigPlugins streamdeck_plugin(quint16 port);

class Companion {
public:
    explicit Companion(quint16 port);

    // Waits until the socket is connected (false after a few seconds).
    bool connect_now();
    void send(const QByteArray& text) { socket.sendTextMessage(QString::fromUtf8(text)); }
    // A message of the given type for key, with title.
    void send(const char* type, const QByteArray& key, const QByteArray& title);
    // The "type" of every message received, in order.
    QStringList types() const;

    QWebSocket socket;
    QStringList received;

private:
    quint16 port_;
};

} // namespace luma::test
