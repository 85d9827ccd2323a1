// The remote-control part of the General preferences page: the switch, the port, the
// password (with a copy button), the wider listening, the allowed web origins and what the
// server does now. Main thread.
//
// A password is always needed: confirming an empty one keeps the last one, and the first
// start, which has none, gets 24 random characters, written out at once.
#pragma once

#include "luma.h"

namespace luma::remote {
class Server;
}

namespace luma::base {

void build_remote_preferences(luma_ui* ui);
// Reads the stored values into the ConfigManager's remote settings.
void confirm_remote_preferences(luma_store* store);
// Shows what server does now on the page (rebuilt for it).
void show_remote_state(const remote::Server& server);
// Configures server from the preferences now and after each change of them, and hands it
// every log line for its subscribers. The log listener is the caller's to clear.
void follow_remote_preferences(remote::Server& server);

} // namespace luma::base
