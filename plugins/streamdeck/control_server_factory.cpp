/*
 * Supplies the single shared ControlServer: reads its port from the plugin preferences, makes the
 * server, and starts it listening before the base factory reports it created.
 */
#include "control_server_factory.h"

#include "sdk/plugin.h"

namespace streamdeck {

quint16 ControlServerFactory::port()
{
    luma_store* preferences = luma_plugin_preferences_store(luma::sdk::handle());
    const int32_t port = luma_store_get_int(preferences, port_key);
    // Any stored value outside 1..65535, for example 0 or 70000, falls back to default_port.
    return port > 0 && port <= 0xffff ? quint16(port) : ControlServer::default_port;
}

std::unique_ptr<ControlServer> ControlServerFactory::make_client()
{
    return std::make_unique<ControlServer>();
}

void ControlServerFactory::client_created()
{
    client()->listen(port());
    ClientFactory::client_created();
}

} // namespace streamdeck
