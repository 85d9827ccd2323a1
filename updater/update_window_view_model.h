// UpdateWindowViewModel: the logic of one showing of the update window over the update
// manager's graph: what each component's row, caption, toggle and description say, the
// skip toggle with its re-resolution, and whether this installation can update itself.
// Main thread. Borrows the main window (parent of the window) and the update manager; owns
// the change logs.
// Signals: component_description_changed(index) when the change log of that component
// arrived or failed; component_list_changed after a toggle re-resolved the graph.
#pragma once

#include "update_changelogs.h"

#include <QIcon>
#include <QObject>

namespace luma::updater {

class UpdateManager;

class UpdateWindowViewModel : public QObject {
    Q_OBJECT
public:
    UpdateWindowViewModel(QWidget* main_window, UpdateManager& manager);

    QWidget* main_window() const { return main_window_; }
    int component_count() const;
    QIcon icon(int index) const;
    // The list row: name and version, marked when skipped or needed by another component.
    QString entry_text(int index) const;
    QString caption(int index) const;
    // The change log, or the loading or error text while there is none; the first call for a
    // component starts fetching it.
    QString description(int index);
    QString toggle_text(int index) const;
    // Only a component that would update can be skipped or taken back.
    bool can_toggle(int index) const;
    void toggle(int index);
    // False when a folder to update cannot be written (a system package): the window then
    // points to the package manager instead of offering Accept.
    bool can_install() const;

signals:
    void component_description_changed(int component_index);
    void component_list_changed();

private:
    QUrl changelog_url(int index) const;

    QWidget* main_window_;
    UpdateManager& manager_;
    UpdateChangelogs changelogs_;
};

} // namespace luma::updater
