// The address of OBS's websocket server as users type it: "ws://host:port" (what OBS's
// "Show Connect Info" shows), "wss://host:port", "host:port" or a bare "host" (port 4455);
// an IPv6 host in brackets ("[::1]:4455"). Surrounding blanks and one trailing "/" are
// allowed. Pure; any thread.
#pragma once

#include <QByteArray>
#include <QUrl>

namespace obs {

inline constexpr int default_port = 4455;

// The URL a websocket opens for address; an invalid (empty) URL when address is none of the
// forms above.
QUrl websocket_url(const QByteArray& address);

} // namespace obs
