/*
 * Delay node: each event runs the children at once and goes back to the parent as a clone after
 * the delay. Several can be pending, each with its own expiry timer and one-second tick, and the
 * ticks keep the shortest remaining time in the node's name. The delay is edited as hours, minutes
 * and seconds but saved as one "!delay" number, and delay_name picks the translation key that fits
 * the parts that are nonzero.
 */
#include "timing_nodes.h"

#include <cmath>
#include <limits>

namespace luma::nodes {

namespace {

double round_half_away(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale; // std::round rounds halves away from zero
}

} // namespace

DelayName delay_name(double d, double r)
{
    DelayName name;
    name.key = r > 0 ? "DelayNode.Name.Running.%1" : "DelayNode.Name.NotRunning.%1";
    // minutes is the part within the hour, hours the whole hours. Example: d 3725.5 gives hours 1,
    // minutes 2, seconds 5.5 and the key DelayNode.Name.NotRunning.%1.%2.%3.
    name.minutes = int(std::fmod(std::floor(d / 60), 60));
    name.hours = int(std::floor(d / 3600));
    // The minutes placeholder is kept whenever hours show, so 3600 s names 0 minutes.
    if (name.minutes > 0 || name.hours > 0)
        name.key += ".%2";
    if (name.hours > 0)
        name.key += ".%3";
    if (r > 0) {
        name.remaining_minutes = int(std::fmod(std::floor(r / 60), 60));
        name.remaining_hours = int(std::floor(r / 3600));
        // %4 is always there while running; %5 and %6 follow the same rule as %2 and %3.
        name.key += ".%4";
        if (name.remaining_minutes > 0 || name.remaining_hours > 0)
            name.key += ".%5";
        if (name.remaining_hours > 0)
            name.key += ".%6";
    }
    name.seconds = round_half_away(std::fmod(d, 60), 2);
    name.remaining_seconds = round_half_away(std::fmod(r, 60), 0);
    return name;
}

DelayNode::DelayNode(luma_node* node) : Node(node)
{
    reap_.setSingleShot(true);
    reap_.setInterval(0);
    // reap_ frees finished records from the event loop, after the timer signal that finished them
    // has returned.
    QObject::connect(&reap_, &QTimer::timeout, [this] { finished_.clear(); });
}

DelayNode::~DelayNode()
{
    for (auto& [key, pending] : pending_)
        luma_event_destroy(pending->event);
}

void DelayNode::name(char* buffer)
{
    // All six arguments are passed every time; the key's placeholders decide which of them show.
    const DelayName parts = delay_name(delay_, shown_remaining_);
    luma_tr* text = luma_plugin_tr_arg(host(), parts.key.constData());
    luma_tr_float(text, parts.seconds);
    luma_tr_int(text, parts.minutes);
    luma_tr_int(text, parts.hours);
    luma_tr_float(text, parts.remaining_seconds);
    luma_tr_int(text, parts.remaining_minutes);
    luma_tr_int(text, parts.remaining_hours);
    luma_tr_end_str(text, buffer);
}

void DelayNode::build(luma_ui* ui)
{
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    lui_label(ui, nullptr, tr("DelayNode.Delay"));
    lui_start_columns(ui, nullptr);
    // Each field starts from delay_ and the sum is read back, so minutes above 59 or seconds above
    // 60 just add up: 90 minutes gives 5400 s.
    const int hours = lui_int(ui, "!hours", nullptr, int(std::floor(delay_ / 3600)), 0,
                              std::numeric_limits<int32_t>::max());
    const int minutes = lui_int(ui, "!minutes", nullptr, int(std::fmod(std::floor(delay_ / 60), 60)),
                                0, std::numeric_limits<int32_t>::max());
    const double seconds = lui_float(ui, "!seconds", nullptr, std::fmod(delay_, 60), 0, unbounded);
    lui_end_columns(ui);
    delay_ = minutes * 60.0 + seconds + hours * 3600.0;
    refresh_name();
}

void DelayNode::show_remaining(double seconds)
{
    shown_remaining_ = seconds;
    refresh_name();
}

void DelayNode::on_event(luma_event* event)
{
    to_children(event);
    auto pending = std::make_unique<Pending>();
    Pending* record = pending.get();
    record->event = luma_event_clone(event);
    // The deadline uses the same interval as the expiry timer, so the ticks count down to the
    // moment of expiry.
    record->deadline = QDeadlineTimer(qint64(interval_ms(delay_)));
    record->expiry.setSingleShot(true);
    QObject::connect(&record->expiry, &QTimer::timeout, [this, record] { expire(record); });
    QObject::connect(&record->tick, &QTimer::timeout, [this, record] { tick(*record); });
    record->expiry.start(interval_ms(delay_));
    record->tick.start(1000);
    // Keyed by the record's own address, so expire can find it from the pointer its lambdas
    // captured.
    pending_.emplace(record, std::move(pending));
    // A new event takes over the shown time only when nothing is shown or the shown time is longer
    // than its delay.
    if (shown_remaining_ == 0 || shown_remaining_ > delay_)
        show_remaining(delay_);
}

void DelayNode::expire(Pending* pending)
{
    // The shown time drops to 0 even while other events are still pending; their next tick shows
    // their time again.
    show_remaining(0);
    to_parent(pending->event);
    luma_event_destroy(pending->event);
    // The record's timer is still emitting: the record is freed once that has returned.
    pending->tick.stop();
    // The record moves to finished_ instead of being destroyed, because this runs inside its own
    // expiry signal.
    finished_.push_back(std::move(pending_.extract(pending).mapped()));
    reap_.start();
}

void DelayNode::tick(const Pending& pending)
{
    const double remaining = double(pending.deadline.remainingTime()) / 1000.0;
    // A tick can only lower the shown time, so among pending events the one that ends first is
    // shown.
    if (shown_remaining_ == 0 || remaining < shown_remaining_)
        show_remaining(remaining);
}

void DelayNode::load(luma_store* store)
{
    // A store without "!delay" is left as it is; otherwise the saved total is split into the three
    // fields the page reads.
    if (!luma_store_has_float(store, "!delay"))
        return;
    const double x = luma_store_get_float(store, "!delay");
    luma_store_set_float(store, "!seconds", std::fmod(x, 60));
    luma_store_set_int(store, "!minutes", int32_t(std::fmod(std::floor(x / 60), 60)));
    luma_store_set_int(store, "!hours", int32_t(std::floor(x / 3600)));
    // delay_ is set as well, so a save before the next page pass writes the same value back.
    delay_ = x;
}

void DelayNode::save(luma_store* store)
{
    // The delay as the last page pass read it from the three fields. Reading the fields from
    // the store instead would write 0 when saving a project, whose store is an empty
    // snapshot, and that 0 would replace the fields when the file is opened again.
    luma_store_set_float(store, "!delay", delay_);
}

} // namespace luma::nodes
