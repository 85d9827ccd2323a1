#include "declarations.h"

#include "field_kind.h"
#include "page_watchers.h"

#include "engine/project_manager.h"
#include "model/project.h"

namespace luma::lui {

Declarations::Declarations(model::PropertyCollection& collection,
                           const engine::ProjectManager* racks,
                           std::function<void(InvalidateMode)> ask)
    : collection_(collection), racks_(racks), ask_(std::move(ask))
{
}

Declarations::~Declarations() { unwatch(); }

void Declarations::begin_pass()
{
    in_pass_ = true;
    previous_.swap(entries_);
    entries_.clear();
    in_step_ = true;
    last_ = -1;
}

bool Declarations::declare(model::Property& property, InvalidateMode change_mode)
{
    // A pass usually declares what the last one did, in the same order; while it does, the
    // property cannot have come before (the last pass declared each once).
    const qsizetype next = entries_.size();
    in_step_ = in_step_ && next < previous_.size() && previous_[next].property == &property;
    if (!in_step_) {
        for (const Entry& entry : std::as_const(entries_)) {
            if (entry.property == &property)
                return false;
        }
    }
    last_ = next;
    entries_.append({&property, default_field_flags, change_mode});
    return true;
}

uint32_t* Declarations::last_flags()
{
    return last_ < 0 ? nullptr : &entries_[last_].flags;
}

bool Declarations::last_asked() const
{
    return last_ >= 0 && asked_.contains(entries_[last_].property);
}

void Declarations::end_pass()
{
    in_pass_ = false;
    asked_.clear();
    if (watching_) {
        // A page without widgets is rebuilt rarely: its memory matters more than its speed.
        previous_ = {};
        unwatch();
        watch();
    }
}

void Declarations::set_watching(bool watching)
{
    if (watching == watching_)
        return;
    watching_ = watching;
    if (watching)
        watch();
    else
        unwatch();
}

void Declarations::warn_once(const QString& message)
{
    if (std::exchange(warned_, true))
        return;
    qWarning("Property page: %s", qUtf8Printable(message));
}

void Declarations::watch()
{
    const model::Address* address = collection_.address();
    if (!address || !address->notifier)
        return;
    watchers_ = &PageWatchers::of(*address->notifier);
    watched_owner_ = address->id;
    watchers_->watch_owner(watched_owner_, this);
    const model::Project* project = racks_ ? &racks_->project() : nullptr;
    for (const Entry& entry : std::as_const(entries_)) {
        // The rack a select-rack field has chosen: its new name may be part of the node's.
        const model::PropertyValue& value = entry.property->value();
        if (project && value.kind() == model::ValueKind::Rack && (entry.flags & RackRenamed)
            && project->rack(value.as_rack()) && !watched_racks_.contains(value.as_rack())) {
            watched_racks_ << value.as_rack();
            watchers_->watch_rack(value.as_rack(), this);
        }
    }
}

void Declarations::unwatch()
{
    if (watchers_) {
        watchers_->unwatch_owner(watched_owner_, this);
        for (const QUuid& rack : std::as_const(watched_racks_))
            watchers_->unwatch_rack(rack, this);
    }
    watchers_ = nullptr;
    watched_racks_.clear();
}

void Declarations::property_changed(const QString& key)
{
    // A pass declares a property once; the one asked for may run a pass at once.
    const model::Property* property = collection_.find(key);
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].property == property)
            return changed(i, ValueChanged);
    }
}

void Declarations::rack_renamed(const QUuid& rack)
{
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const model::PropertyValue& value = entries_[i].property->value();
        if (value.kind() == model::ValueKind::Rack && value.as_rack() == rack)
            changed(i, RackRenamed);
    }
}

void Declarations::changed(qsizetype index, uint32_t flag)
{
    if (in_pass_)
        return;
    const Entry& entry = entries_[index];
    if (!(entry.flags & flag))
        return;
    if (!asked_.contains(entry.property))
        asked_ << entry.property;
    ask_(flag == ValueChanged ? entry.change_mode : InvalidateMode::Queued);
}

} // namespace luma::lui
