// obs::SocketClientFactory: the one SocketClient that all OBS nodes share (the SDK's client
// factory), and the URL and password a new client is given. Main thread; owned by the
// plugin state.
//
// Signal (from the SDK base): client_state_changed, after a client was made or released.
#pragma once

#include "socket_client.h"

#include "sdk/client_factory.h"

namespace obs {

class SocketClientFactory : public luma::sdk::ClientFactory<SocketClient> {
public:
    const QByteArray& url() const { return url_; }
    const QByteArray& password() const { return password_; }
    // Stored, and handed to the client when there is one.
    void set_url(const QByteArray& url);
    void set_password(const QByteArray& password);

protected:
    std::unique_ptr<SocketClient> make_client() override;

private:
    QByteArray url_;
    QByteArray password_;
};

} // namespace obs
