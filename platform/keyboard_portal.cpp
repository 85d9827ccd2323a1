#include "keyboard_portal.h"

#include "keyboard.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QTimer>

#include <functional>
#include <utility>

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

QList<PortalShortcut> portal_list(const QList<ShortcutPortal::Shortcut>& shortcuts)
{
    QList<PortalShortcut> list;
    for (const ShortcutPortal::Shortcut& shortcut : shortcuts) {
        QVariantMap properties;
        properties.insert(QStringLiteral("description"), shortcut.description);
        if (!shortcut.preferred_trigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), shortcut.preferred_trigger);
        list.append({shortcut.id, properties});
    }
    return list;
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
    ResponseWaiter(QDBusConnection bus, const QString& request, int limit_ms,
                   std::function<void(uint, const QVariantMap&)> done)
        : bus_(std::move(bus)), request_(request), done_(std::move(done))
    {
        bus_.connect(service, request_, QStringLiteral("org.freedesktop.portal.Request"),
                     QStringLiteral("Response"), this, SLOT(on_response(uint, QVariantMap)));
        QTimer::singleShot(limit_ms, this, [this] {
            qWarning("Keyboard: the shortcut portal did not answer in time");
            fail();
        });
    }
    ~ResponseWaiter() override
    {
        bus_.disconnect(service, request_, QStringLiteral("org.freedesktop.portal.Request"),
                        QStringLiteral("Response"), this, SLOT(on_response(uint, QVariantMap)));
    }

    void fail() { on_response(2, {}); }

public slots:
    void on_response(uint response, const QVariantMap& results)
    {
        // Once: a late answer after the limit, or an error after the answer, is dropped.
        if (const auto done = std::exchange(done_, nullptr))
            done(response, results);
        deleteLater();
    }

private:
    QDBusConnection bus_;
    QString request_;
    std::function<void(uint, const QVariantMap&)> done_;
};

} // namespace

ShortcutPortal::ShortcutPortal(QDBusConnection bus, QString session_token)
    : bus_(std::move(bus)), session_token_(std::move(session_token)),
      watcher_(service, bus_, QDBusServiceWatcher::WatchForOwnerChange)
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    bus_.connect(service, path, interface, QStringLiteral("Activated"), this, SLOT(on_activated(QDBusMessage)));
    bus_.connect(service, path, interface, QStringLiteral("Deactivated"), this, SLOT(on_deactivated(QDBusMessage)));
    connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { service_changed(owner); });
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

void ShortcutPortal::request(const QString& method, QList<QVariant> args, QVariantMap options, Done done)
{
    const QString token = QStringLiteral("luma%1").arg(++tokens_);
    options.insert(QStringLiteral("handle_token"), token);
    const uint64_t generation = generation_;
    auto* waiter = new ResponseWaiter(bus_, request_path(bus_, token), answer_limit_ms_,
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
    wanted_ = shortcuts;
    dirty_ = true;
    next();
}

ShortcutPortal::Binding ShortcutPortal::binding(const QString& id) const
{
    return bindings_.value(id);
}

void ShortcutPortal::next()
{
    if (busy_ || !dirty_)
        return;
    dirty_ = false;
    sent_ = wanted_;
    bindings_.clear();
    // Nothing to bind and no session: nothing to tell the desktop.
    if (session_.isEmpty() && sent_.isEmpty())
        return;
    busy_ = true;
    if (!session_.isEmpty()) {
        bind_in_session();
        return;
    }
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), session_token_);
    options.insert(QStringLiteral("shortcuts"), QVariant::fromValue(portal_list(sent_)));
    request(QStringLiteral("CreateSession"), {}, options, [this](uint response, const QVariantMap& results) {
        const QString session = results.value(QStringLiteral("session_handle")).toString();
        if (response != 0 || session.isEmpty()) {
            answered(2, {});
            return;
        }
        session_ = session;
        bind_in_session();
    });
}

void ShortcutPortal::bind_in_session()
{
    const QList<QVariant> args = {QVariant::fromValue(QDBusObjectPath(session_)),
                                  QVariant::fromValue(portal_list(sent_)), QString()};
    request(QStringLiteral("BindShortcuts"), args, {},
            [this](uint response, const QVariantMap& results) { answered(response, results); });
}

void ShortcutPortal::answered(uint response, const QVariantMap& results)
{
    busy_ = false;
    QHash<QString, QString> listed;
    if (response == 0) {
        QList<PortalShortcut> bound;
        results.value(QStringLiteral("shortcuts")).value<QDBusArgument>() >> bound;
        for (const PortalShortcut& shortcut : bound)
            listed.insert(shortcut.id, shortcut.properties.value(QStringLiteral("trigger_description")).toString());
    } else {
        qWarning("Keyboard: the desktop did not bind the hotkeys");
    }
    for (const Shortcut& shortcut : sent_) {
        const bool bound = listed.contains(shortcut.id);
        if (response == 0 && !bound)
            qWarning("Keyboard: the desktop did not bind the hotkey %s", qPrintable(shortcut.preferred_trigger));
        bindings_.insert(shortcut.id, {true, bound, listed.value(shortcut.id)});
    }
    emit bound();
    next();
}

void ShortcutPortal::service_changed(const QString& owner)
{
    // The session and any answer awaited went with the old portal.
    ++generation_;
    session_.clear();
    busy_ = false;
    bindings_.clear();
    if (owner.isEmpty()) {
        qWarning("Keyboard: the shortcut portal went away; hotkeys are bound again when it is back");
        emit bound();
        return;
    }
    qInfo("Keyboard: the shortcut portal is back; binding the hotkeys again");
    dirty_ = true;
    next();
}

std::optional<QString> ShortcutPortal::shortcut_of(const QDBusMessage& signal) const
{
    const QList<QVariant> args = signal.arguments();
    if (session_.isEmpty() || args.size() < 2 || qdbus_cast<QDBusObjectPath>(args[0]).path() != session_)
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

QString portal_trigger(uint32_t keysym, bool ctrl, bool alt, bool shift, bool meta)
{
    const QString name = keysym_name(keysym);
    if (name.isEmpty())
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
    return trigger + name;
}

} // namespace luma::platform

#include "keyboard_portal.moc"
