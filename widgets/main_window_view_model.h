// MainWindowViewModel: the logic of the main window: the project commands (new, open, save,
// save as, quit) with the unsaved-changes prompt, autosave, numbered backups, the selected
// rack and node, and the hand-off to the updater. Main thread. Borrows the command manager,
// the plugin list, the update manager, the settings and the current project manager (App
// owns them and replaces the project); owns the autosave timer and the update window.
// Signals (in this order): can_undo_redo_changed when the command manager changed;
// linked_project_file_changed when the linked file changed; is_project_modified_changed when
// the modified flag flipped; request_new_project and request_load_project(path) when the user
// chose New or a file to open (App replaces the project); selected_rack_changed and
// selected_node_changed when the selection changed; is_showing_update_progress_changed when
// the progress flag flipped; update_window_changed when an update window came or went.
#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>

class QDialog;
class QSettings;
class QWidget;

namespace luma::engine {
class CommandManager;
class NodeRegistry;
class ProjectManager;
} // namespace luma::engine

namespace luma::pluginhost {
class PluginList;
}

namespace luma::widgets {

class NodePanelViewModel;
class RackPanelViewModel;
class RacksPanelViewModel;
class UpdateManager;

class MainWindowViewModel : public QObject {
    Q_OBJECT
public:
    MainWindowViewModel(engine::CommandManager& commands, const pluginhost::PluginList& plugins,
                        const engine::NodeRegistry& registry, UpdateManager& updates,
                        QSettings& settings, QObject* parent = nullptr);
    ~MainWindowViewModel() override;

    const pluginhost::PluginList& plugins() const { return plugins_; }
    UpdateManager& updates() const { return updates_; }
    QSettings& settings() const { return settings_; }
    engine::ProjectManager* project_manager() const { return project_manager_; }
    RacksPanelViewModel& racks_panel() const { return *racks_panel_; }
    RackPanelViewModel& rack_panel() const { return *rack_panel_; }
    NodePanelViewModel& node_panel() const { return *node_panel_; }
    // The parent of every dialog the view model opens.
    QWidget* main_window() const { return main_window_; }
    void set_main_window(QWidget* window) { main_window_ = window; }

    const QString& linked_project_file() const { return linked_file_; }
    bool is_project_modified() const { return modified_; }
    // The undo history, as the Edit menu offers it.
    bool can_undo() const;
    bool can_redo() const;
    void undo();
    void redo();
    const QUuid& selected_rack() const { return selected_rack_; }
    const QUuid& selected_node() const { return selected_node_; }
    bool is_showing_update_progress() const { return showing_update_progress_; }
    // The update window while it is open.
    QDialog* update_window() const { return update_window_.get(); }
    const QTimer& autosave_timer() const { return autosave_; }

    void new_project();
    void open_project();
    // Saves to the linked file; nothing without a project or a linked file.
    void save();
    // Asks for a file and saves there; false when the dialog was cancelled.
    bool save_as();
    // Asks first; then ends the program (quit_application).
    void quit();
    // Ends the program at once (a termination signal, the session's end): unsaved changes
    // are kept in the recovery file, never asked about.
    void end_without_asking();
    // Set once the user agreed to quit: closing the windows then asks nothing more.
    bool is_quitting() const { return quitting_; }
    // Ends the event loop; tests put a recorder here.
    std::function<void()> quit_application = [] { QCoreApplication::quit(); };
    // Offers to save a modified project; true to go on, false when the user cancelled or the
    // save failed.
    bool unsaved_changes_prompt();

    void select_rack(const QUuid& rack);
    void select_node(const QUuid& node);
    // The selection restored at start-up: the node only when the rack holds it.
    void select_rack_and_node(const QUuid& rack, const QUuid& node);

    // Takes the project (App cleared the undo history first) linked to linked_file, which is
    // null for a project that has no file.
    void set_project(engine::ProjectManager* manager, const QString& linked_file);
    // Marks the project changed since its file was written (a backup opened in its place).
    void mark_modified();

    void check_for_updates();
    void cancel_update_progress();
    void update_window_finished(int result);
    void install_plugin(const QString& manifest_url);
    void open_log_file() const;
    void open_log_folder() const;
    void ask_to_install_plugin();

    // Saves the project to path (the save procedure with its error box); true on success.
    bool save_to(const QString& path);

signals:
    void can_undo_redo_changed();
    void linked_project_file_changed();
    void is_project_modified_changed();
    void request_new_project();
    void request_load_project(const QString& path);
    void selected_rack_changed(const QUuid& rack);
    void selected_node_changed(const QUuid& node);
    void is_showing_update_progress_changed();
    void update_window_changed(QSettings* settings);

private:
    QByteArray project_document() const;
    void write_recovery_file() const;
    // The save dialog's answer; empty when cancelled.
    QString ask_save_path() const;
    // Where Open and Save As start: the project's folder, else the user's home.
    QString dialog_folder() const;
    void set_modified(bool modified);
    void set_linked_file(const QString& path);
    void apply_autosave_preferences();
    void autosave();
    void update_state_changed();
    // The end of a check or an installation the user watched: "up to date", or why not.
    void tell_update_result();
    void set_showing_update_progress(bool showing);
    void show_update_window();

    engine::CommandManager& commands_;
    const pluginhost::PluginList& plugins_;
    UpdateManager& updates_;
    QSettings& settings_;
    QWidget* main_window_ = nullptr;
    RacksPanelViewModel* racks_panel_;
    RackPanelViewModel* rack_panel_;
    NodePanelViewModel* node_panel_;
    engine::ProjectManager* project_manager_ = nullptr;
    QMetaObject::Connection project_destroyed_;
    QMetaObject::Connection rack_removed_;
    QMetaObject::Connection node_removed_;
    QMetaObject::Connection node_saved_state_changed_;
    QString linked_file_;
    bool modified_ = false;
    bool quitting_ = false;
    // Set once the old file was kept as a backup, so later saves of this project keep none.
    bool backed_up_ = false;
    QUuid selected_rack_;
    QUuid selected_node_;
    // The node last selected in each rack, while the program runs.
    QHash<QUuid, QUuid> last_node_in_rack_;
    bool showing_update_progress_ = false;
    bool update_progress_cancelled_ = false;
    bool installing_plugin_ = false;
    std::unique_ptr<QDialog> update_window_;
    QTimer autosave_;
};

} // namespace luma::widgets
