#include "keyboard_portal.h"

#include "keyboard_x11.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>

#include <X11/Xlib.h>

#include <functional>

namespace luma::platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// One shortcut as the portal writes it: (sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

} // namespace

} // namespace luma::platform

Q_DECLARE_METATYPE(luma::platform::PortalShortcut)

namespace luma::platform {

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// The object path of a request, known before the call so the answer cannot be missed.
QString request_path(const QDBusConnection& bus, const QString& token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace('.', '_');
    return path + QStringLiteral("/request/") + sender + '/' + token;
}

// Waits for one Response signal of a request object.
class ResponseWaiter : public QObject {
    Q_OBJECT
public:
    ResponseWaiter(QDBusConnection bus, const QString& request, std::function<void(uint, const QVariantMap&)> done)
        : bus_(std::move(bus)), request_(request), done_(std::move(done))
    {
        bus_.connect(service, request_, QStringLiteral("org.freedesktop.portal.Request"),
                     QStringLiteral("Response"), this, SLOT(on_response(uint, QVariantMap)));
    }
    ~ResponseWaiter() override
    {
        bus_.disconnect(service, request_, QStringLiteral("org.freedesktop.portal.Request"),
                        QStringLiteral("Response"), this, SLOT(on_response(uint, QVariantMap)));
    }

    void fail()
    {
        done_(2, {});
        deleteLater();
    }

public slots:
    void on_response(uint response, const QVariantMap& results)
    {
        done_(response, results);
        deleteLater();
    }

private:
    QDBusConnection bus_;
    QString request_;
    std::function<void(uint, const QVariantMap&)> done_;
};

} // namespace

ShortcutPortal::ShortcutPortal(QDBusConnection bus) : bus_(std::move(bus))
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    bus_.connect(service, path, interface, QStringLiteral("Activated"), this, SLOT(on_activated(QDBusMessage)));
    bus_.connect(service, path, interface, QStringLiteral("Deactivated"), this, SLOT(on_deactivated(QDBusMessage)));
}

ShortcutPortal::~ShortcutPortal()
{
    close_session();
}

void ShortcutPortal::close_session()
{
    // At exit the bus may already be gone with the application.
    if (session_.isEmpty() || !QCoreApplication::instance())
        return;
    bus_.asyncCall(QDBusMessage::createMethodCall(service, session_, QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")));
    session_.clear();
}

void ShortcutPortal::request(const QString& method, QList<QVariant> args, QVariantMap options,
                             std::function<void(uint, const QVariantMap&)> done)
{
    const QString token = QStringLiteral("luma%1").arg(++tokens_);
    options.insert(QStringLiteral("handle_token"), token);
    const uint64_t generation = generation_;
    auto* waiter = new ResponseWaiter(bus_, request_path(bus_, token),
                                      [this, generation, done = std::move(done)](uint response, const QVariantMap& results) {
                                          if (generation == generation_)
                                              done(response, results);
                                      });
    waiter->setParent(this);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    args << options;
    call.setArguments(args);
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), waiter);
    connect(pending, &QDBusPendingCallWatcher::finished, waiter, [waiter, pending] {
        pending->deleteLater();
        if (pending->isError()) {
            qWarning("Keyboard: the shortcut portal failed: %s", qPrintable(pending->error().message()));
            waiter->fail();
        }
    });
}

void ShortcutPortal::bind(const QList<Shortcut>& shortcuts)
{
    close_session();
    ++generation_;
    triggers_.clear();
    refused_ = false;
    if (shortcuts.isEmpty())
        return;
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), QStringLiteral("luma%1").arg(++tokens_));
    request(QStringLiteral("CreateSession"), {}, options, [this, shortcuts](uint response, const QVariantMap& results) {
        const QString session = results.value(QStringLiteral("session_handle")).toString();
        if (response != 0 || session.isEmpty()) {
            finish(true);
            return;
        }
        session_ = session;
        bind_in(session, shortcuts);
    });
}

void ShortcutPortal::bind_in(const QString& session, const QList<Shortcut>& shortcuts)
{
    QList<PortalShortcut> list;
    for (const Shortcut& shortcut : shortcuts) {
        QVariantMap properties;
        properties.insert(QStringLiteral("description"), shortcut.description);
        if (!shortcut.preferred_trigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), shortcut.preferred_trigger);
        list.append({shortcut.id, properties});
    }
    const QList<QVariant> args = {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(list), QString()};
    request(QStringLiteral("BindShortcuts"), args, {}, [this](uint response, const QVariantMap& results) {
        if (response == 0) {
            QList<PortalShortcut> bound;
            results.value(QStringLiteral("shortcuts")).value<QDBusArgument>() >> bound;
            for (const PortalShortcut& shortcut : bound)
                triggers_.insert(shortcut.id, shortcut.properties.value(QStringLiteral("trigger_description")).toString());
        }
        finish(response != 0);
    });
}

void ShortcutPortal::finish(bool refused)
{
    if (refused)
        qWarning("Keyboard: the desktop did not bind the hotkeys");
    refused_ = refused;
    emit bound();
}

std::optional<QString> ShortcutPortal::shortcut_of(const QDBusMessage& signal) const
{
    const QList<QVariant> args = signal.arguments();
    if (args.size() < 2 || qdbus_cast<QDBusObjectPath>(args[0]).path() != session_ || session_.isEmpty())
        return std::nullopt;
    return args[1].toString();
}

void ShortcutPortal::on_activated(const QDBusMessage& signal)
{
    if (const auto id = shortcut_of(signal))
        emit activated(*id);
}

void ShortcutPortal::on_deactivated(const QDBusMessage& signal)
{
    if (const auto id = shortcut_of(signal))
        emit deactivated(*id);
}

bool portal_offers_shortcuts(QDBusConnection bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call.setArguments({interface, QStringLiteral("version")});
    const QDBusReply<QVariant> reply = bus.call(call, QDBus::Block, 1000);
    return reply.isValid();
}

QString portal_trigger(uint32_t key, bool ctrl, bool alt, bool shift, bool meta)
{
    const unsigned long keysym = keysyms_of(key)[0];
    const char* name = keysym ? XKeysymToString(keysym) : nullptr;
    if (!name)
        return {};
    QString trigger;
    if (ctrl)
        trigger += QStringLiteral("CTRL+");
    if (alt)
        trigger += QStringLiteral("ALT+");
    if (shift)
        trigger += QStringLiteral("SHIFT+");
    if (meta)
        trigger += QStringLiteral("LOGO+");
    return trigger + QString::fromLatin1(name);
}

} // namespace luma::platform

#include "keyboard_portal.moc"
