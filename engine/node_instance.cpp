/*
 * Drives one kind's instance through its plugin callbacks: create makes it, the destructor
 * destroys it, and the refresh calls read the name or decoration back and report only real
 * changes. Each report reaches the owner by a direct call first and then goes out as a signal.
 * alive_ keeps every callback from running before create has returned.
 */
#include "node_instance.h"

namespace luma::engine {

NodeInstance::NodeInstance(std::shared_ptr<const NodeDefinition> definition,
                           EventSink& parent_sink, EventSink& child_sink,
                           InstanceOwner* owner, QObject* parent)
    : QObject(parent), definition_(std::move(definition)), instance_name_(definition_->name),
      parent_sink_(parent_sink), child_sink_(child_sink), owner_(owner)
{
}

NodeInstance::~NodeInstance()
{
    // When create was never called, destroy is not called either. A kind without create still gets
    // destroy, with a null instance.
    if (alive_ && definition_->destroy)
        definition_->destroy(instance_);
}

void NodeInstance::create()
{
    // Alive only once create has returned, so that a kind calling back into the host from
    // inside create is never handed its own half-made (null) instance.
    instance_ = definition_->create ? definition_->create(reinterpret_cast<luma_node*>(this))
                                    : nullptr;
    alive_ = true;
}

void NodeInstance::refresh_name()
{
    if (!alive_ || !definition_->name_of)
        return;
    // The buffer is zeroed, so a name_of that writes nothing yields an empty name.
    char buffer[256] = {};
    definition_->name_of(instance_, buffer);
    const QString name = read_text_buffer(buffer);
    if (name == instance_name_)
        return;
    instance_name_ = name;
    if (owner_)
        owner_->instance_name_changed();
    emit instance_name_changed(instance_name_);
}

void NodeInstance::refresh_decoration()
{
    if (!alive_ || !definition_->decoration)
        return;
    // Masking before the comparison means that a change only in dropped bits, such as bit 4, emits
    // nothing.
    const uint32_t decoration = definition_->decoration(instance_) & decoration_mask;
    if (decoration == decoration_)
        return;
    decoration_ = decoration;
    if (owner_)
        owner_->decoration_changed();
    emit decoration_changed();
}

void NodeInstance::report_saved_state_changed()
{
    if (owner_)
        owner_->saved_state_changed();
}

void NodeInstance::request_properties_update()
{
    if (owner_)
        owner_->properties_need_update();
    emit properties_need_update();
}

} // namespace luma::engine
