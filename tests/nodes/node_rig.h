// NodeRig: a project read from a project document, with the built-in kinds and the C test
// kinds (tests/engine/test_kinds.h) registered, every node's page attached (so nodes read
// their settings through their pages, as in the program), and a log of what the test kinds
// receive ("name:event:id"). Plugin libraries can be loaded into it through the host's loader.
#pragma once

#include "engine/command_manager.h"
#include "engine/event.h"
#include "engine/node_registry.h"
#include "engine/project_manager.h"
#include "lui/page_view.h"
#include "model/project.h"
#include "pluginhost/plugin.h"
#include "pluginhost/plugin_list.h"

#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

class QPushButton;
class QWidget;

namespace luma::test {

// One node of a document: a name for the log, its kind, its properties as
// (key, type, value; a value "@Name" is the id of the rack called Name) and its children.
struct NodeSpec {
    QString name;
    QString kind;
    QList<QStringList> properties = {};
    QList<NodeSpec> children = {};
};

struct RackSpec {
    QString name;
    QList<NodeSpec> nodes;
};

// Plugin libraries a rig loads, in order, through the host's loader (discovery, the three
// start-up passes) before it reads the project; prepare runs once they are loaded (to set
// a preference, say).
class NodeRig;
struct RigPlugins {
    QStringList libraries;
    std::function<void(NodeRig&)> prepare = {};
};

class NodeRig {
public:
    explicit NodeRig(const QList<RackSpec>& racks, const RigPlugins& plugins = {});
    // A project document opened again, as a later run of the program does (the log then
    // names no node).
    static std::unique_ptr<NodeRig> reopen(const QByteArray& document);
    ~NodeRig();

    QUuid id(const QString& name) const { return ids_.value(name); }
    engine::NodeManager& manager(const QString& name) const;
    engine::ProjectManager& project_manager() const { return *manager_; }
    // A node's page, shown (with its widgets) from now on for the rig's life.
    QWidget* page(const QString& name) const;
    // The widget of an attached page, shown from now on for the rig's life.
    QWidget* shown(const engine::PropertySurface& surface) const;
    // The button of a node's page showing text (the first one for an empty text); null if none.
    QPushButton* button(const QString& name, const QString& text = {}) const;
    // The texts of a node's page labels, in page order.
    QStringList labels(const QString& name) const;
    // The node's current display name.
    QString node_name(const QString& name) const;

    // Posts an event with "id" = event_id (and the extra keys) into a rack from its top.
    engine::EventScope post(const QString& rack, const char* event_id,
                            const QList<std::pair<QByteArray, QByteArray>>& keys = {});
    // Removes a rack through the undo history, as the racks panel would.
    void remove_rack(const QString& rack);
    // Adds a node of kind at the end of a rack's top level, or removes one from there,
    // through the undo history.
    void add_node(const QString& rack, const QString& name, const QString& kind);
    void remove_node(const QString& rack, const QString& name);
    // A loaded plugin's preferences page, built and up to date.
    QWidget* preference_page(const QString& plugin_id) const;
    // A loaded plugin's handle; null when none has that id.
    luma_plugin* plugin(const QString& id) const;
    // Runs the event loop until done() holds or timeout_ms passed.
    static bool wait_for(const std::function<bool()>& done, int timeout_ms = 10000);

    QStringList log;
    // For each log line: the event's keys ("key=value") and when it came (ms since the rig
    // was made).
    QList<QStringList> keys;
    QList<qint64> times;
    // The keys of the last event each test kind received, by node name.
    QHash<QString, QStringList> last_keys;
    QByteArray document;

private:
    // The tag is a pointer so that no braced list a caller of the public constructor writes
    // can reach this one.
    struct Reopening;
    NodeRig(const QByteArray& text, const Reopening* tag);
    // Loads the kinds and plugins, then reads the document.
    void open(const RigPlugins& plugins);
    QString name_of(luma_node* node) const;

    QElapsedTimer clock_;
    QTemporaryDir data_;
    std::unique_ptr<pluginhost::Plugin> host_;
    // Unloaded after the registry and the project are gone.
    pluginhost::PluginList plugins_;
    engine::NodeRegistry registry_;
    engine::CommandManager commands_;
    model::Project project_;
    std::unique_ptr<engine::ProjectManager> manager_;
    QHash<QString, QUuid> ids_;
    mutable std::map<const engine::PropertySurface*, lui::PageView> views_;

    friend void log_test_kind(luma_node*, const char*, luma_event*);
};

} // namespace luma::test
