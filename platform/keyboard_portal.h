// ShortcutPortal: global shortcuts through the desktop's portal
// (org.freedesktop.portal.GlobalShortcuts on the session bus), for Wayland desktops where no
// program may read the keyboard. Main thread; every call is asynchronous.
//
// One session serves the program's life, under a fixed session token, so the desktop keeps
// the shortcuts (and what the user assigned to them) as one set from run to run. The whole
// set goes both in CreateSession's "shortcuts" option and to BindShortcuts: some desktops
// register only the first, others only the second. A set asked for while an answer is
// awaited is bound after it. A shortcut the answer does not list is not bound. When the
// portal's service goes away and comes back, the session is made anew and the set bound
// again. Every request has a time limit.
// Signals: activated / deactivated when the desktop reports a shortcut of the session
// pressed / released; bound when the answer to a bind came (accepted or refused).
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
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
        bool operator==(const Shortcut&) const = default;
    };
    // What the desktop made of one shortcut.
    struct Binding {
        bool answered = false; // false while no answer came for the set holding it
        bool bound = false;
        QString trigger; // as the desktop shows it; may be empty for a bound one
    };

    // session_token: the fixed token of the program's session.
    explicit ShortcutPortal(QDBusConnection bus, QString session_token = QStringLiteral("lumawell"));
    ~ShortcutPortal() override;

    // Binds the set in place of the last one.
    void bind(const QList<Shortcut>& shortcuts);
    Binding binding(const QString& id) const;
    // How long one request may wait for its answer (a limit, then it counts as refused).
    void set_answer_limit(int ms) { answer_limit_ms_ = ms; }

signals:
    void activated(const QString& id);
    void deactivated(const QString& id);
    void bound();

private slots:
    // (o session, s shortcut, t timestamp, a{sv} options)
    void on_activated(const QDBusMessage& signal);
    void on_deactivated(const QDBusMessage& signal);

private:
    using Done = std::function<void(uint, const QVariantMap&)>;

    // The shortcut of a signal of the session.
    std::optional<QString> shortcut_of(const QDBusMessage& signal) const;
    // Calls method with args; the portal's Response then goes to done (answers to requests
    // of a portal that went away since are dropped).
    void request(const QString& method, QList<QVariant> args, QVariantMap options, Done done);
    // Binds the wanted set unless an answer is awaited.
    void next();
    void bind_in_session();
    void answered(uint response, const QVariantMap& results);
    void service_changed(const QString& owner);
    void close_session();

    QDBusConnection bus_;
    QString session_token_;
    QDBusServiceWatcher watcher_;
    QString session_;
    QList<Shortcut> wanted_;
    // The set last sent and what the desktop made of it.
    QList<Shortcut> sent_;
    QHash<QString, Binding> bindings_;
    bool busy_ = false;
    bool dirty_ = false;
    uint64_t generation_ = 0;
    uint64_t tokens_ = 0;
    int answer_limit_ms_ = 120000;
};

// Whether the bus's desktop portal offers global shortcuts. Blocks up to a second.
bool portal_offers_shortcuts(QDBusConnection bus);

// The portal's name of a key combination: "CTRL+ALT+SHIFT+LOGO+" as held, then the keysym's
// xkb name; empty for a key without one.
QString portal_trigger(uint32_t keysym, bool ctrl, bool alt, bool shift, bool meta);

} // namespace luma::platform
