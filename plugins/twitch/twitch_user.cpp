#include "twitch_user.h"

#include "auth.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace twitch {

QJsonObject first_data(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object().value(QLatin1String("data")).toArray()
        .at(0).toObject();
}

User::User(luma::plugins::Auth& auth, std::function<QString()> api_base)
    : auth_(auth), api_base_(std::move(api_base))
{
}

void User::follow_token()
{
    connect(&auth_, &luma::plugins::Auth::access_token_changed, this, [this] {
        if (!auth_.access_token().isEmpty())
            fetch();
    });
    if (!auth_.access_token().isEmpty())
        fetch();
}

void User::fetch()
{
    if (pending_)
        return;
    pending_ = auth_.send("GET", QUrl(api_base_() + QStringLiteral("/helix/users")));
    connect(pending_, &luma::plugins::AuthResponse::finished, this, [this](QNetworkReply& reply) {
        const QByteArray body = reply.readAll();
        if (reply.error() != QNetworkReply::NoError) {
            qWarning("Twitch auth: failed to fetch user info - %s",
                     qUtf8Printable(reply.errorString()));
            qWarning("Twitch auth: error body: %s", body.constData());
            return;
        }
        qInfo("Twitch auth: received user info");
        const QJsonObject user = first_data(body);
        set(user.value(QLatin1String("id")).toString().toUtf8(),
            user.value(QLatin1String("login")).toString().toUtf8(),
            user.value(QLatin1String("display_name")).toString().toUtf8());
    });
}

void User::set(const QByteArray& id, const QByteArray& login, const QByteArray& name)
{
    if (id_ != id) {
        id_ = id;
        emit user_id_changed();
    }
    if (login_ != login) {
        login_ = login;
        emit user_login_changed();
    }
    if (name_ != name) {
        name_ = name;
        emit user_name_changed();
    }
}

} // namespace twitch
