/*
 * Implements the main window's logic behind the three panel view models, the command manager, the
 * update manager and the project App hands it. The constructor connects these. An opened rack or
 * node in a panel becomes the selection, and every command change can mark the project modified.
 * Config changes retune the autosave timer, and update-state changes drive the progress flag, the
 * update window and the result box. New, Open, Quit and installing an update all pass through
 * unsaved_changes_prompt first, and every save goes through save_to. set_project must be called on
 * each project replacement. It drops the old project's connections and resets the selection, the
 * linked file, the modified flag and the backup flag.
 */
#include "main_window_view_model.h"

#include "node_panel_view_model.h"
#include "rack_panel_view_model.h"
#include "racks_panel_view_model.h"

#include "texts.h"
#include "update_manager.h"

#include "base/config_manager.h"
#include "base/logging.h"
#include "base/project_save.h"
#include "engine/command_manager.h"
#include "engine/project_manager.h"
#include "model/project.h"
#include "pluginhost/app_paths.h"
#include "project/project_file.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <vector>

namespace luma::widgets {

namespace {

// Whether node lies anywhere in rack's tree.
bool rack_holds(const model::Project& project, const QUuid& rack_id, const QUuid& node)
{
    // Depth-first walk with an explicit stack of child lists, starting from the rack's own
    // children. An unknown rack gives false. An id with no node in the project is still compared
    // but not descended into.
    const model::Rack* rack = project.rack(rack_id);
    if (!rack)
        return false;
    std::vector<const model::Children*> lists{&rack->children()};
    while (!lists.empty()) {
        const model::Children* list = lists.back();
        lists.pop_back();
        for (const QUuid& id : list->ids()) {
            if (id == node)
                return true;
            if (const model::Node* child = project.node(id))
                lists.push_back(&child->children());
        }
    }
    return false;
}

} // namespace

MainWindowViewModel::MainWindowViewModel(engine::CommandManager& commands,
                                         const pluginhost::PluginList& plugins,
                                         const engine::NodeRegistry& registry,
                                         UpdateManager& updates, QSettings& settings,
                                         QObject* parent)
    : QObject(parent), commands_(commands), plugins_(plugins), updates_(updates),
      settings_(settings), racks_panel_(new RacksPanelViewModel(commands, this)),
      rack_panel_(new RackPanelViewModel(commands, registry, this)),
      node_panel_(new NodePanelViewModel(this))
{
    // The panel reports a row index, which is turned into the rack's id here.
    connect(racks_panel_, &RacksPanelViewModel::rack_opened, this,
            [this](int index) { select_rack(racks_panel_->rack_id(index)); });
    connect(rack_panel_, &RackPanelViewModel::node_opened, this, &MainWindowViewModel::select_node);
    // Any change that leaves something to undo or redo marks the project modified, even undoing
    // back to the saved state. A change that leaves the history empty, such as clearing it, does
    // not.
    connect(&commands, &engine::CommandManager::changed, this, [this] {
        if (commands_.can_undo() || commands_.can_redo())
            set_modified(true);
        emit can_undo_redo_changed();
    });
    connect(&updates, &UpdateManager::state_changed, this,
            &MainWindowViewModel::update_state_changed);

    const base::ConfigManager& config = base::ConfigManager::instance();
    connect(&config, &base::ConfigManager::is_autosave_enabled_changed, this,
            &MainWindowViewModel::apply_autosave_preferences);
    connect(&config, &base::ConfigManager::autosave_minutes_changed, this,
            &MainWindowViewModel::apply_autosave_preferences);
    connect(&autosave_, &QTimer::timeout, this, &MainWindowViewModel::autosave);
    // Run once here so the timer follows the current preferences from the start, not only after
    // they change.
    apply_autosave_preferences();
}

MainWindowViewModel::~MainWindowViewModel() = default;

bool MainWindowViewModel::can_undo() const
{
    return commands_.can_undo();
}

bool MainWindowViewModel::can_redo() const
{
    return commands_.can_redo();
}

void MainWindowViewModel::undo()
{
    commands_.undo();
}

void MainWindowViewModel::redo()
{
    commands_.redo();
}

void MainWindowViewModel::set_modified(bool modified)
{
    // Emits only on an actual flip, so listeners such as the title never see a repeated value.
    if (modified == modified_)
        return;
    modified_ = modified;
    emit is_project_modified_changed();
}

void MainWindowViewModel::mark_modified()
{
    set_modified(true);
}

void MainWindowViewModel::set_linked_file(const QString& path)
{
    if (path == linked_file_)
        return;
    linked_file_ = path;
    emit linked_project_file_changed();
}

void MainWindowViewModel::new_project()
{
    // The project is only replaced by App on the signal, after the user saved, discarded or had
    // nothing to save.
    if (unsaved_changes_prompt())
        emit request_new_project();
}

void MainWindowViewModel::open_project()
{
    if (!unsaved_changes_prompt())
        return;
    const QString path = QFileDialog::getOpenFileName(main_window_, tr_text("OpenProject.Caption"),
                                                      dialog_folder(), tr_text("FileDialog.Filter"));
    // An empty path means the dialog was cancelled, and the current project stays.
    if (!path.isEmpty())
        emit request_load_project(path);
}

void MainWindowViewModel::save()
{
    // Without a linked file this does nothing; it never falls back to asking for a path.
    if (project_manager_ && !linked_file_.isEmpty())
        save_to(linked_file_);
}

QString MainWindowViewModel::dialog_folder() const
{
    // For example, a linked file "/home/u/p/a.luma" gives "/home/u/p".
    return linked_file_.isEmpty() ? QDir::homePath() : QFileInfo(linked_file_).absolutePath();
}

QString MainWindowViewModel::ask_save_path() const
{
    QFileDialog dialog(main_window_, tr_text("SaveProject.Caption"), dialog_folder(),
                       tr_text("FileDialog.Filter"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix becomes a project file that Open's filter shows (and
    // whose backups are named after it); the dialog asks before replacing that file.
    dialog.setDefaultSuffix(QStringLiteral("luma"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool MainWindowViewModel::save_as()
{
    const QString path = ask_save_path();
    if (path.isEmpty())
        return false;
    save_to(path);
    return true;
}

QByteArray MainWindowViewModel::project_document() const
{
    // Dereferences project_manager_, so every caller checks it first.
    return project::project_document(project_manager_->project(), &project_manager_->node_managers());
}

bool MainWindowViewModel::save_to(const QString& path)
{
    if (!project_manager_)
        return false;
    // The last argument is true only until the first successful save since set_project. A non-null
    // result is an error text for the box.
    const QString error = base::save_project_file(path, project_document(),
                                            base::ConfigManager::instance().save_versions,
                                            !backed_up_);
    if (!error.isNull()) {
        QMessageBox::critical(main_window_, tr_text("SaveProject.ErrorTitle"),
                              tr_args("SaveProject.ErrorBody.%1", {error}));
        return false;
    }
    // A successful save relinks the project to path, so a Save As makes later saves and autosaves
    // go there.
    set_linked_file(path);
    set_modified(false);
    backed_up_ = true;
    return true;
}

void MainWindowViewModel::quit()
{
    if (!unsaved_changes_prompt())
        return;
    quitting_ = true;
    quit_application();
}

void MainWindowViewModel::end_without_asking()
{
    // Once the user agreed to quit, what is unsaved was let go on purpose.
    if (modified_ && !quitting_ && project_manager_)
        write_recovery_file();
    quitting_ = true;
    quit_application();
}

void MainWindowViewModel::write_recovery_file() const
{
    base::write_recovery_file(linked_file_, project_document());
}

bool MainWindowViewModel::unsaved_changes_prompt()
{
    // An unmodified project goes on without showing any box.
    if (!modified_)
        return true;
    QMessageBox box(QMessageBox::Information, tr_text("UnsavedChanges.Caption"),
                    tr_text("UnsavedChanges.Body"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, main_window_);
    switch (box.exec()) {
    case QMessageBox::Save: {
        // Only a save that worked lets the user's changes go; after a failed one (its error
        // shown) the user stays, and may still choose Discard.
        const QString path = linked_file_.isEmpty() ? ask_save_path() : linked_file_;
        return !path.isEmpty() && save_to(path);
    }
    case QMessageBox::Discard:
        return true;
    // Cancel, or any other way out of the box, stops the caller's action.
    default:
        return false;
    }
}

void MainWindowViewModel::select_rack(const QUuid& rack)
{
    // Reselecting the current rack returns early, which leaves the selected node alone.
    if (rack == selected_rack_)
        return;
    selected_rack_ = rack;
    rack_panel_->set_rack(rack);
    const QUuid remembered = last_node_in_rack_.value(rack);
    // The remembered node is restored only if the rack's tree still holds it; an unknown rack or a
    // moved or removed node clears the node selection.
    const bool still_there = project_manager_ && !remembered.isNull()
                             && rack_holds(project_manager_->project(), rack, remembered);
    // Runs after selected_rack_ is set, so the choice is recorded under the new rack, and
    // selected_node_changed fires before selected_rack_changed.
    select_node(still_there ? remembered : QUuid());
    emit selected_rack_changed(rack);
}

void MainWindowViewModel::select_node(const QUuid& node)
{
    if (node == selected_node_)
        return;
    selected_node_ = node;
    node_panel_->set_node(node);
    // A cleared node is stored too, as a null id, so the rack later opens with nothing selected.
    // Without a selected rack nothing is remembered.
    if (!selected_rack_.isNull())
        last_node_in_rack_.insert(selected_rack_, node);
    emit selected_node_changed(node);
}

void MainWindowViewModel::select_rack_and_node(const QUuid& rack, const QUuid& node)
{
    if (!project_manager_ || !project_manager_->project().rack(rack))
        return;
    // A node the rack does not hold is ignored, and the rack's earlier remembered node, if any, is
    // used instead.
    if (rack_holds(project_manager_->project(), rack, node))
        last_node_in_rack_.insert(rack, node);
    select_rack(rack);
    racks_panel_->focus(rack);
    // Needed because select_rack returns early when the rack is already selected. For example,
    // with rack R and node N1 selected, a call for (R, N2) stores N2, skips the rack, and selects
    // N2 here.
    select_node(last_node_in_rack_.value(rack));
}

void MainWindowViewModel::set_project(engine::ProjectManager* manager, const QString& linked_file)
{
    // Old connections are dropped first so signals from a replaced project no longer reach this
    // model; before any project they are empty connections, and disconnecting them does nothing.
    disconnect(rack_removed_);
    disconnect(node_removed_);
    disconnect(node_saved_state_changed_);
    disconnect(project_destroyed_);
    project_manager_ = manager;
    // Clearing the selection while no rack can record the null node, then emptying the hash,
    // leaves no remembered nodes from the old project.
    select_rack({});
    last_node_in_rack_.clear();
    racks_panel_->set_project(manager);
    rack_panel_->set_project(manager);
    node_panel_->set_project(manager);
    if (manager) {
        // The panels let go before the project goes (App replaces both as a pair).
        project_destroyed_ = connect(manager, &QObject::destroyed, this, [this] {
            project_manager_ = nullptr;
            racks_panel_->set_project(nullptr);
            rack_panel_->set_project(nullptr);
            node_panel_->set_project(nullptr);
        });
        rack_removed_ = connect(manager, &engine::ProjectManager::rack_removed, this,
                                [this](const QUuid& id) {
                                    // Clearing the rack also clears the node through select_rack.
                                    if (id == selected_rack_)
                                        select_rack({});
                                });
        node_removed_ = connect(manager, &engine::ProjectManager::node_removed, this,
                                [this](const QUuid& id) {
                                    if (id == selected_node_)
                                        select_node({});
                                });
        // A plugin's own state (a linked device) is an edit without a command.
        node_saved_state_changed_ = connect(manager, &engine::ProjectManager::node_saved_state_changed,
                                            this, [this] { set_modified(true); });
    }
    set_linked_file(linked_file);
    set_modified(false);
    // The first save of a newly set project keeps a backup again.
    backed_up_ = false;
}

void MainWindowViewModel::apply_autosave_preferences()
{
    const base::ConfigManager& config = base::ConfigManager::instance();
    // A timer holds an int of milliseconds (24.8 days): longer waits would wrap round, so the
    // most is the whole minutes that fit. And at least a minute, or it would save on every
    // pass of the event loop. An active timer starts again with the new interval.
    constexpr int minute = 60000;
    // longest is 2147483647 / 60000 = 35791 minutes. A setting of 50000 becomes 35791 × 60000 =
    // 2,147,460,000 ms, and 0 or a negative value becomes one minute.
    constexpr int longest = std::numeric_limits<int>::max() / minute;
    autosave_.setInterval(std::clamp(config.autosave_minutes(), 1, longest) * minute);
    // The interval is set even while autosave is off, so enabling it later starts with the current
    // value.
    if (!config.is_autosave_enabled())
        autosave_.stop();
    else if (!autosave_.isActive())
        autosave_.start();
}

void MainWindowViewModel::autosave()
{
    // Autosave never asks for a path: a project without a linked file, or an unchanged one, is
    // left alone.
    if (modified_ && project_manager_ && !linked_file_.isEmpty())
        save_to(linked_file_);
}

void MainWindowViewModel::check_for_updates()
{
    switch (updates_.state()) {
    // An update already found opens the window at once. A background check is promoted so its
    // progress shows. An idle manager starts a shown check, and a shown check already running is
    // left alone.
    case UpdateManager::updates_available:
        show_update_window();
        break;
    case UpdateManager::checking_in_background:
        updates_.set_state(UpdateManager::checking_shown);
        break;
    case UpdateManager::idle:
        updates_.check(UpdateManager::checking_shown);
        break;
    case UpdateManager::checking_shown:
        break;
    }
}

void MainWindowViewModel::set_showing_update_progress(bool showing)
{
    if (showing == showing_update_progress_)
        return;
    showing_update_progress_ = showing;
    emit is_showing_update_progress_changed();
}

void MainWindowViewModel::update_state_changed()
{
    // Read before the flag changes, so the result box appears only when a check the user was
    // watching reaches idle; a cancelled one ends silently.
    const bool was_showing = showing_update_progress_;
    const UpdateManager::State state = updates_.state();
    set_showing_update_progress(state == UpdateManager::checking_shown);
    // A cancel suppresses the window only for the first state change after it, since the flag is
    // reset below.
    if (state == UpdateManager::updates_available && !update_progress_cancelled_)
        show_update_window();
    if (state == UpdateManager::idle && was_showing)
        tell_update_result();
    if (state == UpdateManager::idle)
        installing_plugin_ = false;
    update_progress_cancelled_ = false;
}

void MainWindowViewModel::tell_update_result()
{
    const QString failure = updates_.failure();
    if (failure.isEmpty()) {
        QMessageBox::information(main_window_, tr_text("CheckingForUpdates.Caption"),
                                 tr_text("NoUpdates.Body"));
    } else if (installing_plugin_) {
        QMessageBox::warning(main_window_, tr_text("InstallPluginWindow.Title"),
                             tr_args("InstallPluginFailed.Body.%1", {failure}));
    } else {
        QMessageBox::warning(main_window_, tr_text("UpdateCheckFailed.Caption"),
                             tr_args("UpdateCheckFailed.Body.%1", {failure}));
    }
}

void MainWindowViewModel::cancel_update_progress()
{
    update_progress_cancelled_ = true;
    set_showing_update_progress(false);
}

void MainWindowViewModel::show_update_window()
{
    // With no window made nothing changes; otherwise any window still open is replaced and
    // destroyed.
    std::unique_ptr<QDialog> window = updates_.make_update_window(main_window_);
    if (!window)
        return;
    update_window_ = std::move(window);
    emit update_window_changed(&settings_);
}

void MainWindowViewModel::update_window_finished(int result)
{
    // The window is dropped and announced before any prompt, and skipped versions are recorded
    // whatever the result.
    update_window_.reset();
    emit update_window_changed(&settings_);
    updates_.record_skipped_versions();
    if (!updates_.has_updates() || result != QDialog::Accepted || !unsaved_changes_prompt())
        return;
    // Installing ends the program with quitting_ set, so closing the windows asks nothing more.
    if (updates_.install_updates()) {
        quitting_ = true;
        quit_application();
    } else {
        QMessageBox::critical(main_window_, tr_text("UpdateWindow.ErrorCaption"),
                              tr_text("UpdateWindow.ErrorBody"));
    }
}

void MainWindowViewModel::install_plugin(const QString& manifest_url)
{
    // A shown check already running ignores the installation and keeps its own caption.
    if (updates_.state() != UpdateManager::checking_shown)
        installing_plugin_ = true;
    // The manifest address goes to the update manager as UTF-8 bytes.
    updates_.install_plugin(manifest_url.toUtf8());
}

void MainWindowViewModel::ask_to_install_plugin()
{
    bool confirmed = false;
    const QString url = QInputDialog::getText(main_window_, tr_text("InstallPluginWindow.Title"),
                                              tr_text("InstallPluginWindow.ManifestUrl"),
                                              QLineEdit::Normal, {}, &confirmed);
    // A cancelled input dialog installs nothing.
    if (confirmed)
        install_plugin(url);
}

void MainWindowViewModel::open_log_file() const
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(base::current_log_path()));
}

void MainWindowViewModel::open_log_folder() const
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(pluginhost::data_dir() + QStringLiteral("/logs")));
}

} // namespace luma::widgets
