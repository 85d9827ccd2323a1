/*
 * Answers the window's questions about each row of the manager's graph by index, using node_role
 * for how a node relates to the others and offered_version for the version shown. Change logs go
 * through this model's own UpdateChangelogs, whose text_loaded becomes
 * component_description_changed for every row using that URL. toggle flips one node's skip flag,
 * re-resolves the graph beside the staying components, then tells the window to rebuild its list.
 * Every index passed in must lie within the current graph.
 */
#include "update_window_view_model.h"

#include "node_role.h"
#include "resolve.h"
#include "update_manager.h"

#include "widgets/texts.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace luma::updater {

namespace {

// Whether path, or the nearest folder above it that exists, can be written.
bool is_writable(QString path)
{
    // Climbs to the parent folder while the path does not exist. At the top, path() returns the
    // path unchanged, which ends the loop. For example, a missing plugins/new is judged by plugins
    // if that folder exists.
    while (!QFileInfo::exists(path) && QFileInfo(path).path() != path)
        path = QFileInfo(path).path();
    return QFileInfo(path).isWritable();
}

QString name_and_version(const GraphNode& node)
{
    return node.record.name + ' ' + offered_version(node).toString();
}

} // namespace

UpdateWindowViewModel::UpdateWindowViewModel(QWidget* main_window, UpdateManager& manager)
    : main_window_(main_window), manager_(manager)
{
    connect(&changelogs_, &UpdateChangelogs::text_loaded, this, [this](const char* url) {
        // Rebuilds the URL from the signal's string and compares it with each row's change-log
        // URL; rows sharing that URL are each signalled.
        const QUrl loaded(QString::fromUtf8(url));
        for (int i = 0; i < component_count(); ++i) {
            if (changelog_url(i) == loaded)
                emit component_description_changed(i);
        }
    });
}

int UpdateWindowViewModel::component_count() const
{
    return int(manager_.graph().size());
}

QIcon UpdateWindowViewModel::icon(int index) const
{
    return manager_.graph()[size_t(index)].record.icon;
}

QString UpdateWindowViewModel::entry_text(int index) const
{
    const Graph& graph = manager_.graph();
    const QString text = name_and_version(graph[size_t(index)]);
    // Only skipped and required rows get a marker around their text; every other role shows the
    // name and version alone.
    switch (node_role(graph, size_t(index)).kind) {
    case NodeRole::skipped:
        return widgets::tr_args("UpdateWindow.SkippedEntry.%1", {text});
    case NodeRole::required:
        return widgets::tr_args("UpdateWindow.RequiresEntry.%1", {text});
    default:
        return text;
    }
}

QString UpdateWindowViewModel::caption(int index) const
{
    const Graph& graph = manager_.graph();
    const GraphNode& node = graph[size_t(index)];
    const NodeRole role = node_role(graph, size_t(index));
    const QString version = offered_version(node).toString();
    switch (role.kind) {
    case NodeRole::will_install:
        // A new plugin's key is pinned when it is installed: the user sees whose it is.
        if (node.record.current_version.isNull())
            return widgets::tr_args("UpdateWindow.NewPluginCaption.%1.%2.%3",
                                    {node.record.name, version, fingerprint(node.record.signing_key)});
        return widgets::tr_args("UpdateWindow.WillInstallCaption.%1.%2", {node.record.name, version});
    case NodeRole::skipped:
        return widgets::tr_args("UpdateWindow.SkippedCaption.%1.%2", {node.record.name, version});
    case NodeRole::required:
        return widgets::tr_args("UpdateWindow.RequiresCaption.%1.%2", {node.record.name, role.other});
    case NodeRole::held_back:
        // held_back falls through to the dependency caption, which names role.other.
        break;
    }
    return widgets::tr_args("UpdateWindow.DependencyCaption.%1.%2", {node.record.name, role.other});
}

QUrl UpdateWindowViewModel::changelog_url(int index) const
{
    const GraphNode& node = manager_.graph()[size_t(index)];
    // A negative chosen means no entry was chosen, and the first candidate is used instead, so
    // candidates must not be empty.
    const int entry = node.chosen >= 0 ? node.chosen : node.candidates.front();
    // A relative change-log address lives beside the manifest.
    return QUrl(node.record.manifest_url)
        .resolved(QUrl(node.record.manifest.entries[size_t(entry)].description_url));
}

QString UpdateWindowViewModel::description(int index)
{
    const QUrl url = changelog_url(index);
    // fetch does nothing after the first call for a URL, so this may run on every repaint.
    changelogs_.fetch(manager_.graph()[size_t(index)].record.id, url);
    switch (changelogs_.status(url)) {
    case UpdateChangelogs::Status::loaded:
        return changelogs_.text(url);
    case UpdateChangelogs::Status::failed:
        return widgets::tr_text("UpdateWindow.ErrorFetchingDescription");
    case UpdateChangelogs::Status::loading:
        break;
    }
    // Loading is also what the status reports for a URL that was never fetched.
    return widgets::tr_text("UpdateWindow.LoadingDescription");
}

QString UpdateWindowViewModel::toggle_text(int index) const
{
    return widgets::tr_text(manager_.graph()[size_t(index)].skip ? "UpdateWindow.InstallThisVersion"
                                                                 : "UpdateWindow.SkipThisVersion");
}

bool UpdateWindowViewModel::can_toggle(int index) const
{
    const GraphNode& node = manager_.graph()[size_t(index)];
    // A skipped node can always be taken back; otherwise only a node that will update can be
    // skipped.
    return node.skip || node.status == NodeStatus::will_update;
}

void UpdateWindowViewModel::toggle(int index)
{
    Graph& graph = manager_.graph();
    graph[size_t(index)].skip = !graph[size_t(index)].skip;
    QElapsedTimer timer;
    timer.start();
    // Re-resolves the whole graph with the staying components as fixed context, and logs how long
    // that took.
    resolve_beside(graph, manager_.staying());
    qInfo("Perf updater: updated graph for %i component(s) in %ims", int(graph.size()), int(timer.elapsed()));
    // Any row's marker and caption may change after re-resolution, so the window rebuilds the
    // whole list.
    emit component_list_changed();
}

bool UpdateWindowViewModel::can_install() const
{
    for (const GraphNode& node : manager_.graph()) {
        // Only nodes that will actually update are checked, and a single unwritable folder
        // disables installing for all of them.
        if (node.status == NodeStatus::will_update && !node.skip && !is_writable(node.record.base_path))
            return false;
    }
    return true;
}

} // namespace luma::updater
