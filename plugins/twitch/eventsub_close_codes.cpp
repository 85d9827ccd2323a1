#include "eventsub_close_codes.h"

#include <array>

namespace twitch {

namespace {

// 4004 and 4007 come when a session_reconnect went wrong (the new socket was too late, or its
// URL was refused): the reconnect URL is spent, so the new connection is a fresh one.
constexpr std::array<CloseRule, 9> rules{{
    {4000, "internal server error", CloseRule::reconnect},
    {4001, "the client sent a message, which the server does not accept", CloseRule::reconnect_our_fault},
    {4002, "the client failed to answer a ping", CloseRule::reconnect},
    {4003, "the connection had no subscription within the time allowed", CloseRule::reconnect_our_fault},
    {4004, "the reconnect grace time expired", CloseRule::reconnect},
    {4005, "network timeout", CloseRule::reconnect},
    {4006, "network error", CloseRule::reconnect},
    {4007, "invalid reconnect", CloseRule::reconnect},
    {-1, "connection lost", CloseRule::reconnect},
}};

} // namespace

const CloseRule& close_rule(int code)
{
    for (const CloseRule& rule : rules)
        if (rule.code == code)
            return rule;
    return rules.back();
}

} // namespace twitch
