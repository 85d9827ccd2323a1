// The account link: the local callback server read through a real socket with raw requests,
// the state text, the token refresh with its failure kinds, and requests sent with the
// account's headers to a test API server on loopback (waiting for a token, 401 → refresh →
// send again).
#include "auth.h"
#include "cheermotes.h"
#include "http_test_server.h"
#include "log_capture.h"
#include "twitch_user.h"

#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

using luma::plugins::Auth;
using luma::plugins::AuthResponse;
using luma::plugins::CallbackLimits;
using luma::plugins::CallbackServer;
using luma::test::HttpAnswer;
using luma::test::HttpTestServer;

namespace {

// The shape is the port, '/', and 16 letters or digits, matching the state
// links_through_the_browser_callback sees in the authorize URL. Only callback_routes and
// callback_closes_silent_clients set it as the expected state.
const QByteArray state = "4242/abcdEFGH12345678";

// Writes raw bytes to the server (closing the write side when told), then reads until the
// server closes. Returns everything it answered.
QByteArray exchange(quint16 port, const QByteArray& bytes, int timeout_ms = 5000)
{
    // Connecting, and reading below, run in the test's own thread. "(no connection)" is returned
    // as text so a test can compare it when nothing is listening.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(timeout_ms))
        return "(no connection)";
    socket.write(bytes);
    QByteArray answer;
    QDeadlineTimer deadline(timeout_ms);
    // QTest::qWait runs the event loop, which lets the callback server in this same thread accept,
    // read and answer. The loop ends when the server closes the socket or the deadline passes.
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        QTest::qWait(5);
        answer += socket.readAll();
    }
    // The final readAll picks up bytes that arrived together with the close.
    return answer + socket.readAll();
}

QByteArray page(const char* status, const char* text)
{
    // Expected pages come from the same http_answer the callback server uses, so rows compare
    // whole responses, status line included.
    return luma::plugins::http_answer(status, text);
}

// Two loopback HTTP servers: api answers both the API and identity URLs, and tokens plays the
// token server. Auth gets its provider with the service, a user-agent, a prompt and an opener.
struct Rig {
    Rig()
    {
        api.listen();
        tokens.listen();
        service.api = api.base_url();
        service.identity = api.base_url();
        service.token_server = tokens.base_url();
        // All four lambdas capture this, so the Rig must stay where it was built while auth lives.
        // Returning service by value on each call lets a test change rig.service after
        // construction, as refresh_failures does.
        auto provider = std::make_unique<luma::plugins::TwitchAuthProvider>(
            [this] { return service; }, "io.ostrand.twitch/0.9.4 (Test)",
            [this] { ++asked; return answer_ask; },
            [this](const QUrl& url) { opened.append(url); });
        // The callback limits are a head size and a time in milliseconds;
        // callback_closes_silent_clients uses the same pair with 200 ms.
        auth = std::make_unique<Auth>(std::move(provider), CallbackLimits{8192, 300});
        // A short retry range lets a retrying refresh start again within refresh_failures' 300 ms
        // wait; tests that must not see a retry raise it.
        auth->set_retry_range(50, 1);
    }

    QUrl api_url(const char* path) const { return QUrl(api.base_url() + path); }

    void answer_refresh(int status, const QByteArray& body)
    {
        // Answers given for one path are used in the order given, as
        // a_401_refreshes_and_sends_again relies on with 401 then 200.
        tokens.answer(QStringLiteral("/v1/refresh/twitch"), {status, body});
    }

    // The linked account's details, followed from the current token on.
    twitch::User& follow_user()
    {
        // A new User replaces any earlier one; follow_token makes it read the account's details
        // whenever the current token changes.
        user = std::make_unique<twitch::User>(*auth, [this] { return service; });
        user->follow_token();
        return *user;
    }

    // "METHOD path authorization" of each request the API server received.
    QStringList api_requests() const
    {
        QStringList lines;
        for (const luma::test::RecordedRequest& request : api.requests)
            lines << request.method + ' ' + request.url.path() + ' ' + request.headers.value("authorization");
        return lines;
    }

    HttpTestServer api;
    HttpTestServer tokens;
    twitch::TwitchService service;
    std::unique_ptr<Auth> auth;
    std::unique_ptr<twitch::User> user;
    QList<QUrl> opened;
    // Counts how often the provider's prompt ran; answer_ask is what the prompt returns, and true
    // leads to a new link.
    int asked = 0;
    bool answer_ask = false;
};

} // namespace

