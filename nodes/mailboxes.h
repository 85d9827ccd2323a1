// Mailboxes: the process-wide table through which send nodes reach receive nodes, by name
// (bytes, case-sensitive), in subscription order. Main thread.
#pragma once

#include "luma.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <optional>

namespace luma::nodes {

class Mailboxes {
public:
    class Receiver {
    public:
        virtual ~Receiver() = default;
        // Gets a borrowed handle; posting takes its own reference.
        virtual void receive(luma_event* event) = 0;
    };

    // One receiver's place in the table.
    class Subscription {
    public:
        explicit Subscription(Receiver* receiver) : receiver_(receiver) {}
        ~Subscription() { set_mailbox(std::nullopt); }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

        // Moves the subscription to name (nullopt: to no mailbox).
        void set_mailbox(std::optional<QByteArray> name);
        const std::optional<QByteArray>& mailbox() const { return mailbox_; }

    private:
        friend class Mailboxes;
        Receiver* receiver_;
        std::optional<QByteArray> mailbox_;
    };

    static Mailboxes& instance();

    // Gives event to every receiver of name, in subscription order.
    void deliver(const QByteArray& name, luma_event* event);

private:
    void subscribe(Subscription* subscription, const QByteArray& name);
    void unsubscribe(Subscription* subscription, const QByteArray& name);

    // Null entries are receivers that left during a delivery to their mailbox.
    QHash<QByteArray, QList<Subscription*>> boxes_;
    std::optional<QByteArray> delivering_;
    bool needs_compaction_ = false;
};

} // namespace luma::nodes
