#include "mailboxes.h"

namespace luma::nodes {

Mailboxes& Mailboxes::instance()
{
    static Mailboxes mailboxes;
    return mailboxes;
}

void Mailboxes::Subscription::set_mailbox(std::optional<QByteArray> name)
{
    Mailboxes& boxes = instance();
    // Leaving for no mailbox (a receiver going away) always leaves, even the empty name's
    // mailbox: a stale entry would be delivered to after the receiver is gone.
    if (!name) {
        if (mailbox_)
            boxes.unsubscribe(this, *mailbox_);
        mailbox_.reset();
        return;
    }
    // Otherwise an absent and an empty name count as the same name.
    if (*name == mailbox_.value_or(QByteArray()))
        return;
    if (mailbox_)
        boxes.unsubscribe(this, *mailbox_);
    boxes.subscribe(this, *name);
    mailbox_ = std::move(name);
}

void Mailboxes::subscribe(Subscription* subscription, const QByteArray& name)
{
    boxes_[name].append(subscription);
}

void Mailboxes::unsubscribe(Subscription* subscription, const QByteArray& name)
{
    auto it = boxes_.find(name);
    if (it == boxes_.end())
        return;
    if (delivering_ == name) {
        // The list is being walked: leave a gap, closed when the delivery ends.
        const qsizetype index = it->indexOf(subscription);
        if (index >= 0)
            (*it)[index] = nullptr;
        needs_compaction_ = true;
        return;
    }
    it->removeOne(subscription);
    if (it->isEmpty())
        boxes_.erase(it);
}

void Mailboxes::deliver(const QByteArray& name, luma_event* event)
{
    if (!boxes_.contains(name))
        return;
    delivering_ = name;
    // By index: a receiver that joins during the delivery is appended and reached too.
    for (qsizetype i = 0; i < boxes_[name].size(); ++i) {
        if (Subscription* subscription = boxes_[name][i]) {
            luma_event* copy = luma_event_clone(event);
            subscription->receiver_->receive(copy);
            luma_event_destroy(copy);
        }
    }
    delivering_.reset();
    if (needs_compaction_) {
        needs_compaction_ = false;
        for (auto it = boxes_.begin(); it != boxes_.end();) {
            it->removeAll(nullptr);
            it = it->isEmpty() ? boxes_.erase(it) : std::next(it);
        }
    }
}

} // namespace luma::nodes
