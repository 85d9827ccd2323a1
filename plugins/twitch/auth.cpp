/*
 * Links an account through the browser, renews its tokens and sends API requests that carry them.
 * start_linking opens the authorize page with a state text that starts with the callback server's
 * port, and that server's linked signal hands both tokens to set_tokens. refresh asks the token
 * exchange server for new tokens, and refresh_finished either stores them or turns the error into
 * a Failure that session_failed acts on: a jittered retry, dropping the access token, or asking to
 * link again. send holds requests in waiting_ while no access token exists or a renewal runs, and
 * flush_waiting releases them once both are clear. A first 401 holds the request again and starts
 * a renewal.
 */
#include "auth.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace luma::plugins {

namespace {

// The state text the callback must bring back: the port, then 16 characters from the
// operating system's secure source, so no one else on the machine can guess it.
QByteArray make_state(quint16 port)
{
    static constexpr char alphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
    // For port 51234 the state starts "51234/" and then gets its 16 random characters.
    QByteArray state = QByteArray::number(port) + '/';
    for (int i = 0; i < 16; ++i)
        state += alphabet[(quint64(QRandomGenerator::system()->generate()) * 62) >> 32];
    return state;
}

bool is_connection_trouble(QNetworkReply::NetworkError error)
{
    // Relies on Qt's numbering: connection errors sit below ProxyConnectionRefusedError, and the
    // proxy errors run from there to UnknownProxyError.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError) ||
           (error >= QNetworkReply::ProxyConnectionRefusedError &&
            error <= QNetworkReply::UnknownProxyError) ||
           error == QNetworkReply::ServiceUnavailableError;
}

// The network layer's error texts name the URL, which carries the refresh token: it is
// hidden, as written and as encoded.
QByteArray without_secret(const QString& text, const QByteArray& secret)
{
    QByteArray masked = text.toUtf8();
    if (!secret.isEmpty())
        masked.replace(secret, "***").replace(QUrl::toPercentEncoding(QString::fromUtf8(secret)), "***");
    return masked;
}

int status_of(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

// What a failed renewal means: a server error or no answer in time is the server's trouble;
// a rejected refresh token needs a new link.
Auth::Failure Auth::failure_of(QNetworkReply::NetworkError error, int status)
{
    // Checked first: OperationCanceledError falls in the connection range, so a timed-out renewal
    // would otherwise count as retry_later and lose the access token.
    if ((status >= 500 && status < 600) || error == QNetworkReply::OperationCanceledError)
        return Failure::server_trouble;
    if (is_connection_trouble(error))
        return Failure::retry_later;
    // A 401 answer arrives as AuthenticationRequiredError, and Qt reports a 400 answer as
    // ProtocolInvalidOperationError.
    if (error == QNetworkReply::AuthenticationRequiredError ||
        error == QNetworkReply::ProtocolInvalidOperationError)
        return Failure::ask_again;
    // Any other error, for example a 404, ends the session without a retry.
    return Failure::plain;
}

struct Auth::Request {
    QByteArray method;
    QUrl url;
    QByteArray body;
    // Set when a 401 held the request for a renewal; a second 401 is then passed to the caller
    // instead of renewing again.
    bool sent_after_refresh = false;
    // Created in send and deleted after finished or dropped.
    AuthResponse* response = nullptr;
};

Auth::Auth(std::unique_ptr<AuthProvider> provider, CallbackLimits limits, QObject* parent)
    : QObject(parent), provider_(std::move(provider)), limits_(limits),
      waiting_(provider_->name().toUtf8(), "an access token")
{
    // Each failed renewal schedules at most one new refresh.
    retry_timer_.setSingleShot(true);
    connect(&retry_timer_, &QTimer::timeout, this, &Auth::refresh);
}

Auth::~Auth()
{
    // Ends a running renewal so its finished signal never reaches a destroyed Auth.
    stop_refresh();
}

// A renewal the user or a new link stops ends unheard: only the time limit cancels a reply
// that refresh_finished sees.
void Auth::stop_refresh()
{
    if (!refreshing_)
        return;
    QNetworkReply* reply = refreshing_;
    // Cleared first, so refresh can start a new renewal right after this call.
    refreshing_ = nullptr;
    // Disconnects before abort, because abort emits finished at once and refresh_finished would
    // then report a failure.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void Auth::set_retry_range(int first_ms, int spread_ms)
{
    retry_first_ms_ = first_ms;
    retry_spread_ms_ = spread_ms;
}

void Auth::set_state(int state)
{
    // Signals only on a real change; cancel_linking emits by hand when it needs a repeat.
    if (state_ == state)
        return;
    state_ = state;
    emit state_changed();
}

void Auth::set_access_token(const QByteArray& token)
{
    if (access_token_ == token)
        return;
    access_token_ = token;
    emit access_token_changed();
}

void Auth::set_refresh_token(const QByteArray& token)
{
    if (refresh_token_ == token)
        return;
    refresh_token_ = token;
    emit refresh_token_changed();
}

void Auth::set_tokens(const QByteArray& access_token, const QByteArray& refresh_token)
{
    // New tokens clear the refusal marks, so token_invalid turns false again.
    refused_ = false;
    invalid_ = false;
    set_refresh_token(refresh_token);
    set_access_token(access_token);
    // An empty refresh token means not linked, even when an access token is given.
    set_state(refresh_token.isEmpty() ? NotLinked : Linked);
    flush_waiting();
}

void Auth::start_linking()
{
    // Stops renewals so none of them can overwrite the tokens of the new link.
    retry_timer_.stop();
    stop_refresh();
    qInfo("%s: starting linking flow", log_name().constData());
    set_state(Connecting);
    // Replacing the server destroys the previous session's server along with its connections.
    callback_ = std::make_unique<CallbackServer>(provider_->name(), limits_);
    if (!callback_->listen()) {
        qWarning("%s: failed to start oauth endpoint server", log_name().constData());
        // Without a listening server, no answer can come back: the state becomes a connection
        // error without a retry.
        session_failed(Failure::plain);
        return;
    }
    qInfo("%s: oauth endpoint server is listening on port %i", log_name().constData(),
          int(callback_->port()));
    const QByteArray state = make_state(callback_->port());
    // The server compares this with the state text the callback brings back.
    callback_->set_expected_state(state);
    connect(callback_.get(), &CallbackServer::linked, this, &Auth::link_succeeded);
    connect(callback_.get(), &CallbackServer::failed, this,
            [this] { session_failed(Failure::plain); });
    linking_url_ = provider_->authorize_url(QString::fromLatin1(state));
    provider_->open_url(linking_url_);
}

void Auth::cancel_linking()
{
    retry_timer_.stop();
    // The server is kept, so it can still answer its page, but its results are ignored.
    if (callback_)
        callback_->disconnect(this);
    stop_refresh();
    // A remaining refresh token leaves the link broken rather than unlinked.
    const int next = refresh_token_.isEmpty() ? NotLinked : ConnectionError;
    // Staying in the error state, the page now words that no retry is coming.
    if (next == state_)
        emit state_changed();
    set_state(next);
}

void Auth::disconnect_account()
{
    cancel_linking();
    // Each held request gets its dropped signal through the drop callback set in hold.
    waiting_.drop_all("the account was unlinked");
    refused_ = false;
    invalid_ = false;
    set_access_token({});
    set_refresh_token({});
    set_state(NotLinked);
}

void Auth::link_succeeded(const QByteArray& access_token, const QByteArray& refresh_token)
{
    // Later signals of this server can no longer replace the tokens.
    callback_->disconnect(this);
    set_tokens(access_token, refresh_token);
}

void Auth::session_failed(Failure failure)
{
    // Twitch asks apps to end every session of a token it refused that cannot be renewed.
    invalid_ = refused_;
    // Due before the state is announced, so the page words the error with its retry.
    const bool retry = failure == Failure::retry_later || failure == Failure::server_trouble;
    // Only failures the server may get over are retried, and never twice at the same time.
    if (retry && !retry_timer_.isActive()) {
        // wait is first plus a random part below spread; qMax keeps the bound at least 1 when
        // spread is 0. With the defaults this gives 30 to 59 seconds.
        const int wait = retry_first_ms_ + int(QRandomGenerator::global()->bounded(
                                               quint32(qMax(1, retry_spread_ms_))));
        retry_timer_.start(wait);
        qInfo("%s: retrying in %i seconds...", log_name().constData(), wait / 1000);
    }
    set_state(ConnectionError);
    // A server in trouble says nothing about the tokens: chat and requests go on with them.
    if (failure != Failure::server_trouble || refused_)
        set_access_token({});
    // The refresh token was rejected: either a new link starts, or the refresh token is forgotten
    // and the state becomes not linked.
    if (failure == Failure::ask_again) {
        if (provider_->ask_to_link_again()) {
            start_linking();
        } else {
            set_refresh_token({});
            set_state(NotLinked);
        }
    }
    // Releases held requests only when an access token survived, as after server_trouble, and no
    // renewal runs.
    flush_waiting();
}

void Auth::refresh()
{
    // Only one renewal runs at a time; a later caller waits for its outcome.
    if (refreshing_)
        return;
    qInfo("%s: starting refresh token flow", log_name().constData());
    set_state(Connecting);
    // The refresh token travels in the URL's query, which is why error texts go through
    // without_secret.
    QNetworkRequest request(provider_->refresh_url(refresh_token_));
    request.setRawHeader("User-Agent", provider_->user_agent());
    // When the limit runs out, Qt cancels the reply and it finishes with OperationCanceledError.
    request.setTransferTimeout(exchange_limit_ms_);
    // A QPointer, so it reads null once the reply is deleted.
    refreshing_ = network_.get(request);
    QNetworkReply* reply = refreshing_;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { refresh_finished(reply); });
}

void Auth::refuse_access_token(bool renewed)
{
    // Marked so that a failed renewal makes the token invalid.
    refused_ = true;
    if (!renewed) {
        refresh();
        return;
    }
    qWarning("%s: the renewed access token was refused too", log_name().constData());
    // A retry of a link that is already broken would only fail again.
    retry_timer_.stop();
    session_failed(Failure::ask_again);
}

AuthResponse* Auth::check_token(const QUrl& url)
{
    // Nothing is held here: without a token, the caller gets null and no answer comes.
    if (access_token_.isEmpty())
        return nullptr;
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "OAuth " + access_token_);
    request.setRawHeader("User-Agent", provider_->user_agent());
    request.setTransferTimeout(exchange_limit_ms_);
    auto* response = new AuthResponse(this);
    QNetworkReply* reply = network_.get(request);
    // The reply is deleted later, so it is still readable while finished runs; the response goes
    // after it.
    connect(reply, &QNetworkReply::finished, response, [response, reply] {
        reply->deleteLater();
        emit response->finished(*reply);
        response->deleteLater();
    });
    return response;
}

void Auth::refresh_finished(QNetworkReply* reply)
{
    reply->deleteLater();
    // Cleared before set_tokens or session_failed, so that flush_waiting sees no renewal running.
    refreshing_ = nullptr;
    // A cancelled reply here ran out of time: network trouble like any other.
    const QNetworkReply::NetworkError error = reply->error();
    const QByteArray body = reply->readAll();
    if (error != QNetworkReply::NoError) {
        const QString text = error == QNetworkReply::OperationCanceledError
                                 ? QStringLiteral("no answer within %1 s").arg(exchange_limit_ms_ / 1000.0)
                                 : reply->errorString();
        qWarning("%s: failed to refresh token - %s", log_name().constData(),
                 without_secret(text, refresh_token_).constData());
        qWarning("%s: error body: %s", log_name().constData(), body.constData());
        // status_of gives 0 when no HTTP answer arrived, which failure_of reads as no server
        // error.
        session_failed(failure_of(error, status_of(reply)));
        return;
    }
    // Any other status, including another 2xx, ends the session without a retry.
    if (status_of(reply) != 200) {
        qWarning("%s: failed to refresh token - %s", log_name().constData(), body.constData());
        session_failed(Failure::plain);
        return;
    }
    // Each token changes once: chat and the details follow one change, not two.
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    // A body that is not JSON, or lacks these fields, gives empty tokens, and set_tokens then
    // leaves the account not linked.
    set_tokens(answer.value(QLatin1String("access_token")).toString().toUtf8(),
               answer.value(QLatin1String("refresh_token")).toString().toUtf8());
}

AuthResponse* Auth::send(const QByteArray& method, const QUrl& url, const QByteArray& body)
{
    // Shared because the wait list's callbacks and the finished handler all hold it, and a 401 may
    // hold it again.
    auto request = std::make_shared<Request>(Request{method, url, body});
    request->response = new AuthResponse(this);
    // While a renewal runs the old token may be refused, so the request waits for the new one.
    if (access_token_.isEmpty() || refreshing_) {
        qInfo("%s: waiting for access token before sending %s", log_name().constData(),
              qUtf8Printable(url.toString()));
        hold(request);
    } else {
        transmit(request);
    }
    return request->response;
}

void Auth::flush_waiting()
{
    // Both conditions are needed: a renewal that is still running may replace the token.
    if (!access_token_.isEmpty() && !refreshing_)
        waiting_.release();
}

void Auth::hold(const std::shared_ptr<Request>& request)
{
    AuthResponse* response = request->response;
    // Labelled by method and URL; once released it goes out with whatever token is current then.
    waiting_.hold(request->method + ' ' + request->url.toString().toUtf8(), nullptr,
                  [this, request] { transmit(request); },
                  [response] {
                      emit response->dropped();
                      response->deleteLater();
                  });
}

void Auth::transmit(const std::shared_ptr<Request>& request)
{
    QNetworkRequest built(request->url);
    // The token is read at send time, so a request held through a renewal carries the new token.
    built.setRawHeader("Authorization", "Bearer " + access_token_);
    built.setRawHeader("Client-ID", provider_->client_id());
    built.setRawHeader("User-Agent", provider_->user_agent());
    built.setTransferTimeout(exchange_limit_ms_);
    // Content-Type is set only when there is a body; a DELETE without one goes out bare.
    if (!request->body.isEmpty())
        built.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    qInfo("%s: %s %s", log_name().constData(), request->method.constData(),
          qUtf8Printable(request->url.toString()));
    // Only GET is sent by get; every other method goes through sendCustomRequest with the body.
    QNetworkReply* reply = request->method == "GET"
                               ? network_.get(built)
                               : network_.sendCustomRequest(built, request->method, request->body);
    connect(reply, &QNetworkReply::finished, this,
            [this, request, reply] { request_finished(request, reply); });
}

void Auth::request_finished(const std::shared_ptr<Request>& request, QNetworkReply* reply)
{
    reply->deleteLater();
    const int status = status_of(reply);
    const QByteArray url = request->url.toString().toUtf8();
    qInfo("%s: %i %s", log_name().constData(), status, url.constData());
    // A first 401 is held and starts a renewal; if one is already running, refresh returns at once
    // and the request waits for that renewal.
    if (status == 401 && !request->sent_after_refresh) {
        qInfo("%s: sending %s requires access token refresh", log_name().constData(),
              url.constData());
        request->sent_after_refresh = true;
        hold(request);
        refused_ = true;
        refresh();
        return;
    }
    if (status == 401)
        qWarning("%s: sending %s aborted due to invalid access token", log_name().constData(),
                 url.constData());
    // Every other answer, errors included, goes to the caller, which must read the status itself.
    emit request->response->finished(*reply);
    request->response->deleteLater();
}

} // namespace luma::plugins
