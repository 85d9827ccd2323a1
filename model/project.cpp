/*
 * Owns racks and nodes as raw pointers in two maps, deleted in the destructor.
 */
#include "project.h"

namespace luma::model {

namespace {

template <typename T>
bool add_entry(Notifier* notifier, QHash<QUuid, T*>& map, const QUuid& id, std::unique_ptr<T> object)
{
    // A null id, a null object or a duplicate id fails; the unique_ptr then deletes the object on
    // return.
    if (id.isNull() || !object || map.contains(id))
        return false;
    // The address is set before insertion and signal, so slots see an object that already reports
    // here.
    object->set_address({notifier, id});
    map.insert(id, object.release());
    return true;
}

} // namespace

// The project is itself the notifier that the profile reports to.
Project::Project(QObject* parent) : Notifier(parent), profile_(this) {}

Project::~Project()
{
    qDeleteAll(nodes_);
    qDeleteAll(racks_);
}

bool Project::add_rack(const QUuid& id, std::unique_ptr<Rack> rack)
{
    if (!add_entry(this, racks_, id, std::move(rack)))
        return false;
    emit rack_added(id);
    return true;
}

bool Project::add_node(const QUuid& id, std::unique_ptr<Node> node)
{
    if (!add_entry(this, nodes_, id, std::move(node)))
        return false;
    emit node_added(id);
    return true;
}

std::unique_ptr<Rack> Project::take_rack(const QUuid& id)
{
    std::unique_ptr<Rack> rack(racks_.take(id));
    if (rack) {
        // Clears the address, so later edits of a taken subtree stay silent.
        rack->set_address({});
        emit rack_removed(id);
    }
    return rack;
}

std::unique_ptr<Node> Project::take_node(const QUuid& id)
{
    std::unique_ptr<Node> node(nodes_.take(id));
    if (node) {
        node->set_address({});
        emit node_removed(id);
    }
    return node;
}

} // namespace luma::model
