// The retired Twitch node kinds and how their nodes become nodes of today's kinds. Main thread.
#pragma once

#include "sdk/node_kind.h"

namespace twitch {

void register_migrations(luma::sdk::KindRegistrar& kinds);

} // namespace twitch
