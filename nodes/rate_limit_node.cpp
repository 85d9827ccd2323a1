/*
 * Spaces the events sent to the parent. An event arriving while the timer is idle passes at once
 * and starts it; others are held, and each timeout passes the oldest held one. Queue holds them
 * all and keeps ticking until none remain. Earliest holds only the first and Latest only the
 * newest, and both stop the timer once it is passed.
 */
#include "timing_nodes.h"

#include <limits>

namespace luma::nodes {

RateLimitNode::RateLimitNode(luma_node* node, Mode mode) : Node(node), mode_(mode)
{
    timer_.setInterval(interval_ms(delay_));
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
}

RateLimitNode::~RateLimitNode()
{
    for (luma_event* event : held_)
        luma_event_destroy(event);
}

void RateLimitNode::name(char* buffer)
{
    static constexpr const char* keys[] = {"RateLimitQueueNode.Name.%1",
                                           "RateLimitEarliestNode.Name.%1",
                                           "RateLimitLatestNode.Name.%1"};
    luma_tr* text = luma_plugin_tr_arg(host(), keys[mode_]);
    luma_tr_float(text, delay_);
    luma_tr_end_str(text, buffer);
}

void RateLimitNode::build(luma_ui* ui)
{
    delay_ = lui_float(ui, "!delay", tr("RateLimit.Delay"), delay_, 0,
                       std::numeric_limits<double>::infinity());
    refresh_name();
    timer_.setInterval(interval_ms(delay_));
}

void RateLimitNode::on_event(luma_event* event)
{
    // Children see every event, whether it is held or not.
    to_children(event);
    // An idle timer means no pass is being spaced out, so this one goes through now.
    if (!timer_.isActive()) {
        to_parent(event);
        timer_.start();
        return;
    }
    if (mode_ == Earliest && !held_.empty())
        return;
    if (mode_ == Latest && !held_.empty()) {
        luma_event_destroy(held_.back());
        held_.back() = luma_event_clone(event);
        return;
    }
    held_.push_back(luma_event_clone(event));
}

void RateLimitNode::tick()
{
    // A tick with nothing held ends the spacing, so the next event passes at once.
    if (held_.empty()) {
        timer_.stop();
        return;
    }
    luma_event* event = held_.front();
    held_.pop_front();
    to_parent(event);
    luma_event_destroy(event);
    if (mode_ != Queue)
        timer_.stop();
}

} // namespace luma::nodes
