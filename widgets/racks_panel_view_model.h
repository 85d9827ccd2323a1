// RacksPanelViewModel: the racks of the current project as a list for the racks panel, and
// every edit of that list as one command. Main thread. Borrows the command manager and the
// project manager (the main view model sets it on every project change).
// Signals (in this order): is_enabled_changed when a project came or went; focus_rack(index)
// when the panel should select that row; rack_triggered(index, trigger_id) when an event
// entered the rack through its own sink (trigger_id 0, the flash of a received event); before_racks_unloaded(count)/racks_unloaded and
// before_racks_loaded(count)/racks_loaded around a project change; before_rack_added(index)/
// rack_added(index), before_rack_removed(index)/rack_removed(index) and
// before_rack_moved(from, to)/rack_moved around changes of the rack order;
// rack_name_changed(index) and rack_is_enabled_changed(index) when a rack changed;
// rack_opened(index) when the user opened a rack.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>

namespace luma::engine {
class CommandManager;
class ProjectManager;
} // namespace luma::engine

namespace luma::model {
class Project;
}

namespace luma::widgets {

class RacksPanelViewModel : public QObject {
    Q_OBJECT
public:
    explicit RacksPanelViewModel(engine::CommandManager& commands, QObject* parent = nullptr);
    ~RacksPanelViewModel() override;

    void set_project(engine::ProjectManager* manager);
    bool is_enabled() const { return project_ != nullptr; }

    int rack_count() const;
    // How many nodes the racks at indexes hold, all levels counted.
    int node_count(const QList<int>& indexes) const;
    QUuid rack_id(int index) const;
    int index_of(const QUuid& rack) const;
    QString rack_name(int index) const;
    bool rack_is_enabled(int index) const;

    // The numbered names new racks get; the application's translation by default.
    std::function<QString(int)> numbered_name;

    // Appends a new rack; its row.
    int add_rack();
    void remove_racks(const QList<int>& indexes);
    void rename_rack(int index, const QString& name);
    void set_rack_enabled(int index, bool enabled);
    // The racks as a rack-list document.
    QByteArray copy_racks(const QList<int>& indexes) const;
    // Inserts the racks of a rack-list document at index; false when it holds none.
    bool paste_racks(int index, const QByteArray& document);
    // Moves the rows (selection order) to stand before row dest_index.
    void move_racks(const QList<int>& indexes, int dest_index);
    void open_rack(int index);
    // Asks the panel to select the rack's row.
    void focus(const QUuid& rack);

signals:
    void is_enabled_changed();
    void focus_rack(int index);
    void rack_triggered(int index, int trigger_id);
    void before_racks_unloaded(int count);
    void racks_unloaded();
    void before_racks_loaded(int count);
    void racks_loaded();
    void before_rack_added(int index);
    void rack_added(int index);
    void before_rack_removed(int index);
    void rack_removed(int index);
    void before_rack_moved(int from_index, int to_index);
    void rack_moved();
    void rack_name_changed(int index);
    void rack_is_enabled_changed(int index);
    void rack_opened(int index);

private:
    void watch_triggers(const QUuid& id);

    engine::CommandManager& commands_;
    engine::ProjectManager* manager_ = nullptr;
    model::Project* project_ = nullptr;
    QList<QMetaObject::Connection> connections_;
    // Racks whose signals are connected (a removed rack keeps them for its undo).
};

} // namespace luma::widgets
