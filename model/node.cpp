/*
 * The node's properties and child list point at its own address_, so set_address redirects both;
 * set_impl_id compares before interning.
 */
#include "node.h"

#include "interned.h"

namespace luma::model {

Node::Node(const QString& impl_id)
    : impl_id_(interned(impl_id)), properties_(&address_), children_(&address_)
{
}

void Node::set_impl_id(const QString& impl_id)
{
    if (impl_id == impl_id_)
        return;
    impl_id_ = interned(impl_id);
    if (address_.notifier)
        emit address_.notifier->kind_changed(address_.id, impl_id_);
}

} // namespace luma::model
