// What the account link needs to know about the service it links to: names, URLs, how the
// user is asked and how a page is opened. Auth calls it; TwitchAuthProvider gives the Twitch
// values. Main thread.
#pragma once

#include "twitch_service.h"

#include <QUrl>

#include <functional>

namespace luma::plugins {

class AuthProvider {
public:
    virtual ~AuthProvider() = default;

    // Prefixes every log line of the link.
    virtual QString name() const = 0;
    virtual QByteArray user_agent() const = 0;
    virtual QByteArray client_id() const = 0;
    // The refresh token was rejected: true when the user wants to link again.
    virtual bool ask_to_link_again() = 0;
    virtual QUrl authorize_url(const QString& state) const = 0;
    virtual QUrl refresh_url(const QByteArray& refresh_token) const = 0;
    // Shows the authorize page to the user.
    virtual void open_url(const QUrl& url) = 0;
};

class TwitchAuthProvider : public AuthProvider {
public:
    using ServiceSource = std::function<twitch::TwitchService()>;
    using Ask = std::function<bool()>;
    using Open = std::function<void(const QUrl&)>;

    TwitchAuthProvider(ServiceSource service, QByteArray user_agent, Ask ask, Open open);

    QString name() const override { return QStringLiteral("Twitch auth"); }
    QByteArray user_agent() const override { return user_agent_; }
    QByteArray client_id() const override { return service_().client_id; }
    bool ask_to_link_again() override { return ask_(); }
    QUrl authorize_url(const QString& state) const override;
    QUrl refresh_url(const QByteArray& refresh_token) const override;
    void open_url(const QUrl& url) override { open_(url); }

private:
    ServiceSource service_;
    QByteArray user_agent_;
    Ask ask_;
    Open open_;
};

} // namespace luma::plugins
