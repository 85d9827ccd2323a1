#include "twitch_client.h"

namespace twitch {

TwitchClient::TwitchClient(ChatService service, IrcClientOptions options, QObject* parent)
    : QObject(parent), service_(std::move(service)), options_(std::move(options))
{
}

TwitchClient::~TwitchClient() = default;

int TwitchClient::state() const
{
    return irc_ ? irc_->state() : IrcClient::Disconnected;
}

void TwitchClient::set_credentials(const QByteArray& login, const QByteArray& password)
{
    const int before = state();
    if (login.isEmpty()) {
        irc_.reset();
    } else if (!irc_ || login != account_) {
        account_ = login;
        login_ = login;
        password_ = password;
        irc_.reset();
        irc_ = std::make_unique<IrcClient>(service_, options_);
        // Connected afterwards: the step to "connecting" is announced once, below. Without a
        // password there is nothing to log in with yet.
        if (!password_.isEmpty())
            irc_->connect_to_server();
        connect_irc();
    } else if (!password.isEmpty() && password != password_) {
        // A connection stays valid when its token expires: the new one is for the next login,
        // or for this one when none is open.
        password_ = password;
        if (irc_->state() == IrcClient::Disconnected)
            irc_->connect_to_server();
    }
    if (state() != before)
        emit state_changed();
}

void TwitchClient::connect_irc()
{
    IrcClient* irc = irc_.get();
    connect(irc, &IrcClient::state_changed, this, &TwitchClient::on_irc_state);
    connect(irc, &IrcClient::received_username, this, [this](const QByteArray& username) {
        login_ = username;
        qInfo("Twitch IRC client connected as %s.", login_.constData());
    });
    connect(irc, &IrcClient::received_notice, this, &TwitchClient::on_notice);
    connect(irc, &IrcClient::received_user_notice, this, &TwitchClient::on_user_notice);
    connect(irc, &IrcClient::received_host_target, this, &TwitchClient::on_host_target);
    connect(irc, &IrcClient::received_whisper, this, &TwitchClient::on_whisper);
    connect(irc, &IrcClient::received_priv_msg, this, &TwitchClient::on_priv_msg);
}

void TwitchClient::on_irc_state()
{
    if (irc_->state() == IrcClient::Connected) {
        irc_->send_raw("CAP REQ :twitch.tv/tags twitch.tv/commands");
        irc_->send_raw("PASS :" + password_);
        irc_->send_raw("NICK :" + login_);
    } else if (irc_->state() == IrcClient::Ready) {
        refused_password_.clear();
        IrcMessage join("JOIN");
        join.add_param("#" + login_);
        irc_->send(join);
    }
    emit state_changed();
}

void TwitchClient::on_notice(const IrcMessage& message)
{
    // The server's answers to a PASS it does not accept, sent before it closes.
    const QByteArrayView text = message.param(1);
    if (irc_->state() != IrcClient::Connected ||
        (text != "Login authentication failed" && text != "Improperly formatted auth"))
        return;
    qWarning("Twitch IRC login refused: %s", text.toByteArray().constData());
    const bool renewed = !refused_password_.isEmpty() && refused_password_ != password_;
    refused_password_ = password_;
    irc_->disconnect_from_server();
    emit login_refused(renewed);
}

void TwitchClient::say(QByteArrayView text)
{
    if (!irc_)
        return;
    IrcMessage line("PRIVMSG");
    line.add_param("#" + login_);
    line.add_param(text);
    irc_->send(line);
}

} // namespace twitch
