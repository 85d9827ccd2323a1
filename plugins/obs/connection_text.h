// The line that tells the user why OBS cannot be reached and that the client keeps trying,
// shared by the preferences page and the node pages. Main thread.
#pragma once

#include "socket_client.h"

namespace obs {

// "Cannot reach OBS at <address> (<reason>). Retrying every 2 s."; empty while the client
// is not failing to connect.
QByteArray unreachable_line(const SocketClient& client);

} // namespace obs
