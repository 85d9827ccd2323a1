#include "twitch_user.h"

#include "auth.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace twitch {

namespace {

constexpr int check_interval_ms = 60 * 60 * 1000;

int status_of(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

QJsonObject first_data(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object().value(QLatin1String("data")).toArray()
        .at(0).toObject();
}

User::User(luma::plugins::Auth& auth, ServiceSource service)
    : auth_(auth), service_(std::move(service))
{
    check_timer_.setInterval(check_interval_ms);
    connect(&check_timer_, &QTimer::timeout, this, [this] { check_token(false); });
}

void User::follow_token()
{
    connect(&auth_, &luma::plugins::Auth::access_token_changed, this, [this] {
        if (!auth_.access_token().isEmpty())
            fetch();
    });
    check_timer_.start();
    if (!auth_.access_token().isEmpty())
        fetch();
}

void User::fetch()
{
    check_token(true);
}

void User::check_token(bool then_details)
{
    if (checking_)
        return;
    checking_ = auth_.check_token(QUrl(service_().identity + QStringLiteral("/oauth2/validate")));
    if (!checking_)
        return;
    connect(checking_, &luma::plugins::AuthResponse::finished, this,
            [this, then_details](QNetworkReply& reply) { on_checked(reply, then_details); });
}

void User::on_checked(QNetworkReply& reply, bool then_details)
{
    const QByteArray body = reply.readAll();
    const int status = status_of(reply);
    if (status == 401) {
        qWarning("Twitch auth: the token check refused the access token");
        auth_.refuse_access_token(false);
        return;
    }
    if (reply.error() == QNetworkReply::NoError) {
        const QJsonObject answer = QJsonDocument::fromJson(body).object();
        checked_id_ = answer.value(QLatin1String("user_id")).toString().toUtf8();
        checked_login_ = answer.value(QLatin1String("login")).toString().toUtf8();
    } else {
        qWarning("Twitch auth: failed to check the access token - %s",
                 qUtf8Printable(reply.errorString()));
    }
    if (then_details)
        fetch_details();
}

void User::fetch_details()
{
    if (pending_)
        return;
    pending_ = auth_.send("GET", QUrl(service_().api + QStringLiteral("/helix/users")));
    connect(pending_, &luma::plugins::AuthResponse::finished, this,
            [this](QNetworkReply& reply) { on_details(reply); });
}

void User::on_details(QNetworkReply& reply)
{
    const QByteArray body = reply.readAll();
    const QJsonObject user = first_data(body);
    const QByteArray id = user.value(QLatin1String("id")).toString().toUtf8();
    if (reply.error() != QNetworkReply::NoError || id.isEmpty()) {
        qWarning("Twitch auth: failed to fetch user info - %s", qUtf8Printable(reply.errorString()));
        qWarning("Twitch auth: error body: %s", body.constData());
        if (!checked_id_.isEmpty())
            set(checked_id_, checked_login_, checked_id_ == id_ ? name_ : checked_login_);
        return;
    }
    qInfo("Twitch auth: received user info");
    set(id, user.value(QLatin1String("login")).toString().toUtf8(),
        user.value(QLatin1String("display_name")).toString().toUtf8());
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
