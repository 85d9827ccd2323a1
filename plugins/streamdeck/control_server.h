// streamdeck::ControlServer: the local websocket server the companion Stream Deck plugin
// connects to; it reports key presses and key titles and carries highlight requests back.
// Main thread. Owns its server and the accepted client sockets.
//
// Signals: received_title_changed when a client reports a key's new title;
// received_activate when a client reports a key press; companion_changed after a client
// came or went and after a key was heard of for the first time. Messages that do not parse (not a
// JSON object, an unknown type, no key, binary frames) are logged and dropped; a message
// over 64 KB closes the connection that sent it. Destroying the server closes every client
// with close code 1000.
//
// Why handshakes with an Origin header are refused: browsers send one with every websocket
// handshake and the companion never does, so any web page open on this computer could
// otherwise connect and link a waiting node to a key of its making.
#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

namespace streamdeck {

class ControlServer : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 default_port = 59849;
    static constexpr qint64 max_message_size = 64 * 1024;

    explicit ControlServer(QObject* parent = nullptr);
    ~ControlServer() override;

    // Listens on the IPv4 loopback address. A failure is logged and shown in a message box;
    // the server then stays idle.
    bool listen(quint16 port);
    bool is_listening() const;
    // A node starts (true) or stops (false) waiting for a key press to link. Clients are
    // asked to highlight their keys while any node waits (a client that connects meanwhile
    // too), and to stop when the last one stops.
    void set_linking(bool linking);
    // The companion instances connected now, and the keys any of them ever reported.
    int client_count() const;
    int known_key_count() const;

signals:
    void received_title_changed(QByteArray key_id, QByteArray title);
    void received_activate(QByteArray key_id, QByteArray title);
    void companion_changed();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace streamdeck
