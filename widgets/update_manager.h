// UpdateManager: what the main window sees of the updater: its state, a check of every
// component, the result it offers in the update window, and plugin installation. Main thread.
// Signals: state_changed after every change of state; install_plugin_errored when a plugin
// installation failed (after the state went back to idle, its reason in failure()).
//
// This is the updater's face towards the window; the manifests, the version resolution and
// the installation live behind it (updater::UpdateManager). On its own a check finds no
// component to update, which is what the window's tests build on.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QDialog;
class QWidget;

namespace luma::widgets {

class UpdateManager : public QObject {
    Q_OBJECT
public:
    enum State : unsigned {
        idle = 0,
        checking_in_background = 1,
        checking_shown = 2,
        updates_available = 3,
    };

    using QObject::QObject;

    State state() const { return state_; }
    // Enters state (a background or a shown check), emitting state_changed when it changed.
    // Starting a check forgets the last failure.
    void set_state(State state);
    // Why the last check or plugin installation offered nothing, in the user's words; empty
    // when it simply found nothing new. Set before the state returns to idle.
    QString failure() const { return failure_; }
    void set_failure(const QString& text) { failure_ = text; }
    // Starts a check of all components in the given checking state.
    virtual void check(State checking);
    // The update window over the last result, parented to parent; null when there is none.
    virtual std::unique_ptr<QDialog> make_update_window(QWidget* parent);
    // After the update window: remembers the versions the user chose to skip.
    virtual void record_skipped_versions() {}
    // Whether the last result holds a component to update.
    virtual bool has_updates() const { return false; }
    // Hands the chosen updates to the update program; false when that failed.
    virtual bool install_updates() { return false; }
    // Installs a plugin from the manifest at url (UTF-8).
    virtual void install_plugin(const QByteArray& url);

signals:
    void state_changed();
    void install_plugin_errored();

private:
    State state_ = idle;
    QString failure_;
};

} // namespace luma::widgets
