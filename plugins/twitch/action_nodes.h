// The Twitch action and operator node kinds: chat lines through the chat client, everything
// else through the Helix API with the linked account as broadcaster and moderator. Actions
// pass their event on at once; the get-stream-title operator holds it until the answer.
// Nothing is sent while no account is linked, and no API call leaves before the account's
// details (its id) are known. Main thread.
#pragma once

#include "twitch_node.h"

#include <QByteArrayList>
#include <QJsonObject>
#include <QUrlQuery>

#include <functional>
#include <optional>

class QNetworkReply;

namespace twitch {

class ActionNode : public TwitchNode {
public:
    ActionNode(luma_node* node, const luma::sdk::Kind& kind) : TwitchNode(node, kind) {}

    // One Helix request; failure is a format with one "%s" for the answer's body, logged as a
    // warning when the request fails. done runs with the body of a successful answer.
    struct Call {
        QByteArray method;
        QString path;
        QUrlQuery query = {};
        std::optional<QJsonObject> body = std::nullopt;
        const char* failure = nullptr;
    };
    void call(const Call& call, std::function<void(const QByteArray& body)> done = {});
    // Runs send with a copy of the event once the linked account's details are known (at once
    // when they are); send builds its calls then, so they carry the broadcaster's id.
    void when_known(luma_event* event, std::function<void(luma_event* event)> send);
    // Looks up the user id of a login, then runs done with it.
    void with_user_id(const QByteArray& login, std::function<void(const QByteArray& id)> done);
    // The linked account's user id.
    static QByteArray broadcaster();
    // A query with the broadcaster, and the moderator when moderator is set.
    static QUrlQuery broadcaster_query(bool moderator, const char* key = "broadcaster_id");
    // A chat line into the own channel (nothing while the chat has no login).
    void say(const QByteArray& text) { client().say(text); }
    // True when an account is linked; otherwise the event goes on without a request.
    static bool linked();
    // The kinds' request functions fire and pass events on through the node.
    using Node::fire;
    using Node::to_parent;
};

void register_action_kinds(luma::sdk::KindRegistrar& kinds);

} // namespace twitch