class TestTwitchAuth : public QObject {
    Q_OBJECT
private slots:
    void callback_routes_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        // -1 rows expect neither the linked nor the failed signal, only the answer page.
        QTest::addColumn<int>("linked"); // 1 linked, 0 failed, -1 neither
        // The state is percent-encoded, so its '/' travels as %2F in the query.
        const QByteArray good = "GET /?state=" + QUrl::toPercentEncoding(state);
        // Only GET / with the expected state and both tokens answers 200 and emits linked.
        QTest::newRow("linked") << good + "&access_token=AT&refresh_token=RT HTTP/1.1\r\nHost: x\r\n\r\n"
                                << page("200 OK", "Thanks, you can close this window now.") << 1;
        QTest::newRow("other path") << QByteArray("GET /favicon.ico HTTP/1.1\r\n\r\n")
                                    << page("404 Not Found", "Not found.") << -1;
        // POST gets 405, though the page text is the same "Not found." as the 404 row.
        QTest::newRow("post") << QByteArray("POST /?state=x HTTP/1.0\r\n\r\n")
                              << page("405 Method Not Allowed", "Not found.") << -1;
        // A well-formed request with the wrong state emits failed, not linked.
        QTest::newRow("wrong state")
            << QByteArray("GET /?state=4242/guess&access_token=AT&refresh_token=RT HTTP/1.1\r\n\r\n")
            << page("400 Bad Request", "Invalid state.") << 0;
        QTest::newRow("no access token") << good + "&refresh_token=RT HTTP/1.1\r\n\r\n"
                                         << page("400 Bad Request", "Missing access token.") << 0;
        QTest::newRow("no refresh token") << good + "&access_token=AT HTTP/1.1\r\n\r\n"
                                          << page("400 Bad Request", "Missing refresh token.") << 0;
        const QByteArray bad = page("400 Bad Request", "Bad request.");
        // Malformed requests get "Bad request." and neither signal. These cover an unknown method,
        // HTTP/2.0, a missing version, an absolute URL, a path starting "//", a path not starting
        // with '/', and a header line without a colon.
        QTest::newRow("unknown method") << QByteArray("BREW / HTTP/1.1\r\n\r\n") << bad << -1;
        QTest::newRow("version") << QByteArray("GET / HTTP/2.0\r\n\r\n") << bad << -1;
        QTest::newRow("no version") << QByteArray("GET /\r\n\r\n") << bad << -1;
        QTest::newRow("absolute url") << QByteArray("GET http://evil.example/ HTTP/1.1\r\n\r\n") << bad << -1;
        QTest::newRow("another host") << QByteArray("GET //evil.example/?state=x HTTP/1.1\r\n\r\n") << bad << -1;
        QTest::newRow("relative path") << QByteArray("GET ?state=x HTTP/1.1\r\n\r\n") << bad << -1;
        QTest::newRow("header without colon") << good + " HTTP/1.1\r\nHost x\r\n\r\n" << bad << -1;
        // A space in the path breaks the request line; the row checks that the token text in it
        // ("hidden") reaches no log line.
        QTest::newRow("tokens in a bad url")
            << QByteArray("GET /a b?access_token=hidden HTTP/1.1\r\n\r\n") << bad << -1;
        QTest::newRow("binary") << QByteArray("\x00\xff\r\n\r\n", 6) << bad << -1;
        // A 9000-byte state pushes the head past the size limit, while the header row never ends
        // with a blank line and sends 20000 bytes.
        QTest::newRow("oversized head")
            << "GET /?state=" + QByteArray(9000, 'a') + " HTTP/1.1\r\n\r\n" << bad << -1;
        QTest::newRow("endless header")
            << "GET / HTTP/1.1\r\nX: " + QByteArray(20000, 'b') << bad << -1;
    }

    void callback_routes()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        QFETCH(int, linked);
        // Info-level capture lets the loop below check that no logged line holds the token texts.
        luma::test::LogCapture log(QtInfoMsg);
        CallbackServer server(QStringLiteral("Twitch auth"));
        server.set_expected_state(state);
        QVERIFY(server.listen());
        // The spies exist before exchange, which runs the event loop, so any signal has arrived by
        // the time the counts are read.
        QSignalSpy linked_spy(&server, &CallbackServer::linked);
        QSignalSpy failed_spy(&server, &CallbackServer::failed);
        QCOMPARE(exchange(server.port(), request), answer);
        for (const QString& line : log.lines)
            QVERIFY2(!line.contains("hidden") && !line.contains("AT") && !line.contains("RT"),
                     qPrintable(line));
        QCOMPARE(linked_spy.size(), linked == 1 ? 1 : 0);
        QCOMPARE(failed_spy.size(), linked == 0 ? 1 : 0);
        if (linked == 1)
            QCOMPARE(linked_spy[0], (QVariantList{QByteArray("AT"), QByteArray("RT")}));
    }

    // A finished link stops listening; a stray client does not hold a finished or a running
    // flow: silent and half-sent requests are closed after the time limit.
    void callback_closes_silent_clients()
    {
        CallbackServer server(QStringLiteral("Twitch auth"), {8192, 200});
        server.set_expected_state(state);
        QVERIFY(server.listen());
        QElapsedTimer clock;
        clock.start();
        // A client that sends nothing, and one that stops mid-head, both get an empty answer when
        // the server closes them. The 3 s bound shows the 200 ms limit rather than the 5 s read
        // timeout ended them.
        QCOMPARE(exchange(server.port(), {}), QByteArray());
        QCOMPARE(exchange(server.port(), "GET / HTTP/1.1\r\nHost: x\r\n"), QByteArray());
        QVERIFY(clock.elapsed() < 3000);
        QSignalSpy linked(&server, &CallbackServer::linked);
        exchange(server.port(), "GET /?state=" + QUrl::toPercentEncoding(state) +
                                    "&access_token=A&refresh_token=R HTTP/1.0\r\n\r\n");
        QCOMPARE(linked.size(), 1);
        // After one successful link the server no longer listens, so a new connection fails within
        // 1 s.
        QCOMPARE(exchange(server.port(), "GET / HTTP/1.0\r\n\r\n", 1000), "(no connection)");
    }

    // The browser comes back on loopback: no other address of the machine reaches the server.
    void callback_listens_on_loopback_only()
    {
        CallbackServer server(QStringLiteral("Twitch auth"));
        QVERIFY(server.listen());
        // Each non-loopback IPv4 address of the machine must refuse a connection within 1 s; IPv6
        // addresses are skipped.
        for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
            if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            QTcpSocket socket;
            socket.connectToHost(address, server.port());
            QVERIFY2(!socket.waitForConnected(1000), qPrintable(address.toString()));
        }
    }

    void links_through_the_browser_callback()
    {
        Rig rig;
        luma::test::LogCapture log(QtInfoMsg);
        QSignalSpy states(rig.auth.get(), &Auth::state_changed);
        rig.auth->start_linking();
        QCOMPARE(rig.auth->state(), Auth::Connecting);
        // start_linking opens exactly one URL through the provider's opener instead of a real
        // browser.
        QCOMPARE(rig.opened.size(), 1);
        const QUrlQuery query(rig.opened[0]);
        QCOMPARE(rig.opened[0].path(), "/oauth2/authorize");
        QCOMPARE(query.queryItemValue("response_type"), "code");
        QCOMPARE(query.queryItemValue("client_id"), "q7k2m9x4c1v8b3n6z0w5e2r7t4y9u1");
        // The redirect target is the token server's authorize path, not the local callback server.
        QCOMPARE(query.queryItemValue("redirect_uri"), rig.tokens.base_url() + "/v1/authorize/twitch");
        QCOMPARE(query.queryItemValue("scope", QUrl::FullyDecoded), twitch::scope_list);
        const QString sent_state = query.queryItemValue("state", QUrl::FullyDecoded);
        // The sent state is "port/16 alphanumerics", and the port is the one the callback server
        // logged it listens on.
        const QStringList parts = sent_state.split('/');
        QCOMPARE(parts.size(), 2);
        QVERIFY(QRegularExpression("^[a-zA-Z0-9]{16}$").match(parts[1]).hasMatch());
        QVERIFY(log.lines.contains("Twitch auth: oauth endpoint server is listening on port " + parts[0]));

        // The callback is sent straight to the port taken from the state, as the browser would.
        // "at%2B1" decodes to "at+1": an encoded plus stays a plus.
        const QByteArray answer = exchange(parts[0].toUShort(),
            "GET /?state=" + QUrl::toPercentEncoding(sent_state) +
            "&access_token=at%2B1&refresh_token=rt1 HTTP/1.1\r\n\r\n");
        // The answer is HTTP/1.0 even though the request was HTTP/1.1.
        QVERIFY(answer.startsWith("HTTP/1.0 200 OK\r\n"));
        QCOMPARE(rig.auth->state(), Auth::Linked);
        QCOMPARE(rig.auth->access_token(), "at+1");
        QCOMPARE(rig.auth->refresh_token(), "rt1");
        for (const QString& line : log.lines)
            QVERIFY2(!line.contains("at+1") && !line.contains("rt1"), qPrintable(line));

        // Every link draws a new state.
        rig.auth->start_linking();
        // A new link draws a state different from the last one; cancelling that link leaves
        // ConnectionError.
        QVERIFY(QUrlQuery(rig.opened[1]).queryItemValue("state") != sent_state);
        rig.auth->cancel_linking();
        QCOMPARE(rig.auth->state(), Auth::ConnectionError);
    }

    void failed_callback_ends_the_link()
    {
        Rig rig;
        rig.auth->start_linking();
        const QString port = QUrlQuery(rig.opened[0]).queryItemValue("state").section('/', 0, 0);
        // The callback carries an access token but no refresh token, which fails the link and
        // stores no access token.
        exchange(port.toUShort(), "GET /?state=" + QUrlQuery(rig.opened[0]).queryItemValue("state").toUtf8() +
                                      "&access_token=A HTTP/1.1\r\n\r\n");
        QCOMPARE(rig.auth->state(), Auth::ConnectionError);
        QVERIFY(rig.auth->access_token().isEmpty());
    }

    // Requests made before a token exists go out in order once it arrives, each with the
    // account's headers.
    void requests_wait_for_a_token()
    {
        Rig rig;
        luma::test::LogCapture log(QtInfoMsg);
        // send returns an AuthResponse* before any token exists; the spy on finished shows that
        // the first request later completes.
        QSignalSpy first(rig.auth->send("POST", rig.api_url("/helix/one"), R"({"a":1})"),
                         &AuthResponse::finished);
        rig.auth->send("DELETE", rig.api_url("/helix/two?x=1"));
        // After 50 ms nothing has reached the API server and the wait is logged by URL, so
        // requests are held, not sent without a token.
        QTest::qWait(50);
        QVERIFY(rig.api.requests.isEmpty());
        QVERIFY(log.lines.contains("Twitch auth: waiting for access token before sending " +
                                   rig.api.base_url() + "/helix/one"));
        // Setting tokens releases the held requests, both carrying the new token.
        rig.auth->set_tokens("tok", "ref");
        QTRY_COMPARE(rig.api.requests.size(), 2);
        // Sent in order; two connections may deliver them in either order.
        const QString base = rig.api.base_url();
        // The order of the log lines shows send order. The server may see the two connections in
        // either order, so its list is swapped into POST, DELETE.
        QCOMPARE(log.lines.filter(QRegularExpression("^Twitch auth: (POST|DELETE) ")),
                 (QStringList{"Twitch auth: POST " + base + "/helix/one",
                              "Twitch auth: DELETE " + base + "/helix/two?x=1"}));
        if (rig.api.requests[0].method != "POST")
            rig.api.requests.swapItemsAt(0, 1);
        QCOMPARE(rig.api.requests[0].method, "POST");
        QCOMPARE(rig.api.requests[0].url.path(), "/helix/one");
        QCOMPARE(rig.api.requests[0].body, R"({"a":1})");
        // Only the request with a body has content-type application/json; the DELETE without one
        // has no such header.
        QCOMPARE(rig.api.requests[0].headers.value("content-type"), "application/json");
        QCOMPARE(rig.api.requests[0].headers.value("authorization"), "Bearer tok");
        QCOMPARE(rig.api.requests[0].headers.value("client-id"), "q7k2m9x4c1v8b3n6z0w5e2r7t4y9u1");
        QCOMPARE(rig.api.requests[0].headers.value("user-agent"), "io.ostrand.twitch/0.9.4 (Test)");
        QCOMPARE(rig.api.requests[1].method, "DELETE");
        QCOMPARE(rig.api.requests[1].url.query(), "x=1");
        QVERIFY(!rig.api.requests[1].headers.contains("content-type"));
        QTRY_COMPARE(first.size(), 1);
    }

    void a_401_refreshes_and_sends_again()
    {
        Rig rig;
        // The 401 answer comes first, then 200, so the first send fails and the second succeeds.
        rig.api.answer("/helix/x", {401, "{}"});
        rig.api.answer("/helix/x", {200, R"({"data":[{"id":"7"}]})"});
        rig.answer_refresh(200, R"({"access_token":"new","refresh_token":"ref2"})");
        rig.auth->set_tokens("old", "ref1");
        int status = 0;
        connect(rig.auth->send("GET", rig.api_url("/helix/x")), &AuthResponse::finished, this,
                [&](QNetworkReply& reply) { status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); });
        // finished fires once, with the 200 of the second attempt. The refresh sent ref1 with the
        // provider's user-agent, and the refresh token became ref2.
        QTRY_COMPARE(status, 200);
        QCOMPARE(rig.api.requests.size(), 2);
        QCOMPARE(rig.api.requests[1].headers.value("authorization"), "Bearer new");
        QCOMPARE(rig.tokens.requests.size(), 1);
        QCOMPARE(QUrlQuery(rig.tokens.requests[0].url).queryItemValue("refresh_token"), "ref1");
        QCOMPARE(rig.tokens.requests[0].headers.value("user-agent"), "io.ostrand.twitch/0.9.4 (Test)");
        QCOMPARE(rig.auth->refresh_token(), "ref2");
        QCOMPARE(rig.auth->state(), Auth::Linked);
    }

    void a_second_401_is_delivered_as_aborted()
    {
        Rig rig;
        // One 401 answer is queued, and both sends get it.
        rig.api.answer("/helix/x", {401, R"({"message":"invalid"})"});
        rig.answer_refresh(200, R"({"access_token":"new","refresh_token":"ref2"})");
        rig.auth->set_tokens("old", "ref1");
        luma::test::LogCapture log;
        int status = 0;
        connect(rig.auth->send("GET", rig.api_url("/helix/x")), &AuthResponse::finished, this,
                [&](QNetworkReply& reply) { status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); });
        // After one refresh the second 401 is delivered as is and logged as aborted. Two API
        // requests show there is no third attempt.
        QTRY_COMPARE(status, 401);
        QCOMPARE(rig.api.requests.size(), 2);
        QCOMPARE(log.lines, QStringList{"Twitch auth: sending " + rig.api.base_url() +
                                        "/helix/x aborted due to invalid access token"});
    }

    void refresh_failures_data()
    {
        QTest::addColumn<int>("status"); // 0: the token server is gone
        QTest::addColumn<bool>("answer_ask");
        QTest::addColumn<bool>("retries"); // within the test's window
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("end_state");
        QTest::addColumn<bool>("keeps_refresh_token");
        QTest::addColumn<bool>("keeps_access_token");
        // 5xx answers and an unreachable server retry and keep the refresh token, yet only the 5xx
        // rows keep the access token. A 401 or 400 asks once: refusing clears both tokens
        // (NotLinked), accepting starts a new link. A 302 neither retries nor asks.
        QTest::newRow("unavailable: retry") << 503 << false << true << 0 << int(Auth::ConnectionError) << true << true;
        QTest::newRow("unreachable: retry") << 0 << false << true << 0 << int(Auth::ConnectionError) << true << false;
        QTest::newRow("rejected, cancel") << 401 << false << false << 1 << int(Auth::NotLinked) << false << false;
        QTest::newRow("rejected, link again") << 400 << true << false << 1 << int(Auth::Connecting) << true << false;
        QTest::newRow("server error: retry") << 500 << false << true << 0 << int(Auth::ConnectionError) << true << true;
        QTest::newRow("bad gateway: retry") << 502 << false << true << 0 << int(Auth::ConnectionError) << true << true;
        QTest::newRow("gateway time-out: retry") << 504 << false << true << 0 << int(Auth::ConnectionError) << true << true;
        QTest::newRow("redirect: plain") << 302 << false << false << 0 << int(Auth::ConnectionError) << true << false;
    }

    void refresh_failures()
    {
        QFETCH(int, status);
        QFETCH(bool, answer_ask);
        QFETCH(bool, retries);
        QFETCH(int, asked);
        QFETCH(int, end_state);
        QFETCH(bool, keeps_refresh_token);
        QFETCH(bool, keeps_access_token);
        Rig rig;
        rig.answer_ask = answer_ask;
        if (status)
            rig.answer_refresh(status, "{}");
        else
            rig.service.token_server = QStringLiteral("http://127.0.0.1:1"); // nothing listens
        // The refresh token contains "secret" so the loop at the end can detect it in any log
        // line.
        rig.auth->set_tokens("at", "secret/refresh");
        luma::test::LogCapture log(QtInfoMsg);
        rig.auth->refresh();
        // The wait ends once the flow has left Connecting, or once the prompt has run for rows
        // that start a new link.
        QTRY_VERIFY(rig.auth->state() != Auth::Connecting || rig.asked);
        // The extra 300 ms gives a retrying flow, with the 50 ms retry range, time to log at least
        // a second start.
        QTest::qWait(300);
        const qsizetype flows = log.lines.filter("Twitch auth: starting refresh token flow").size();
        QVERIFY2(retries ? flows >= 2 : flows == 1, qPrintable(QString::number(flows)));
        QCOMPARE(rig.asked, asked);
        // A retrying flow moves between connecting and the error state: wait for the latter.
        QTRY_COMPARE(rig.auth->state(), end_state);
        QCOMPARE(!rig.auth->refresh_token().isEmpty(), keeps_refresh_token);
        // After a new link starts, the access token is not compared.
        if (end_state != Auth::Connecting)
            QCOMPARE(!rig.auth->access_token().isEmpty(), keeps_access_token);
        for (const QString& line : log.lines)
            QVERIFY2(!line.contains("secret"), qPrintable(line));
    }

    // Cancel while a retry is due stops it; the link stays in the error state, no longer
    // retrying, which the page words.
    void cancel_stops_the_retry()
    {
        Rig rig;
        rig.answer_refresh(500, "{}");
        // A 500 ms retry makes the retry due during the test, so cancel_linking meets it pending.
        rig.auth->set_retry_range(500, 1);
        rig.auth->set_tokens("at", "ref");
        rig.auth->refresh();
        QTRY_VERIFY(rig.auth->state() == Auth::ConnectionError && rig.auth->retrying());
        QSignalSpy states(rig.auth.get(), &Auth::state_changed);
        rig.auth->cancel_linking();
        // Cancel emits one state change yet the state stays ConnectionError; only retrying() turns
        // false.
        QCOMPARE(states.size(), 1);
        QCOMPARE(rig.auth->state(), Auth::ConnectionError);
        QVERIFY(!rig.auth->retrying());
        QTest::qWait(1000);
        // One second later the token server has still seen a single request, and the access token
        // is kept.
        QCOMPARE(rig.tokens.requests.size(), 1);
        QCOMPARE(rig.auth->access_token(), "at");
    }

    // A token server that takes the request and never answers is given up after the limit
    // and asked again later, like lost network.
    void silent_token_server_is_retried()
    {
        Rig rig;
        rig.tokens.silent = true;
        // The exchange limit is in milliseconds, logged in seconds: 300 becomes "0.3 s".
        rig.auth->set_exchange_limit(300);
        rig.auth->set_tokens("at", "ref");
        luma::test::LogCapture log(QtInfoMsg);
        rig.auth->refresh();
        // At least two requests to the silent server show it is asked again after giving up. The
        // prompt never runs, so a silent server does not count as a rejection.
        QTRY_VERIFY_WITH_TIMEOUT(rig.tokens.requests.size() >= 2, 10000);
        QVERIFY(log.lines.contains("Twitch auth: failed to refresh token - no answer within 0.3 s"));
        QCOMPARE(rig.asked, 0);
    }

    void silent_api_fails_the_request_data()
    {
        QTest::addColumn<bool>("check"); // the token check, else an API request
        QTest::newRow("API request") << false;
        QTest::newRow("token check") << true;
    }

    // A silent API or identity service ends the exchange after the limit with an error.
    void silent_api_fails_the_request()
    {
        QFETCH(bool, check);
        Rig rig;
        rig.api.silent = true;
        rig.auth->set_exchange_limit(300);
        rig.auth->set_tokens("at", "ref");
        // check_token and send both end with an AuthResponse, so one connection covers the two
        // rows.
        AuthResponse* response = check ? rig.auth->check_token(rig.api_url("/oauth2/validate"))
                                       : rig.auth->send("GET", rig.api_url("/helix/x"));
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        connect(response, &AuthResponse::finished, this, [&](QNetworkReply& reply) { error = reply.error(); });
        // After the limit the reply reports OperationCanceledError. The link stays Linked, so a
        // silent service does not count as a refused token.
        QTRY_COMPARE_WITH_TIMEOUT(error, QNetworkReply::OperationCanceledError, 10000);
        QCOMPARE(rig.auth->state(), Auth::Linked);
    }

    // A token a service refuses (a chat login, the token check) is renewed once; a renewed
    // token refused again means the link is broken; a refused token that cannot be renewed
    // ends the sessions that use it.
    void refused_tokens_data()
    {
        QTest::addColumn<bool>("renewed");
        QTest::addColumn<int>("refresh_status");
        QTest::addColumn<QByteArray>("access_token");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("invalid");
        // With renewed false one refresh runs: a 200 stores "new", a 503 leaves no token and marks
        // it invalid, and a 401 asks for a new link. With renewed true no refresh runs and the
        // prompt runs at once.
        QTest::newRow("refused: renewed") << false << 200 << QByteArray("new") << 0 << false;
        QTest::newRow("renewed token refused: link again") << true << 200 << QByteArray() << 1 << true;
        QTest::newRow("renewal fails: session ends") << false << 503 << QByteArray() << 0 << true;
        QTest::newRow("renewal rejected: link again") << false << 401 << QByteArray() << 1 << true;
    }

    void refused_tokens()
    {
        QFETCH(bool, renewed);
        QFETCH(int, refresh_status);
        Rig rig;
        // A one-minute retry range keeps a 503 refresh from being retried within the test.
        rig.auth->set_retry_range(60000, 1);
        rig.answer_refresh(refresh_status, R"({"access_token":"new","refresh_token":"ref2"})");
        rig.auth->set_tokens("old", "ref1");
        rig.auth->refuse_access_token(renewed);
        QTRY_VERIFY(rig.auth->state() != Auth::Connecting || rig.asked);
        QTEST(rig.auth->access_token(), "access_token");
        QTEST(rig.asked, "asked");
        QTEST(rig.auth->token_invalid(), "invalid");
        QCOMPARE(rig.tokens.requests.size(), renewed ? 0 : 1);
    }

    // At start the token check runs before the details are read; a token it refuses is
    // renewed, and the details are read with the new one.
    void token_check_refusal_renews_the_token()
    {
        Rig rig;
        // The check answers 401 first, then 200; the users request must carry the renewed token.
        rig.api.answer("/oauth2/validate", {401, R"({"status":401,"message":"invalid access token"})"});
        rig.api.answer("/oauth2/validate", {200, R"({"login":"ann","user_id":"7","expires_in":5000})"});
        rig.api.answer("/helix/users", {200, R"({"data":[{"id":"7","login":"ann","display_name":"Ann"}]})"});
        rig.answer_refresh(200, R"({"access_token":"new","refresh_token":"ref2"})");
        rig.auth->set_tokens("old", "ref1");
        twitch::User& user = rig.follow_user();
        QTRY_COMPARE(user.name(), "Ann");
        // The check sends "OAuth old", while the API request sends "Bearer new", the token from
        // the refresh.
        QCOMPARE(rig.api_requests(), (QStringList{"GET /oauth2/validate OAuth old", "GET /helix/users Bearer new"}));
        QCOMPARE(user.id(), "7");
        QCOMPARE(rig.auth->state(), Auth::Linked);
    }

    void details_retry_delay_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<int>("delay_ms");
        // The delay starts at 1000 ms and doubles per attempt: attempt 5 gives 1000·2^5 = 32000.
        // Attempt 6 would be 64000, so it is capped at 60000, as are larger attempts. A negative
        // attempt gives the first delay.
        QTest::newRow("first") << 0 << 1000;
        QTest::newRow("second") << 1 << 2000;
        QTest::newRow("sixth") << 5 << 32000;
        QTest::newRow("capped") << 6 << 60000;
        QTest::newRow("long after") << 1000 << 60000;
        QTest::newRow("negative") << -3 << 1000;
    }

    void details_retry_delay()
    {
        QFETCH(int, attempt);
        QTEST(twitch::details_retry_delay_ms(attempt), "delay_ms");
    }

    // Details that fail to arrive are asked for again until they do; work that needs them
    // waits and then runs once.
    void details_are_asked_again_until_they_arrive()
    {
        Rig rig;
        // Two failures, then success, so the details arrive on the third request after waits of
        // about 1 s and 2 s, within the 15 s timeout.
        rig.api.answer("/helix/users", {500, R"({"message":"down"})"});
        rig.api.answer("/helix/users", {503, R"({"message":"down"})"});
        rig.api.answer("/helix/users", {200, R"({"data":[{"id":"7","login":"ann","display_name":"Ann"}]})"});
        rig.auth->set_tokens("tok", "ref");
        twitch::User& user = rig.follow_user();
        QStringList ran;
        user.when_known("the test's work", this, [&] { ran << user.id(); });
        // when_known does not run its work at once while the details are unknown.
        QCOMPARE(ran, QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(ran, QStringList{"7"}, 15000);
        QCOMPARE(rig.api_requests().filter("/helix/users").size(), 3);
        user.when_known("more work", this, [&] { ran << "again"; });
        // Once the details are known, when_known runs new work at once, in the same call.
        QCOMPARE(ran, (QStringList{"7", "again"}));
    }

    void waiting_work_is_dropped_data()
    {
        QTest::addColumn<bool>("for_details"); // waits for the details, else for a token
        QTest::addColumn<bool>("unlink");      // else the clock passes the limit
        QTest::addColumn<QString>("line");
        // %1 stands for the API base URL and is replaced in the test; the other rows name the held
        // work.
        QTest::newRow("token, unlinked") << false << true << "Twitch auth: dropped POST %1/helix/x, the account was unlinked";
        QTest::newRow("token, a minute passed")
            << false << false << "Twitch auth: dropped POST %1/helix/x after waiting 60 s for an access token";
        QTest::newRow("details, unlinked") << true << true << "Twitch: dropped io.ostrand.twitch.startcommercial, the account was unlinked";
        QTest::newRow("details, a minute passed")
            << true << false << "Twitch: dropped io.ostrand.twitch.startcommercial after waiting 60 s for the account's details";
    }

    // Work held for a token or the account's details goes when the account is unlinked or
    // after a minute, logged once, and never runs at a later link.
    void waiting_work_is_dropped()
    {
        QFETCH(bool, for_details);
        QFETCH(bool, unlink);
        QFETCH(QString, line);
        Rig rig;
        qint64 now = 1000;
        // Both Auth and User read the fake clock, so the minute limit can pass without real
        // waiting.
        rig.auth->set_clock([&] { return now; });
        rig.api.answer("/helix/users", {500, "{}"});
        // The details rows get tokens so User fetches, and a 500 keeps the details from arriving.
        // The token rows get none, so the POST waits for a token.
        if (for_details)
            rig.auth->set_tokens("tok", "ref");
        twitch::User& user = rig.follow_user();
        user.set_clock([&] { return now; });
        bool ran = false;
        bool dropped = false;
        if (for_details) {
            user.when_known("io.ostrand.twitch.startcommercial", this, [&] { ran = true; });
        } else {
            connect(rig.auth->send("POST", rig.api_url("/helix/x"), "{}"), &AuthResponse::dropped, this,
                    [&] { dropped = true; });
        }
        luma::test::LogCapture log;
        QTest::qWait(100);
        // 59 s on the fake clock plus 1.2 s of real time drops nothing, so work is kept until the
        // full 60 s.
        now += 59000;
        QTest::qWait(1200);
        QVERIFY(log.lines.filter("dropped").isEmpty());
        if (unlink)
            rig.auth->disconnect_account();
        else
            now += 1000;
        // Either unlinking or the last second past 60 s drops the work, logged as one line. The
        // dropped signal fires only for a held request.
        QTRY_COMPARE(log.lines.filter("dropped"), QStringList{line.replace("%1", rig.api.base_url())});
        QCOMPARE(dropped, !for_details);

        // A later link brings the details, yet the dropped work never runs, the POST is never
        // sent, and the drop is not logged again.
        rig.api.answer("/helix/users", {200, R"({"data":[{"id":"7","login":"ann","display_name":"Ann"}]})"});
        rig.auth->set_tokens("tok2", "ref2");
        QTRY_COMPARE(user.id(), "7");
        QTest::qWait(100);
        QVERIFY(!ran);
        QCOMPARE(rig.api_requests().filter("/helix/x"), QStringList());
        QCOMPARE(log.lines.filter("dropped").size(), 1);
    }

    void cheermote_in_text_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("emote");
        QTest::newRow("first word") << QByteArray("Cheer100 nice run") << QByteArray("Cheer");
        // Matching is case-insensitive and in text order: "kappa50" comes before "Cheer1", and the
        // result is spelled as listed, "Kappa".
        QTest::newRow("any case, spelled as listed") << QByteArray("great kappa50 Cheer1") << QByteArray("Kappa");
        QTest::newRow("no amount") << QByteArray("Cheer nice") << QByteArray();
        // A match needs the prefix followed only by digits; a missing amount, letters after it, an
        // unlisted prefix or empty text give an empty result.
        QTest::newRow("letters after the amount") << QByteArray("Cheer100x") << QByteArray();
        QTest::newRow("unknown cheermote") << QByteArray("Pogchamp100") << QByteArray();
        QTest::newRow("empty text") << QByteArray() << QByteArray();
    }

    void cheermote_in_text()
    {
        QFETCH(QByteArray, text);
        QTEST(twitch::cheermote_in(text, {"Cheer", "Kappa"}), "emote");
    }

    // The channel's cheermotes are read once the account is known, for that account.
    void cheermotes_are_read_for_the_account()
    {
        Rig rig;
        rig.api.answer("/helix/users", {200, R"({"data":[{"id":"7","login":"ann","display_name":"Ann"}]})"});
        rig.api.answer("/helix/bits/cheermotes", {200, R"({"data":[{"prefix":"Cheer"},{"prefix":"Kappa"}]})"});
        twitch::User& user = rig.follow_user();
        twitch::Cheermotes cheermotes(*rig.auth, user, [&] { return rig.api.base_url(); });
        // Asked for before any token, nothing is requested; the read waits for the account's id.
        cheermotes.want();
        QTest::qWait(50);
        QVERIFY(rig.api.requests.isEmpty());
        rig.auth->set_tokens("tok", "ref");
        QTRY_COMPARE(cheermotes.prefixes(), (QByteArrayList{"Cheer", "Kappa"}));
        // The read names the account from its details, id 7, as broadcaster_id.
        QCOMPARE(rig.api.requests.last().url.toString(), "/helix/bits/cheermotes?broadcaster_id=7");
        cheermotes.want();
        QTest::qWait(50);
        // A second want() after the list is known sends no further request.
        QCOMPARE(rig.api_requests().filter("cheermotes").size(), 1);
    }

    // When the users endpoint fails after a good check, the id and login come from the check.
    void details_come_from_the_check_when_users_fails()
    {
        Rig rig;
        rig.api.answer("/oauth2/validate", {200, R"({"login":"ann","user_id":"7","expires_in":5000})"});
        rig.api.answer("/helix/users", {500, R"({"message":"down"})"});
        rig.auth->set_tokens("tok", "ref");
        twitch::User& user = rig.follow_user();
        // Id and login fall back to the check's user_id and login when the users request answers
        // 500.
        QTRY_COMPARE(user.id(), "7");
        QCOMPARE(user.login(), "ann");
    }
};

// QTEST_MAIN creates the application object the sockets and event loop need.
QTEST_MAIN(TestTwitchAuth)
#include "tst_twitch_auth.moc"
