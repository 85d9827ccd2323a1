// The wait before reconnecting: 1 s, growing by half with every failed attempt in a row, at
// most 8 s. Pure.
#pragma once

namespace twitch {

int reconnect_delay_ms(int attempt);

} // namespace twitch
