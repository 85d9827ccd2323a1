/*
 * Links the remote server's preferences in three directions. Building the page adds the controls
 * and the state text. Confirming turns the stored values into remote::Settings for the
 * ConfigManager. Following configures the server now and again on each remote_changed.
 * show_remote_state writes the file-level state_text and invalidates the page's surface, so the
 * next build shows the new text. All of it relies on the host plugin's record: its translations
 * and its preferences.
 */
#include "remote_preferences.h"

#include "config_manager.h"
#include "logging.h"

#include "engine/property_surface.h"
#include "pluginhost/host_plugin.h"
#include "pluginhost/plugin.h"
#include "pluginhost/plugin_preferences.h"
#include "remote/auth.h"
#include "remote/server.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QTimer>

namespace luma::base {

namespace {

constexpr int generated_password_length = 24;

// What the page says about the server; set whenever its state changes.
QByteArray state_text;

// The translation of key from the host plugin's locale.
const char* tr(const char* key)
{
    return luma_plugin_tr(pluginhost::host_plugin_handle(), key);
}

QString tr_arg(const char* key, const QString& argument)
{
    return QString::fromUtf8(tr(key)).arg(argument);
}

// Dereferences the preferences of the host plugin's record, so the host handle must exist.
engine::PluginPreferences& own_preferences()
{
    return *pluginhost::from_handle(pluginhost::host_plugin_handle())->preferences;
}

// The addresses a client uses: the loopback one, or every address of this computer.
QStringList addresses_to_use(const remote::Server& server)
{
    const QString port = QString::number(server.port());
    if (server.address().isLoopback())
        return {QStringLiteral("ws://127.0.0.1:%1").arg(port)};
    QStringList addresses;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            addresses << QStringLiteral("ws://%1:%2").arg(address.toString(), port);
    }
    return addresses;
}

} // namespace

// Each lui_set_enabled call comes right after the control it governs, so the port, the password,
// LAN access and the origins are greyed out while the switch is off.
void build_remote_preferences(luma_ui* ui)
{
    lui_start_group(ui, tr("PreferencesWindow.Remote"));
    const bool enabled = lui_checkbox(ui, "remoteenabled", tr("PreferencesWindow.RemoteEnabled"), true);
    lui_int(ui, "remoteport", tr("PreferencesWindow.RemotePort"), remote::Server::default_port, 1, 65535);
    lui_set_enabled(ui, enabled);
    const char* password = lui_text(ui, "remotepassword", tr("PreferencesWindow.RemotePassword"), "");
    lui_set_enabled(ui, enabled);
    if (!*password)
        lui_label(ui, nullptr, tr("PreferencesWindow.RemotePasswordRequired"));
    // Null under a windowless QCoreApplication, where there is no clipboard; the copy button then
    // stays disabled and a press does nothing.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (lui_button(ui, nullptr, tr("PreferencesWindow.RemoteCopyPassword")) && gui)
        QGuiApplication::clipboard()->setText(QString::fromUtf8(password));
    lui_set_enabled(ui, gui && *password);
    lui_checkbox(ui, "remoteallowlan", tr("PreferencesWindow.RemoteAllowLan"), false);
    lui_set_enabled(ui, enabled);
    lui_text(ui, "remoteorigins", tr("PreferencesWindow.RemoteOrigins"), "");
    lui_set_enabled(ui, enabled);
    lui_label(ui, nullptr, tr("PreferencesWindow.RemoteOriginsDescription"));
    lui_label(ui, tr("PreferencesWindow.RemoteState"), state_text.constData());
    lui_end_group(ui);
}

// A switch or a port missing from the store keeps the current setting. A stored port is clamped,
// so 0 becomes 1 and 70000 becomes 65535.
void confirm_remote_preferences(luma_store* store)
{
    const remote::Settings& current = ConfigManager::instance().remote();
    remote::Settings settings;
    settings.enabled = luma_store_has_bool(store, "remoteenabled")
                           ? luma_store_get_bool(store, "remoteenabled") : current.enabled;
    settings.allow_lan = luma_store_has_bool(store, "remoteallowlan")
                             ? luma_store_get_bool(store, "remoteallowlan") : current.allow_lan;
    settings.port = luma_store_has_int(store, "remoteport")
                        ? quint16(qBound(1, luma_store_get_int(store, "remoteport"), 65535))
                        : current.port;
    // Browsers send an origin without a trailing slash; one copied from the address bar has it.
    for (QString origin : QString::fromUtf8(luma_store_get_string(store, "remoteorigins"))
                              .split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts)) {
        while (origin.endsWith(u'/'))
            origin.chop(1);
        settings.origins << origin;
    }
    settings.password = luma_store_get_string(store, "remotepassword");
    if (settings.password.isEmpty()) {
        // Refused: the last password stays; the first start makes one.
        settings.password = current.password.isEmpty()
                                ? remote::random_password(generated_password_length)
                                : current.password;
        // Stored back so that the page and the saved preferences show the password actually in
        // use.
        luma_store_set_string(store, "remotepassword", settings.password.constData());
        // Written out at once: a client may be given it before the program ends.
        QTimer::singleShot(0, &own_preferences().commands(), [] {
            own_preferences().invalidate();
            own_preferences().save();
        });
    }
    ConfigManager::instance().set_remote(settings);
}

// The order of the checks decides the text: a listening server always shows its addresses;
// otherwise the switch, then a password too short for LAN access, then the server's own problem.
void show_remote_state(const remote::Server& server)
{
    // Without the application's own record (a test's bare App) there is no page to tell.
    if (!pluginhost::host_plugin_handle())
        return;
    const remote::Settings& settings = ConfigManager::instance().remote();
    QString text;
    if (server.is_listening())
        text = tr_arg("PreferencesWindow.RemoteListening.%1", addresses_to_use(server).join(u' '));
    else if (!settings.enabled)
        text = QString::fromUtf8(tr("PreferencesWindow.RemoteOff"));
    else if (settings.allow_lan && settings.password.size() < remote::Server::min_lan_password)
        text = QString::fromUtf8(tr("PreferencesWindow.RemoteWeakPassword"));
    else
        text = tr_arg("PreferencesWindow.RemoteNotListening.%1", server.problem());
    state_text = text.toUtf8();
    // The page is rebuilt from state_text, which is set just above.
    own_preferences().surface().invalidate();
}

void follow_remote_preferences(remote::Server& server)
{
    const ConfigManager& config = ConfigManager::instance();
    // The server is the connection's context, so the connection ends when the server is destroyed.
    QObject::connect(&config, &ConfigManager::remote_changed, &server,
                     [&server, &config] { server.configure(config.remote()); });
    // remote_changed fires only on later changes, so the current settings are applied here once.
    server.configure(config.remote());
    // The listener holds a reference to server, so it must be cleared before server is destroyed.
    set_log_listener([&server](QtMsgType type, const QString& text) { server.publish_log(type, text); });
}

} // namespace luma::base
