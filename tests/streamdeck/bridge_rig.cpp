/*
 * Helpers for driving the websocket bridge plugin from tests. free_port binds a throwaway listener
 * to get a port from the system; streamdeck_plugin loads the plugin and, once loaded, writes that
 * port into its preferences store; Companion is a real websocket client that records every text
 * frame it receives, so tests can poll the list and read each message's "type".
 */
#include "bridge_rig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

namespace luma::test {

quint16 free_port()
{
    QTcpServer probe;
    // Port 0 asks the system for any free port; the listener closes when probe goes out of scope.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("no free port");
    return probe.serverPort();
}

RigPlugins streamdeck_plugin(quint16 port)
{
    return {{STREAMDECK_PLUGIN}, [port](NodeRig& rig) {
                // Port 0 leaves the store untouched, so the plugin keeps its default port.
                if (port != 0)
                    luma_store_set_int(luma_plugin_preferences_store(
                                           rig.plugin("io.ostrand.streamdeck")),
                                       "port", port);
            }};
}

Companion::Companion(quint16 port) : port_(port)
{
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                     [this](const QString& text) { received << text; });
}

bool Companion::connect_now()
{
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port_)));
    return NodeRig::wait_for(
        [this] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
}

void Companion::send(const char* type, const QByteArray& key, const QByteArray& title)
{
    const QJsonObject message{{"type", type},
                              {"key", QString::fromUtf8(key)},
                              {"title", QString::fromUtf8(title)}};
    // Compact JSON, for example {"type":"activate","key":"K1","title":"Scene"}.
    send(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

QStringList Companion::types() const
{
    QStringList types;
    for (const QString& text : received)
        types << QJsonDocument::fromJson(text.toUtf8()).object().value("type").toString();
    return types;
}

} // namespace luma::test
