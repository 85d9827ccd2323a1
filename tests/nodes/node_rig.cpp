/*
 * Builds a test rig from rack and node specs. The specs are written into an XML project document,
 * each rack and node name getting a fresh QUuid that is recorded in the rig's name-to-id table.
 * open registers the built-in and test node kinds and any requested plugin libraries, reads the
 * document into the project and waits until no node page still has a rebuild pending. While the
 * rig is current, callbacks from the test kinds land in log_test_kind, which appends to its log,
 * keys, times and last_keys. Helpers change the project through the command manager, post events
 * into racks, show pages and spin the event loop with wait_for.
 */
#include "node_rig.h"

#include "engine/handles.h"
#include "engine/event_handle.h"
#include "engine/model_commands.h"
#include "engine/node_manager.h"
#include "engine/rack_manager.h"
#include "model/id_mapper.h"
#include "model/rack.h"
#include "nodes/builtin_nodes.h"
#include "pluginhost/app_paths.h"
#include "pluginhost/discover.h"
#include "pluginhost/host_plugin.h"
#include "pluginhost/plugin_preferences.h"
#include "project/project_file.h"
#include "test_kinds.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QXmlStreamWriter>

namespace luma::test {

namespace {

// The rig whose open ran most recently; log_test_kind writes into it, and the destructor resets it
// to null.
NodeRig* current = nullptr;

// The brace-less form that is written into the document's id attributes and node references.
QString id_text(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

// Writes into the caller's table, so the ids it assigns stay available after the writer is gone.
class DocumentWriter {
public:
    explicit DocumentWriter(QHash<QString, QUuid>& ids) : ids_(ids) {}

    // Every rack gets its id before any node definition is written. Rack elements only list their
    // top-level nodes by id, and the definitions follow after all racks.
    QByteArray write(const QList<RackSpec>& racks)
    {
        QByteArray bytes;
        QXmlStreamWriter xml(&bytes);
        xml.writeStartDocument();
        xml.writeStartElement("project");
        xml.writeAttribute("version", "1");
        for (const RackSpec& rack : racks) {
            const QUuid rack_id = QUuid::createUuid();
            ids_.insert(rack.name, rack_id);
            xml.writeStartElement("rack");
            xml.writeAttribute("id", id_text(rack_id));
            xml.writeAttribute("name", rack.name);
            for (const NodeSpec& node : rack.nodes)
                xml.writeTextElement("node", id_text(assign(node)));
            xml.writeEndElement();
        }
        // Definitions breadth first; writing one queues its children.
        for (qsizetype i = 0; i < pending_.size(); ++i)
            write_node(xml, NodeSpec(pending_[i]));
        xml.writeEndElement();
        xml.writeEndDocument();
        return bytes;
    }

private:
    // Records the id under the node's name, then queues the spec so that its definition is written
    // later in the breadth-first pass.
    QUuid assign(const NodeSpec& node)
    {
        const QUuid id = QUuid::createUuid();
        ids_.insert(node.name, id);
        pending_.append(node);
        return id;
    }

    void write_node(QXmlStreamWriter& xml, const NodeSpec& node)
    {
        xml.writeStartElement("node");
        xml.writeAttribute("id", id_text(ids_.value(node.name)));
        xml.writeAttribute("component", node.kind);
        // Each entry is read as (key, type, value). QStringList::value returns an empty string for
        // a missing position, so a short entry writes empty text.
        for (const QStringList& property : node.properties) {
            xml.writeStartElement("prop");
            xml.writeAttribute("key", property.value(0));
            xml.writeAttribute("type", property.value(1));
            // "@Name" stands for the id of the rack or node called Name.
            const QString value = property.value(2);
            // Rack names always resolve here. A node name resolves only once that node has been
            // assigned, and an unknown name yields the text of a null QUuid.
            xml.writeCharacters(value.startsWith('@') ? id_text(ids_.value(value.mid(1))) : value);
            xml.writeEndElement();
        }
        for (const NodeSpec& child : node.children)
            xml.writeTextElement("node", id_text(assign(child)));
        xml.writeEndElement();
    }

    QHash<QString, QUuid>& ids_;
    QList<NodeSpec> pending_;
};

} // namespace

// Does nothing without a current rig or an event. The log line is "name:what:id". The event's keys
// are read by index, up to luma_event_count, and each log line gets a keys entry and the
// milliseconds since open started the clock.
void log_test_kind(luma_node* node, const char* what, luma_event* event)
{
    if (!current || !event)
        return;
    const QString name = current->name_of(node);
    current->log << name + ':' + what + ':' + QString::fromUtf8(luma_event_get(event, "id"));
    QStringList keys;
    for (int64_t i = 0; i < luma_event_count(event); ++i) {
        const char* key = luma_event_get_key(event, uint64_t(i));
        keys << QString::fromUtf8(key) + '=' + QString::fromUtf8(luma_event_get(event, key));
    }
    current->last_keys.insert(name, keys);
    current->keys << keys;
    current->times << current->clock_.elapsed();
}

NodeRig::NodeRig(const QList<RackSpec>& racks, const RigPlugins& plugins)
{
    // Writing the document fills ids_ before open reads it, so names resolve to the ids in the
    // file.
    document = DocumentWriter(ids_).write(racks);
    open(plugins);
}

// The ids_ table stays empty on this path, so name_of gives "?" for every node.
NodeRig::NodeRig(const QByteArray& text, const Reopening*) : document(text)
{
    open({});
}

std::unique_ptr<NodeRig> NodeRig::reopen(const QByteArray& document)
{
    // std::make_unique cannot reach the private constructor, hence new. The typed null tag selects
    // this overload.
    return std::unique_ptr<NodeRig>(new NodeRig(document, static_cast<const Reopening*>(nullptr)));
}

// The order is: host built-ins, test kinds, plugin libraries, prepare, and then reading the
// document. The default IdMapper has no project, so the document's ids are kept as written and
// ids_ lookups match.
void NodeRig::open(const RigPlugins& plugins)
{
    clock_.start();
    current = this;
    test_kinds_set_log(log_test_kind);
    // The shipped texts, so that node names read as in the program.
    pluginhost::set_app_paths_for_testing(SHIPPED_DIR, data_.path());
    host_ = pluginhost::make_host_plugin({}, {});
    luma_load own = registry_.start_load(host_->info);
    nodes::load_builtin_nodes(&own);
    registry_.commit(own);
    engine::PluginInfo test_info;
    test_info.id = QStringLiteral("test");
    luma_load tests = registry_.start_load(test_info);
    test_kinds_register(&tests);
    registry_.commit(tests);
    // Any library that is not accepted aborts the test. initialize_all runs only when some library
    // was given.
    if (!plugins.libraries.isEmpty()) {
        for (const QString& library : plugins.libraries) {
            pluginhost::Discovery found = pluginhost::discover(library);
            if (found.outcome != pluginhost::Discovery::accepted)
                qFatal("the plugin %s does not load", qPrintable(library));
            plugins_.add(std::move(found.plugin));
        }
        plugins_.initialize_all(registry_);
    }
    if (plugins.prepare)
        plugins.prepare(*this);

    model::IdMapper identity;
    if (project::read_project(document, project_, identity) != project::read_ok)
        qFatal("the test document does not read");
    manager_ = std::make_unique<engine::ProjectManager>(project_, registry_, commands_);
    lui::attach_node_pages(*manager_);
    // Each node reads its settings in its first page pass; they run in set-up order, which
    // is also the order receive nodes subscribe to their mailboxes in.
    const bool settled = wait_for([this] {
        for (engine::NodeManager* node : manager_->node_managers()) {
            if (node->surface().rebuild_pending())
                return false;
        }
        return true;
    });
    if (!settled)
        qFatal("the node pages never settled");
}

NodeRig::~NodeRig()
{
    test_kinds_set_log(nullptr);
    current = nullptr;
    manager_.reset();
}

// Finds the manager whose instance has this C handle, then does a reverse lookup of its id in
// ids_. Both searches are linear, and "?" is returned when either finds nothing.
QString NodeRig::name_of(luma_node* node) const
{
    const engine::NodeManagers& managers = manager_->node_managers();
    for (auto it = managers.cbegin(); it != managers.cend(); ++it) {
        if (engine::to_handle(it.value()->instance()) == node)
            return ids_.key(it.key(), QStringLiteral("?"));
    }
    return QStringLiteral("?");
}

engine::NodeManager& NodeRig::manager(const QString& name) const
{
    return *manager_->node_manager(id(name));
}

QWidget* NodeRig::page(const QString& name) const
{
    return shown(manager(name).surface());
}

// The first call for a surface finds a default-constructed, empty view and shows the page. Later
// calls reuse the cached widget, so the page stays shown for the rig's life.
QWidget* NodeRig::shown(const engine::PropertySurface& surface) const
{
    lui::PageView& view = views_[&surface];
    if (!view.widget())
        view = lui::show_page(surface);
    return view.widget();
}

// On first use this attaches a collection page and invalidates the preferences, which starts a
// rebuild. It then waits for any pending rebuild to finish before showing the page.
QWidget* NodeRig::preference_page(const QString& plugin_id) const
{
    engine::PluginPreferences& preferences = *pluginhost::from_handle(plugin(plugin_id))->preferences;
    if (!preferences.surface().page()) {
        lui::attach_collection_page(preferences.surface(), preferences.commands());
        preferences.invalidate();
    }
    wait_for([&] { return !preferences.surface().rebuild_pending(); });
    return shown(preferences.surface());
}

QPushButton* NodeRig::button(const QString& name, const QString& text) const
{
    // Buttons are returned in findChildren order, and a hidden button never matches.
    for (QPushButton* candidate : page(name)->findChildren<QPushButton*>()) {
        if ((text.isEmpty() || candidate->text() == text) && !candidate->isHidden())
            return candidate;
    }
    return nullptr;
}

QStringList NodeRig::labels(const QString& name) const
{
    QStringList texts;
    for (QLabel* label : page(name)->findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

QString NodeRig::node_name(const QString& name) const
{
    return manager(name).instance()->instance_name();
}

engine::EventScope NodeRig::post(const QString& rack, const char* event_id,
                                 const QList<std::pair<QByteArray, QByteArray>>& keys)
{
    luma_event* event = luma_event_create();
    luma_event_set(event, "id", event_id);
    for (const auto& [key, value] : keys)
        luma_event_set(event, key.constData(), value.constData());
    luma_event_post(engine::to_handle(&manager_->rack_manager(id(rack))->sink()), event);
    // The scope is read before luma_event_destroy frees the event.
    engine::EventScope scope = event->scope;
    luma_event_destroy(event);
    return scope;
}

void NodeRig::remove_rack(const QString& rack)
{
    commands_.execute(engine::remove_racks_command(project_, {id(rack)}));
}

void NodeRig::add_node(const QString& rack, const QString& name, const QString& kind)
{
    const QUuid id = QUuid::createUuid();
    ids_.insert(name, id);
    // The current size of the rack's top level, so the new node is appended at its end.
    const size_t end = project_.rack(this->id(rack))->children().size();
    commands_.execute(engine::create_node_command(project_, kind, id, {this->id(rack), {}, end}));
}

void NodeRig::remove_node(const QString& rack, const QString& name)
{
    const qsizetype index = project_.rack(id(rack))->children().index_of(id(name));
    commands_.execute(engine::remove_nodes_command(project_, {{id(rack), {}, size_t(index)}}));
}

luma_plugin* NodeRig::plugin(const QString& id) const
{
    for (const std::unique_ptr<pluginhost::Plugin>& loaded : plugins_.plugins()) {
        if (loaded->info.id == id)
            return pluginhost::to_handle(loaded.get());
    }
    return nullptr;
}

bool NodeRig::wait_for(const std::function<bool()>& done, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Handles events for at most 20 ms per pass. done() is tested before the deadline, so a
        // condition that already holds returns true even with a zero timeout.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace luma::test
