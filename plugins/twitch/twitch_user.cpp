/*
 * Keeps the linked account's id, login and display name in step with Auth's token. A token check
 * (check_token, answered in on_checked) records the id and login it reports and, when asked, leads
 * to the Helix request in fetch_details. That request's answer goes through on_details to set,
 * which releases the work held by when_known. A failed details request falls back to the checked
 * values and retries with growing waits; unlinking clears everything through forget.
 */
#include "twitch_user.h"

#include "auth.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace twitch {

namespace {

constexpr int check_interval_ms = 60 * 60 * 1000;

int status_of(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

int details_retry_delay_ms(int attempt)
{
    // Clamping first keeps the shift in range for any count. Traced: attempt 0 gives 1000, 3 gives
    // 8000, 5 gives 32000, and 6 or more gives 64000, cut to 60000.
    return std::min(1000 << std::clamp(attempt, 0, 6), 60000);
}

QJsonObject first_data(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object().value(QLatin1String("data")).toArray()
        .at(0).toObject();
}

User::User(luma::plugins::Auth& auth, ServiceSource service)
    : auth_(auth), service_(std::move(service))
{
    check_timer_.setInterval(check_interval_ms);
    // The hourly check passes false, so it refreshes the checked id and login without asking for
    // the details again.
    connect(&check_timer_, &QTimer::timeout, this, [this] { check_token(false); });
    retry_timer_.setSingleShot(true);
    connect(&retry_timer_, &QTimer::timeout, this, &User::fetch);
}

void User::follow_token()
{
    connect(&auth_, &luma::plugins::Auth::state_changed, this, [this] {
        if (auth_.state() == luma::plugins::Auth::NotLinked)
            forget();
    });
    // A token just issued (a link, a renewal) needs no check: its details are read at once.
    connect(&auth_, &luma::plugins::Auth::access_token_changed, this, [this] {
        if (auth_.access_token().isEmpty())
            return;
        retry_timer_.stop();
        fetch_details();
    });
    check_timer_.start();
    // Without a token there is nothing to check yet; a later token arrives through
    // access_token_changed instead.
    if (!auth_.access_token().isEmpty())
        fetch();
}

void User::fetch()
{
    retry_timer_.stop();
    check_token(true);
}

void User::when_known(const QByteArray& what, QObject* context, std::function<void()> work)
{
    // Already known: the work runs at once, inside this call.
    if (known()) {
        work();
        return;
    }
    qInfo("Twitch: %s waits for the account's details", what.constData());
    waiting_.hold(what, context, std::move(work));
}

void User::forget()
{
    retry_timer_.stop();
    attempts_ = 0;
    checked_id_.clear();
    checked_login_.clear();
    waiting_.drop_all("the account was unlinked");
    set({}, {}, {});
}

void User::retry_later()
{
    // Post-increment: the first failure waits details_retry_delay_ms(0) = 1 s, the next 2 s.
    const int wait = details_retry_delay_ms(attempts_++);
    qInfo("Twitch auth: asking for user info again in %i s", wait / 1000);
    retry_timer_.start(wait);
}

void User::check_token(bool then_details)
{
    // The wish for details is kept across calls: if a check is already running, its reply still
    // fetches them. If no check could be started, checking_ stays null and the wish waits for the
    // next check that does finish.
    details_after_check_ = details_after_check_ || then_details;
    if (checking_)
        return;
    checking_ = auth_.check_token(QUrl(service_().identity + QStringLiteral("/oauth2/validate")));
    if (checking_)
        connect(checking_, &luma::plugins::AuthResponse::finished, this, &User::on_checked);
}

void User::on_checked(QNetworkReply& reply)
{
    const bool then_details = std::exchange(details_after_check_, false);
    const QByteArray body = reply.readAll();
    const int status = status_of(reply);
    // On a 401 the token goes back to Auth as refused, and this check leads to no details request.
    if (status == 401) {
        qWarning("Twitch auth: the token check refused the access token");
        auth_.refuse_access_token(false);
        return;
    }
    // Only a good check overwrites checked_id_ and checked_login_; a failed one keeps the last
    // good values and still goes on to the details when asked.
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
    // One details request at a time: while the earlier response object exists, a further call
    // sends nothing.
    if (pending_)
        return;
    pending_ = auth_.send("GET", QUrl(service_().api + QStringLiteral("/helix/users")));
    connect(pending_, &luma::plugins::AuthResponse::finished, this,
            [this](QNetworkReply& reply) { on_details(reply); });
    connect(pending_, &luma::plugins::AuthResponse::dropped, this, &User::retry_later);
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
        retry_later();
        return;
    }
    qInfo("Twitch auth: received user info");
    attempts_ = 0;
    set(id, user.value(QLatin1String("login")).toString().toUtf8(),
        user.value(QLatin1String("display_name")).toString().toUtf8());
}

void User::set(const QByteArray& id, const QByteArray& login, const QByteArray& name)
{
    // Each field emits its signal only when its value really changes, so setting the same details
    // again is silent.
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
    if (known())
        waiting_.release();
}

} // namespace twitch
