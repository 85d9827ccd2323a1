/*
 * Builds and keeps the project's managers. At construction each rack's nodes are gathered in post
 * order and a NodeManager is made for each, then a RackManager for each rack. Only after that is
 * each node set up, children before their parents, loading its state. Afterwards the project's
 * signals add and remove managers: an addition makes the manager before announcing it, and a
 * removal announces before deleting. The two hashes own the managers, and Impl deletes them, rack
 * managers first.
 */
#include "project_manager_p.h"

#include "node_manager.h"
#include "rack_manager.h"

#include "model/project.h"

#include <QSet>

namespace luma::engine {

ProjectManager::Impl::Impl(model::Project& project, const NodeRegistry& registry,
                           CommandManager& commands)
    : project(project), registry(registry), commands(commands)
{
    // The orders are kept so that setup can run later in the same order, once the rack managers
    // exist.
    const QList<QUuid> rack_ids = project.profile().rack_ids();
    std::vector<std::vector<QUuid>> orders;
    // Every manager exists before any router looks for one.
    for (const QUuid& rack_id : rack_ids) {
        orders.push_back(post_order(rack_id));
        for (const QUuid& id : orders.back())
            make_node_manager(id);
    }
    for (const QUuid& rack_id : rack_ids)
        make_rack_manager(rack_id);
    for (const auto& order : orders) {
        for (const QUuid& id : order)
            nodes.value(id)->setup(true);
    }

    // One connection for every node's kind.
    connect(&project, &model::Project::kind_changed, this, [this](const QUuid& id) {
        // A node with no manager is ignored.
        if (NodeManager* manager = nodes.value(id))
            manager->kind_changed();
    });
    connect(&project, &model::Project::rack_added, this, [this](const QUuid& id) {
        make_rack_manager(id);
        emit rack_added(id);
    });
    connect(&project, &model::Project::rack_removed, this, [this](const QUuid& id) {
        emit rack_removed(id);
        // Announced before take, so listeners can still look the manager up; take removes the
        // entry before the manager is deleted.
        delete racks.take(id);
    });
    connect(&project, &model::Project::node_added, this, [this](const QUuid& id) {
        make_node_manager(id);
        // A node added to a running project starts fresh instead of loading.
        nodes.value(id)->setup(false);
        emit node_added(id);
    });
    connect(&project, &model::Project::node_removed, this, [this](const QUuid& id) {
        emit node_removed(id);
        delete nodes.take(id);
    });
}

ProjectManager::Impl::~Impl()
{
    // Routers first: they refer to the node managers.
    qDeleteAll(racks);
    qDeleteAll(nodes);
}

void ProjectManager::Impl::make_node_manager(const QUuid& id)
{
    model::Node* node = project.node(id);
    // A missing node, or one that already has a manager, is skipped.
    if (!node || nodes.contains(id))
        return;
    // No QObject parent: the nodes hash owns the manager.
    auto* manager = new NodeManager(*node, registry, nullptr, id);
    nodes.insert(id, manager);
    // Capturing this is fine because Impl deletes every node manager in its destructor.
    manager->set_saved_state_hook([this, id] { emit node_saved_state_changed(id); });
}

void ProjectManager::Impl::make_rack_manager(const QUuid& id)
{
    model::Rack* rack = project.rack(id);
    if (rack && !racks.contains(id))
        racks.insert(id, new RackManager(id, *rack, nodes));
}

std::vector<QUuid> ProjectManager::Impl::post_order(const QUuid& rack_id) const
{
    std::vector<QUuid> order;
    const model::Rack* rack = project.rack(rack_id);
    if (!rack)
        return order;
    // Iterative depth-first walk; a node is entered once, so a damaged tree cannot loop.
    struct Frame {
        const model::Children* list;
        size_t next;
        QUuid owner;
    };
    // The root frame has a null owner, so the rack itself is never added to the order.
    std::vector<Frame> stack{{&rack->children(), 0, {}}};
    QSet<QUuid> entered;
    while (!stack.empty()) {
        // This reference is not used after the push below, which may move the stack.
        Frame& frame = stack.back();
        // A frame is finished once every child has been visited; its owner is added then. For
        // example, a rack with child A, where A has children B and C, gives B, C, A.
        if (frame.next == frame.list->size()) {
            if (!frame.owner.isNull())
                order.push_back(frame.owner);
            stack.pop_back();
            continue;
        }
        const QUuid child = frame.list->at(frame.next++);
        const model::Node* node = project.node(child);
        // Children not in the project, and nodes already entered, are passed over.
        if (node && !entered.contains(child)) {
            entered.insert(child);
            stack.push_back({&node->children(), 0, child});
        }
    }
    return order;
}

ProjectManager::ProjectManager(model::Project& project, const NodeRegistry& registry,
                               CommandManager& commands, QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>(project, registry, commands))
{
    // Impl's signals are forwarded one to one.
    connect(impl_.get(), &Impl::rack_added, this, &ProjectManager::rack_added);
    connect(impl_.get(), &Impl::rack_removed, this, &ProjectManager::rack_removed);
    connect(impl_.get(), &Impl::node_added, this, &ProjectManager::node_added);
    connect(impl_.get(), &Impl::node_removed, this, &ProjectManager::node_removed);
    connect(impl_.get(), &Impl::node_saved_state_changed, this,
            &ProjectManager::node_saved_state_changed);
}

ProjectManager::~ProjectManager() = default;

model::Project& ProjectManager::project() const { return impl_->project; }
CommandManager& ProjectManager::commands() const { return impl_->commands; }
NodeManager* ProjectManager::node_manager(const QUuid& id) const { return impl_->nodes.value(id); }
RackManager* ProjectManager::rack_manager(const QUuid& id) const { return impl_->racks.value(id); }
const NodeManagers& ProjectManager::node_managers() const { return impl_->nodes; }

} // namespace luma::engine
