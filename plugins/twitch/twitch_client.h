// twitch::TwitchClient: the broadcaster's own chat. Owns the twitch::IrcClient while a login
// is set, logs in, joins "#" + login, and turns what the server sends into typed events.
//
// Main thread. Signals:
// - state_changed: after every state change of the connection, and when the connection is
//   created or removed with a different state;
// - login_refused: the server refused the password; the connection stays closed until new
//   credentials come. renewed: the refused password came after an earlier refusal, so a
//   fresh token was refused too;
// - received_…: one per chat event, in the order the lines arrive. USERNOTICE kinds carry the
//   message itself; hosts, whispers, cheers and chat lines carry the fields read from it.
#pragma once

#include "irc_client.h"
#include "twitch_events.h"

#include <QObject>

#include <memory>

namespace twitch {

class TwitchClient : public QObject {
    Q_OBJECT
public:
    explicit TwitchClient(ChatService service = {}, IrcClientOptions options = {}, QObject* parent = nullptr);
    ~TwitchClient() override;

    // An empty login closes the connection; another login opens a new one. A new password
    // (an access token renewed) is used at the next login and leaves an open connection as it
    // is; so does an empty one (no token for now). The password is "oauth:" + access token.
    void set_credentials(const QByteArray& login, const QByteArray& password);
    // The state of the connection, 0 when there is none.
    int state() const;
    // The login, as the server confirmed it once connected.
    QByteArray login() const { return login_; }
    // Sends text to the own channel's chat, paced and in order; nothing without a login.
    void say(QByteArrayView text);

signals:
    void state_changed();
    void login_refused(bool renewed);
    void received_prime_paid_upgrade(const twitch::PrimePaidUpgradeEvent& event);
    void received_anon_gift_paid_upgrade(const twitch::AnonGiftPaidUpgradeEvent& event);
    void received_gift_paid_upgrade(const twitch::GiftPaidUpgradeEvent& event);
    void received_resub(const twitch::ResubEvent& event);
    void received_sub_gift(const twitch::SubGiftEvent& event);
    void received_sub_mystery_gift(const twitch::SubMysteryGiftEvent& event);
    void received_sub(const twitch::SubEvent& event);
    void received_message(const twitch::MessageEvent& event);
    void received_cheer(const twitch::CheerEvent& event);
    void received_announcement(const twitch::AnnouncementEvent& event);
    void received_hosted(const twitch::HostedEvent& event);
    void received_hosting(const twitch::HostingEvent& event);
    void received_unhost(int viewers);
    void received_raided(const twitch::RaidedEvent& event);

private:
    void connect_irc();
    void on_irc_state();
    void on_notice(const IrcMessage& message);
    void on_user_notice(const IrcMessage& message);
    void on_host_target(const IrcMessage& message);
    void on_whisper(const IrcMessage& message);
    void on_priv_msg(const IrcMessage& message);
    void on_host_notice(QByteArrayView text);

    ChatService service_;
    IrcClientOptions options_;
    std::unique_ptr<IrcClient> irc_;
    QByteArray account_; // the login as given
    QByteArray login_;   // as the server confirmed it
    QByteArray password_;
    // The password the server last refused; cleared once a login succeeds.
    QByteArray refused_password_;
};

} // namespace twitch
