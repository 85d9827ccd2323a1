#include "node.h"

namespace luma::model {

void Node::set_impl_id(const QString& impl_id)
{
    if (impl_id == impl_id_)
        return;
    impl_id_ = impl_id;
    if (address_.notifier)
        emit address_.notifier->kind_changed(address_.id, impl_id_);
}

} // namespace luma::model
