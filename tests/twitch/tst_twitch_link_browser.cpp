// Linking an account end to end in a real browser: the plugin, loaded by the host's loader,
// is asked to link from its preferences page; its request to open the authorize page goes to
// a headless Chromium instead of the desktop. A test identity server and a test token
// exchange server on loopback play Twitch and the token server and redirect the browser to
// the plugin's callback. The plugin ends linked with the tokens, and the page the browser
// shows says so.
#include "http_test_server.h"
#include "nodes/node_rig.h"

#include "engine/handles.h"
#include "engine/property_store.h"
#include "model/property_collection.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLibrary>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using luma::test::HttpAnswer;
using luma::test::HttpTestServer;
using luma::test::NodeRig;
using luma::test::RecordedRequest;

namespace {

// Opens pages in a headless Chromium with its own profile; what the browser finally shows
// is kept. Ended by its pid when it runs too long.
class HeadlessBrowser : public QObject {
    Q_OBJECT
public:
    explicit HeadlessBrowser(QString program) : program_(std::move(program)) {}
    ~HeadlessBrowser() override
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill(); // SIGKILL to the process started here, by its pid
            process_.waitForFinished(5000);
        }
    }

    bool finished() const { return opened && process_.state() == QProcess::NotRunning; }

    QByteArray page() { return process_.readAllStandardOutput(); }

    bool opened = false;

public slots:
    void open(const QUrl& url)
    {
        opened = true;
        process_.start(program_, {"--headless", "--no-sandbox", "--disable-gpu",
                                  "--disable-background-networking", "--no-first-run",
                                  "--disable-component-update", "--disable-sync",
                                  "--user-data-dir=" + profile_.path(), "--dump-dom",
                                  url.toString(QUrl::FullyEncoded)});
    }

private:
    QString program_;
    QTemporaryDir profile_;
    QProcess process_;
};

HttpAnswer redirect(const QString& location)
{
    return {302, {}, {"Location: " + location.toUtf8()}};
}

QString item(const RecordedRequest& request, const char* key)
{
    return QUrlQuery(request.url).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QStringList saved_tokens()
{
    luma::model::PropertyCollection saved;
    luma::engine::PropertyStore store({}, saved, nullptr);
    QLibrary library(QStringLiteral(TWITCH_PLUGIN));
    reinterpret_cast<void (*)(luma_store*)>(library.resolve("lplugin_migrate_save_preferences"))(
        luma::engine::to_handle(&store));
    return {QString::fromUtf8(saved.find("accesstoken")->value().as_string()),
            QString::fromUtf8(saved.find("refreshtoken")->value().as_string())};
}

QStringList labels(QWidget* page)
{
    QStringList texts;
    for (QLabel* label : page->findChildren<QLabel*>())
        if (!label->text().isEmpty() && !label->isHidden())
            texts << label->text();
    return texts;
}

} // namespace

class TestTwitchLinkBrowser : public QObject {
    Q_OBJECT
private slots:
    void links_an_account_in_a_headless_browser()
    {
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (chromium.isEmpty())
            QSKIP("chromium is not installed (scripts/setup --tests installs it)");
        HttpTestServer identity, tokens, api;
        QVERIFY(identity.listen() && tokens.listen() && api.listen());
        api.answer("/helix/users",
                   {200, R"({"data":[{"id":"1001","login":"getostrand","display_name":"GetOstrand"}]})"});
        // Twitch's consent is taken as given: straight on to the token exchange server, which
        // hands the tokens to the port the state names.
        identity.responder = [&](const RecordedRequest& request) -> std::optional<HttpAnswer> {
            return redirect(item(request, "redirect_uri") + "?code=c0de&state=" + encoded(item(request, "state")));
        };
        tokens.responder = [&](const RecordedRequest& request) -> std::optional<HttpAnswer> {
            const QString state = item(request, "state");
            return redirect("http://127.0.0.1:" + state.section('/', 0, 0) + "/?state=" + encoded(state) +
                            "&access_token=linked-access&refresh_token=linked-refresh");
        };
        HeadlessBrowser browser(chromium);
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
        const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); });

        NodeRig rig({{"R", {}}}, {{QStringLiteral(TWITCH_PLUGIN)}, [&](NodeRig& rig) {
                         luma_store* prefs = luma_plugin_preferences_store(rig.plugin("io.ostrand.twitch"));
                         luma_store_set_string(prefs, "identityurl", identity.base_url().toUtf8().constData());
                         luma_store_set_string(prefs, "tokenurl", tokens.base_url().toUtf8().constData());
                         luma_store_set_string(prefs, "apiurl", api.base_url().toUtf8().constData());
                     }});
        QWidget* page = rig.preference_page("io.ostrand.twitch");
        QVERIFY(labels(page).contains("No Twitch account is linked."));
        QPushButton* link = nullptr;
        for (QPushButton* button : page->findChildren<QPushButton*>())
            if (button->text() == "Link Twitch account")
                link = button;
        QVERIFY(link);
        link->click();
        QVERIFY(NodeRig::wait_for([&] { return browser.opened; }, 5000));
        QVERIFY(NodeRig::wait_for([&] { return browser.finished(); }, 60000));
        QVERIFY2(browser.page().contains("Thanks, you can close this window now."), "the browser's page");

        QCOMPARE(identity.requests.size(), 1);
        const RecordedRequest& authorize = identity.requests[0];
        QCOMPARE(authorize.url.path(), "/oauth2/authorize");
        QCOMPARE(item(authorize, "client_id"), "q7k2m9x4c1v8b3n6z0w5e2r7t4y9u1");
        QCOMPARE(item(authorize, "response_type"), "code");
        QCOMPARE(item(authorize, "redirect_uri"), tokens.base_url() + "/v1/authorize/twitch");
        QCOMPARE(saved_tokens(), (QStringList{"linked-access", "linked-refresh"}));
        QVERIFY(NodeRig::wait_for([&] {
            return labels(rig.preference_page("io.ostrand.twitch")).contains("Linked as GetOstrand");
        }));
    }
};

QTEST_MAIN(TestTwitchLinkBrowser)
#include "tst_twitch_link_browser.moc"
