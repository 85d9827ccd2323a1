/*
 * Opens the companion package through a Desktop pair of functions that tests can replace; the
 * defaults use Qt's desktop services and the session bus file manager. open_package tries the
 * desktop handler first. If that fails, it logs a warning, shows the file in its folder and posts
 * an info message naming the file.
 */
#include "package_opener.h"

#include "sdk/plugin.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace streamdeck {

namespace {

// If the file manager has not answered within this many milliseconds, the call finishes with an
// error and the plain folder is opened instead.
constexpr int file_manager_timeout_ms = 5000;

bool open_with_handler(const QString& file)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// The freedesktop file manager interface selects the file; without one, the folder opens.
void show_selected(const QString& file)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, which is left empty here.
    call << QStringList(QUrl::fromLocalFile(file).toString()) << QString();
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(file).path());
    // The call is asynchronous, so the main thread never waits for the file manager. The watcher
    // deletes itself with deleteLater once it has finished.
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call, file_manager_timeout_ms));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher* done) {
        if (done->isError()) {
            qInfo("Stream deck could not ask the file manager to show the package (%s); opening "
                  "its folder", qUtf8Printable(done->error().message()));
            QDesktopServices::openUrl(folder);
        }
        done->deleteLater();
    });
}

} // namespace

Desktop& desktop()
{
    // This is a function-local static, so a member replaced through the returned reference is what
    // every later call uses.
    static Desktop the_desktop{open_with_handler, show_selected};
    return the_desktop;
}

void open_package(const QString& file)
{
    if (desktop().open(file))
        return;
    qWarning("Stream deck could not open %s with the desktop's handler", qUtf8Printable(file));
    desktop().show_in_folder(file);
    luma_tr* text = luma::sdk::tr_arg("Preferences.PackageNotOpened.%1");
    luma_tr_str(text, file.toUtf8().constData());
    // luma_tr_end returns an allocated string, which is destroyed after the message has been
    // handed over.
    char* message = luma_tr_end(text);
    // Not waiting: the page's button runs inside a callback of the host.
    luma_plugin_show_message(luma::sdk::handle(), LUMA_MESSAGE_INFO,
                             luma::sdk::tr("Preferences.InstallPlugin"), message);
    luma_string_destroy(message);
}

} // namespace streamdeck
