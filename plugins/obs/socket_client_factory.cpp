#include "socket_client_factory.h"

namespace obs {

void SocketClientFactory::set_url(const QByteArray& url)
{
    url_ = url;
    if (client())
        client()->set_url(url);
}

void SocketClientFactory::set_password(const QByteArray& password)
{
    password_ = password;
    if (client())
        client()->set_password(password);
}

std::unique_ptr<SocketClient> SocketClientFactory::make_client()
{
    auto client = std::make_unique<SocketClient>();
    // OBS refused it: it must not be saved, nor given to the next client.
    QObject::connect(client.get(), &SocketClient::password_rejected, this,
                     [this] { password_.clear(); });
    // The password first, so that it is there when the Hello asks for it.
    client->set_password(password_);
    if (!url_.isEmpty())
        client->set_url(url_);
    return client;
}

} // namespace obs
