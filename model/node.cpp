#include "node.h"

namespace luma::model {

void Node::set_impl_id(const QString& impl_id)
{
    if (impl_id == impl_id_)
        return;
    impl_id_ = impl_id;
    emit impl_id_changed(impl_id_);
}

} // namespace luma::model
