// ShortcutPortal: global shortcuts through the desktop's portal
// (org.freedesktop.portal.GlobalShortcuts on the session bus), for Wayland desktops where no
// program may read the keyboard. Main thread; every call is asynchronous.
//
// A portal session takes one BindShortcuts, so bind() closes the open session and binds the
// whole set in a new one. The desktop may ask the user and may choose another trigger; what
// it reports is kept per shortcut.
// Signals: activated / deactivated when the desktop reports a shortcut of the current
// session pressed / released; bound when the answer to a bind() came (accepted or refused).
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace luma::platform {

class ShortcutPortal : public QObject {
    Q_OBJECT
public:
    struct Shortcut {
        QString id;
        QString description;
        QString preferred_trigger; // "CTRL+SHIFT+k": modifiers, then an xkb key name
    };

    explicit ShortcutPortal(QDBusConnection bus);
    ~ShortcutPortal() override;

    // An empty set only closes the session.
    void bind(const QList<Shortcut>& shortcuts);
    // The trigger the desktop reported for id (empty while none).
    QString trigger(const QString& id) const { return triggers_.value(id); }
    // Whether the desktop refused the last binding (or the portal failed).
    bool is_refused() const { return refused_; }

signals:
    void activated(const QString& id);
    void deactivated(const QString& id);
    void bound();

private slots:
    // (o session, s shortcut, t timestamp, a{sv} options)
    void on_activated(const QDBusMessage& signal);
    void on_deactivated(const QDBusMessage& signal);

private:
    // The shortcut of a signal of the current session.
    std::optional<QString> shortcut_of(const QDBusMessage& signal) const;
    // Calls method with args; the portal's Response then goes to done (stale answers of an
    // older bind() are dropped).
    void request(const QString& method, QList<QVariant> args, QVariantMap options,
                 std::function<void(uint, const QVariantMap&)> done);
    void bind_in(const QString& session, const QList<Shortcut>& shortcuts);
    void finish(bool refused);
    void close_session();

    QDBusConnection bus_;
    QString session_;
    QHash<QString, QString> triggers_;
    bool refused_ = false;
    uint64_t generation_ = 0;
    uint64_t tokens_ = 0;
};

// Whether the bus's desktop portal offers global shortcuts. Blocks up to a second.
bool portal_offers_shortcuts(QDBusConnection bus);

// The portal's name of a key combination: "CTRL+ALT+SHIFT+LOGO+" as held, then the key's
// xkb name; empty for a key without one.
QString portal_trigger(uint32_t key, bool ctrl, bool alt, bool shift, bool meta);

} // namespace luma::platform
