/*
 * Count node in four modes: each event raises the counter, writes it into the event under the
 * property key and hands the event back to the parent, and the mode decides when the counter falls
 * back. Block wraps at the maximum, DiscreteTime clears it when a window opened by the first event
 * ends, RollingTime counts each event out once it is the set seconds old, and ChildReset clears it
 * when a child returns an event.
 */
#include "timing_nodes.h"

#include <limits>

namespace luma::nodes {

CountNode::CountNode(luma_node* node, Mode mode) : Node(node), mode_(mode)
{
    // One single-shot timer serves both timed modes; expire decides what its end means.
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { expire(); });
}

void CountNode::name(char* buffer)
{
    static constexpr const char* keys[] = {
        "CountBlockNode.Name.%1.%2", "CountDiscreteTimeNode.Name.%1.%2",
        "CountRollingTimeNode.Name.%1.%2", "CountChildResetNode.Name.%1"};
    luma_tr* text = luma_plugin_tr_arg(host(), keys[mode_]);
    luma_tr_str(text, property_.constData());
    if (mode_ == Block)
        luma_tr_int(text, maximum_);
    else if (mode_ != ChildReset)
        luma_tr_float(text, seconds_);
    luma_tr_end_str(text, buffer);
}

void CountNode::build(luma_ui* ui)
{
    property_ = lui_text(ui, "!property", tr("Count.Property"), property_.constData());
    if (mode_ == DiscreteTime || mode_ == RollingTime)
        seconds_ = lui_float(ui, "!seconds", tr("Count.Seconds"), seconds_, 0,
                             std::numeric_limits<double>::infinity());
    else if (mode_ == Block)
        maximum_ = lui_int(ui, "!count", tr("CountBlockNode.MaxCount"), maximum_, 1,
                           std::numeric_limits<int32_t>::max());
    refresh_name();
    // Only DiscreteTime sets the interval here; both timed modes also pass it to start each time.
    if (mode_ == DiscreteTime)
        timer_.setInterval(interval_ms(seconds_));
}

void CountNode::on_event(luma_event* event)
{
    ++counter_;
    luma_event_set(event, property_.constData(), QByteArray::number(counter_).constData());
    to_parent(event);
    switch (mode_) {
    case Block:
        // Example: maximum 3 writes 1, 2, 3, then the counter goes back to 0 so the next event
        // writes 1.
        if (counter_ >= uint32_t(maximum_))
            counter_ = 0;
        break;
    case DiscreteTime:
        if (!timer_.isActive())
            timer_.start(interval_ms(seconds_));
        break;
    case RollingTime:
        // The first event of an empty window starts the timer; later ones queue the moment they
        // came.
        if (timer_.isActive())
            arrivals_.emplace_back().start();
        else
            timer_.start(interval_ms(seconds_));
        break;
    case ChildReset:
        break;
    }
}

void CountNode::on_returned(luma_event*)
{
    if (mode_ == ChildReset)
        counter_ = 0;
}

void CountNode::expire()
{
    if (mode_ == DiscreteTime) {
        counter_ = 0;
        return;
    }
    if (mode_ != RollingTime)
        return;
    // The timer stood for the oldest event in the window; the queue holds the younger ones.
    --counter_;
    while (!arrivals_.empty()) {
        const QElapsedTimer arrival = arrivals_.front();
        arrivals_.pop_front();
        // left is what remains of the oldest queued event's window. Example: 2 seconds and an
        // arrival 1500 ms ago restarts the timer for 500 ms; an arrival already past is counted
        // out at once and the next one is checked.
        const qint64 left = qint64(interval_ms(seconds_)) - arrival.elapsed();
        if (left > 0) {
            timer_.start(int(left));
            return;
        }
        --counter_;
    }
}

} // namespace luma::nodes
