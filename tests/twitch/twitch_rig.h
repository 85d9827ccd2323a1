// The Twitch plugin in a NodeRig: its services pointed at test servers on loopback, stored
// tokens handed to it as at start, and the helpers that read what it sent and saved. For
// tests that define TWITCH_PLUGIN (the plugin's file) and export the plugin interface.
#pragma once

#include "eventsub_test_server.h"
#include "http_test_server.h"
#include "irc_test_server.h"
#include "nodes/node_rig.h"

#include "engine/handles.h"
#include "engine/property_store.h"
#include "model/property_collection.h"

#include <QLibrary>
#include <QPushButton>
#include <QTest>

namespace luma::test::twitch_rig {

// The plugin's id followed by a dot.
inline const QString kind = QStringLiteral("io.ostrand.twitch.");
// Space-separated scope list; twitch_plugin passes it to load_tokens as "lastscope" for linked
// rigs.
inline constexpr char scopes[] =
    "chat:read chat:edit channel:manage:broadcast clips:edit user:manage:whispers "
    "moderator:manage:announcements moderator:manage:chat_settings "
    "moderator:manage:chat_messages moderator:manage:banned_users channel:manage:moderators "
    "channel:manage:vips channel:edit:commercial channel:manage:raids channel:read:redemptions "
    "moderator:read:followers channel:read:hype_train channel:read:polls channel:read:predictions "
    "channel:read:ads moderator:read:shoutouts";

// Looks up an exported symbol of the plugin library by name and casts it to Function; resolve
// yields null when the name is not exported.
template <class Function>
inline Function entry(const char* name)
{
    // QLibrary's destructor does not unload the library, so the resolved pointer stays usable
    // after this local object goes, as long as the library stays loaded.
    QLibrary library(QStringLiteral(TWITCH_PLUGIN));
    return reinterpret_cast<Function>(library.resolve(name));
}

// The plugin's own preferences store inside the rig, found by the plugin id.
inline luma_store* preferences(const NodeRig& rig)
{
    return luma_plugin_preferences_store(rig.plugin("io.ostrand.twitch"));
}

// Hands the plugin stored preferences as if read at start.
inline void load_tokens(const QByteArray& access, const QByteArray& refresh, const char* scope)
{
    // A throwaway store over a local collection: it lives only for this call, so the plugin sees
    // these three keys only while lplugin_migrate_load_preferences runs.
    luma::model::PropertyCollection stored;
    luma::engine::PropertyStore store({}, stored, nullptr);
    luma_store* handle = luma::engine::to_handle(&store);
    luma_store_set_string(handle, "accesstoken", access.constData());
    luma_store_set_string(handle, "refreshtoken", refresh.constData());
    luma_store_set_string(handle, "lastscope", scope);
    entry<void (*)(luma_store*)>("lplugin_migrate_load_preferences")(handle);
}

// Lets the plugin write its preferences into a fresh store, then lists each as "key=value" in the
// collection's key order, so a stored accesstoken of token1 would read "accesstoken=token1".
inline QStringList saved_preferences()
{
    luma::model::PropertyCollection saved;
    luma::engine::PropertyStore store({}, saved, nullptr);
    entry<void (*)(luma_store*)>("lplugin_migrate_save_preferences")(luma::engine::to_handle(&store));
    QStringList found;
    for (const QString& key : saved.key_order())
        found << key + '=' + QString::fromUtf8(saved.find(key)->value().as_string());
    return found;
}

// The API server knows the broadcaster (1001) and one viewer (2002).
inline void know_users(HttpTestServer& api)
{
    api.answer("/helix/users",
               {200, R"({"data":[{"id":"1001","login":"getostrand","display_name":"GetOstrand"}]})"});
    api.answer("/helix/users?login=viewer",
               {200, R"({"data":[{"id":"2002","login":"viewer","display_name":"Viewer"}]})"});
    api.answer("/helix/bits/cheermotes", {200, R"({"data":[{"prefix":"Cheer"},{"prefix":"Kappa"}]})"});
}

// Library path plus a setup callback the rig runs with itself; api is captured by reference and
// chat and events as pointers, so all three servers must outlive that call.
inline RigPlugins twitch_plugin(const HttpTestServer& api, bool linked, const IrcTestServer* chat = nullptr,
                                const EventSubTestServer* events = nullptr)
{
    return {{QStringLiteral(TWITCH_PLUGIN)}, [&api, linked, chat, events](NodeRig& rig) {
                luma_store* prefs = preferences(rig);
                const QByteArray base = api.base_url().toUtf8();
                for (const char* key : {"apiurl", "identityurl", "tokenurl"})
                    luma_store_set_string(prefs, key, base.constData());
                // Without a test chat server, chat goes to a closed loopback port.
                const twitch::ChatService service = chat ? chat->service() : twitch::ChatService();
                luma_store_set_string(prefs, "chathost", chat ? service.host.toUtf8().constData() : "127.0.0.1");
                luma_store_set_int(prefs, "chatport", chat ? service.port : 1);
                luma_store_set_string(prefs, "chatservername", service.server_name.constData());
                // Likewise events.
                luma_store_set_string(prefs, "eventsuburl", events ? events->url().constData() : "ws://127.0.0.1:1/ws");
                // Only linked rigs start with stored tokens, token1 and refresh1 with the full
                // scope list; unlinked ones start with none.
                if (linked)
                    load_tokens("token1", "refresh1", scopes);
            }};
}

// Clicks every button on the plugin's preference page whose text equals text exactly; nothing
// happens when none matches, and each match is clicked when several do.
inline void click_preference(NodeRig& rig, const QString& text)
{
    for (QPushButton* button : rig.preference_page("io.ostrand.twitch")->findChildren<QPushButton*>())
        if (button->text() == text)
            button->click();
}

// "METHOD path?query body" of each request after the first skip ones.
inline QStringList requests_after(const HttpTestServer& api, qsizetype skip)
{
    // Example: a GET of /helix/users with login=viewer becomes "GET /helix/users?login=viewer";
    // the query is fully decoded, and a skip at or past the request count yields an empty list.
    QStringList lines;
    for (qsizetype i = skip; i < api.requests.size(); ++i) {
        const luma::test::RecordedRequest& request = api.requests[i];
        QString line = request.method + ' ' + request.url.path();
        if (request.url.hasQuery())
            line += '?' + request.url.query(QUrl::FullyDecoded);
        // A PATCH always gets the separator and body, so an empty PATCH ends in a space; other
        // methods add the body only when there is one.
        if (!request.body.isEmpty() || request.method == "PATCH")
            line += ' ' + QString::fromUtf8(request.body);
        lines << line;
    }
    return lines;
}

// True once any request to the path /helix/users is recorded, its query ignored, followed by 50 ms
// of waiting with events processed; because && stops at false, the comma expression runs that wait
// only when wait_for succeeds.
inline bool user_known(const HttpTestServer& api)
{
    return NodeRig::wait_for([&] {
        return std::any_of(api.requests.begin(), api.requests.end(),
                           [](const auto& request) { return request.url.path() == "/helix/users"; });
    }) && (QTest::qWait(50), true);
}

} // namespace luma::test::twitch_rig
