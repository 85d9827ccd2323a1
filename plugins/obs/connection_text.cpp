#include "connection_text.h"

#include "sdk/plugin.h"

#include <QAbstractSocket>

namespace obs {

namespace {

// The reason in the user's language where there is a text of our own, else Qt's words.
QByteArray reason(const SocketClient& client)
{
    switch (client.failure_code()) {
    case QAbstractSocket::ConnectionRefusedError: return luma::sdk::tr("Status.Refused");
    case QAbstractSocket::HostNotFoundError: return luma::sdk::tr("Status.HostNotFound");
    default: return client.failure().toUtf8();
    }
}

} // namespace

QByteArray unreachable_line(const SocketClient& client)
{
    if (client.state() != SocketClient::Connecting || client.failure_code() < 0)
        return {};
    luma_tr* text = luma::sdk::tr_arg("Status.CannotReach.%1.%2.%3");
    luma_tr_str(text, client.url().constData());
    luma_tr_str(text, reason(client).constData());
    luma_tr_int(text, SocketClient::retry_seconds());
    char* made = luma_tr_end(text);
    const QByteArray line(made);
    luma_string_destroy(made);
    return line;
}

} // namespace obs
