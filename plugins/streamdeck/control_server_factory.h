// streamdeck::ControlServerFactory: the one ControlServer that all key-press nodes share
// (the SDK's client factory). Main thread. The server exists while a node does, and starts
// listening as soon as it is made. Its port is 59849; the hidden preference "port" (an int)
// moves it, so that instances can run side by side.
//
// Signal (from the SDK base): client_state_changed, after a server was made (and started
// listening) or released.
#pragma once

#include "control_server.h"

#include "sdk/client_factory.h"

namespace streamdeck {

class ControlServerFactory : public luma::sdk::ClientFactory<ControlServer> {
public:
    static constexpr const char* port_key = "port";

    // The port a new server listens on.
    static quint16 port();

protected:
    std::unique_ptr<ControlServer> make_client() override;
    void client_created() override;
};

} // namespace streamdeck
