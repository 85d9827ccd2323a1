// The timing kinds: they pass events to their children at once and decide when (or whether)
// each goes on to the next sibling. The counting kinds number events. Main thread.
#pragma once

#include "node_kind.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace luma::nodes {

// A duration in seconds as a timer interval: truncated to whole milliseconds and kept
// within what a timer takes (0 to 2147483647 ms), so a huge or bad duration never wraps
// into a short or negative one.
int interval_ms(double seconds);

// Returns only the last of a burst of events, once the burst has been quiet for the delay.
class DebounceNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.debounce", "DebounceNode.Name", Category::own, "NodeCategory.Queues", 14, "debounce.png"};
    explicit DebounceNode(luma_node* node);
    ~DebounceNode() override;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;
    void on_returned(luma_event*) override {}

private:
    double delay_ = 0.1;
    QTimer timer_;
    luma_event* pending_ = nullptr;
};

// Returns every event after the delay, each on its own clock.
class DelayNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.delay", "DelayNode.Name", Category::own, "NodeCategory.Queues", 14, "delay.png"};
    explicit DelayNode(luma_node* node);
    ~DelayNode() override;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;
    void on_returned(luma_event*) override {}
    void load(luma_store* store) override;
    void save(luma_store* store) override;

private:
    struct Pending {
        QTimer expiry;
        QTimer tick;
        QDeadlineTimer deadline;
        luma_event* event = nullptr;
    };

    void expire(Pending* pending);
    void tick(const Pending& pending);
    void show_remaining(double seconds);

    double delay_ = 1.0;
    double shown_remaining_ = 0;
    std::map<Pending*, std::unique_ptr<Pending>> pending_;
    std::vector<std::unique_ptr<Pending>> finished_;
    QTimer reap_;
};

// The key of a delay node's name for delay d and shown remaining time r, and its six
// arguments (%1 … %6).
struct DelayName {
    QByteArray key;
    double seconds = 0, remaining_seconds = 0;
    int minutes = 0, hours = 0, remaining_minutes = 0, remaining_hours = 0;
};
DelayName delay_name(double delay, double remaining);

// Lets one event through per delay: queue keeps the rest in order, earliest keeps only the
// first that waits, latest keeps only the last.
class RateLimitNode : public Node {
public:
    enum Mode { Queue = 0, Earliest = 1, Latest = 2 };
    RateLimitNode(luma_node* node, Mode mode);
    ~RateLimitNode() override;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;
    void on_returned(luma_event*) override {}

private:
    void tick();

    Mode mode_;
    double delay_ = 1.0;
    QTimer timer_;
    std::deque<luma_event*> held_;
};

inline constexpr Kind rate_limit_kinds[] = {
    {"io.ostrand.ratelimitqueue", "RateLimitQueueNode.Name", Category::own, "NodeCategory.Queues", 14, "rate_limit.png"},
    {"io.ostrand.ratelimitearliest", "RateLimitEarliestNode.Name", Category::own, "NodeCategory.Queues", 14, "rate_limit.png"},
    {"io.ostrand.ratelimitlatest", "RateLimitLatestNode.Name", Category::own, "NodeCategory.Queues", 14, "rate_limit.png"},
};

template <RateLimitNode::Mode M>
class RateLimitKind : public RateLimitNode {
public:
    static constexpr Kind kind = rate_limit_kinds[M];
    explicit RateLimitKind(luma_node* node) : RateLimitNode(node, M) {}
};

// Writes a running count into each event under a key of the user's choosing.
class CountNode : public Node {
public:
    enum Mode { Block = 0, DiscreteTime = 1, RollingTime = 2, ChildReset = 3 };
    CountNode(luma_node* node, Mode mode);
    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;
    void on_returned(luma_event* event) override;

private:
    void expire();

    Mode mode_;
    QByteArray property_ = "property";
    double seconds_ = 1.0;
    int32_t maximum_ = 5;
    uint32_t counter_ = 0;
    QTimer timer_;
    std::deque<QElapsedTimer> arrivals_;
};

inline constexpr Kind count_kinds[] = {
    {"io.ostrand.countblock", "CountBlockNode.Name", Category::own, "NodeCategory.Operators", 1, "count.png"},
    {"io.ostrand.countdiscretetime", "CountDiscreteTimeNode.Name", Category::own, "NodeCategory.Operators", 1, "count.png"},
    {"io.ostrand.countrollingtime", "CountRollingTimeNode.Name", Category::own, "NodeCategory.Operators", 1, "count.png"},
    {"io.ostrand.countchildreset", "CountChildResetNode.Name", Category::own, "NodeCategory.Operators", 1, "count.png"},
};

template <CountNode::Mode M>
class CountKind : public CountNode {
public:
    static constexpr Kind kind = count_kinds[M];
    explicit CountKind(luma_node* node) : CountNode(node, M) {}
};

// Turn nodes of the retired rate-limit and count kinds into their successors.
void register_rate_limit_migration(luma_load* load);
void register_count_migration(luma_load* load);

} // namespace luma::nodes
