// What the EventSub client does when the server closes its socket, by close code. Every
// code Twitch documents has a row; other codes (a lost network, 1000, 1006) take the last
// one. Pure.
#pragma once

namespace twitch {

struct CloseRule {
    enum Action {
        // Connect again after the chat client's back-off, with a new session: subscriptions
        // end with their socket, so they are made again.
        reconnect,
        // The same, logged as a fault of this client (it broke the protocol): loud in the log.
        reconnect_our_fault,
    };

    int code;
    const char* meaning;
    Action action;
};

// The row for code; for an undocumented code, one with code -1.
const CloseRule& close_rule(int code);

} // namespace twitch
