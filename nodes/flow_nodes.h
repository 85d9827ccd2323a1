// The flow kinds: they decide where an event goes next without looking at its contents.
// Main thread.
#pragma once

#include "mailboxes.h"
#include "node_kind.h"

#include <QByteArray>

#include <deque>

namespace luma::nodes {

// Passes an event to its children and, at once, on to its next sibling.
class ForkNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.fork", "ForkNode.Name", Category::own, "NodeCategory.Operators", 11, "fork.png"};
    using Node::Node;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;
    void on_returned(luma_event*) override {}

private:
    QByteArray name_;
};

// Lets one event at a time through its children; the others wait in arrival order.
class SequentialNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.sequential", "SequentialNode.Name", Category::own, "NodeCategory.Queues", 42, "sequential.png"};
    using Node::Node;
    ~SequentialNode() override;
    void name(char* buffer) override;
    void on_event(luma_event* event) override;
    void on_returned(luma_event* event) override;

private:
    bool busy_ = false;
    std::deque<luma_event*> waiting_;
};

// Runs its children again each time an event comes back, until told to stop.
class LoopNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.loop", "LoopNode.Name", Category::own, "NodeCategory.Operators", 42, "loop.png"};
    using Node::Node;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;
    void on_returned(luma_event* event) override;

private:
    void set_stop_next(bool stop_next);

    // The engine pass in which the children were last started again (the queue counts
    // passes from 1).
    uint64_t started_in_ = 0;
    bool stop_next_ = false;
};

// Ends every event that reaches it.
class StopNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.stop", "StopNode.Name", Category::own, "NodeCategory.Operators", 2, "stop.png"};
    using Node::Node;
    void name(char* buffer) override;
    void on_event(luma_event*) override {}
    void on_returned(luma_event*) override {}
};

// Runs events in another rack, from its top.
class ForwardNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.forward", "ForwardNode.Name", Category::own, "NodeCategory.Actions", 35, "forward.png"};
    using Node::Node;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;

private:
    luma_rack* rack_ = nullptr;
};

// Hands events to every receive node of a mailbox.
class SendNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.send", "SendNode.Name", Category::own, "NodeCategory.Actions", 35, "send.png"};
    using Node::Node;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;

private:
    bool built_ = false;
    QByteArray mailbox_;
};

// Runs its children for every event sent to its mailbox.
class ReceiveNode : public Node, private Mailboxes::Receiver {
public:
    static constexpr Kind kind{"io.ostrand.receive", "ReceiveNode.Name", Category::own, "NodeCategory.Sources", 41, "receive.png"};
    using Node::Node;
    ~ReceiveNode() override;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;

private:
    void receive(luma_event* event) override { to_children(event); }

    bool built_ = false;
    Mailboxes::Subscription subscription_{this};
};

// A source the user fires by hand, with keys written as "key: value" lines.
class CustomNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.custom", "OnCustomNode.Name", Category::own, "NodeCategory.Sources", 41, "custom.png"};
    using Node::Node;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;

private:
    QByteArray name_;
    bool has_name_ = false;
};

// Sets the keys of event from "key: value" lines, in order.
void fill_from_scope(luma_event* event, QByteArrayView scope);

// Shows the keys of the last event that passed.
class DisplayNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.display", "DisplayNode.Name", Category::own, "NodeCategory.Actions", 35, "display.png"};
    using Node::Node;
    ~DisplayNode() override;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;

private:
    luma_event* held_ = nullptr;
};

} // namespace luma::nodes
