/*
 * The delay is 1000·1.5^attempt ms, capped at 8000: attempt 5 gives 7593, and attempt 6 reaches
 * the cap.
 */
#include "reconnect_delay.h"

#include <algorithm>
#include <cmath>

namespace twitch {

int reconnect_delay_ms(int attempt)
{
    const int n = std::clamp(attempt, 0, 32);
    return int(std::min(1000.0 * std::pow(1.5, n), 8000.0));
}

} // namespace twitch
