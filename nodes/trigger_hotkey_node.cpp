/*
 * Presses a hotkey through the key sender. The event is passed on either at once or, in the
 * waiting modes, when the sender reports the press, the release, or that it skipped the job. Each
 * waiting event is cloned into waiting_ with its sender and job id. mutex_ guards that list,
 * because resume, on_event and the destructor all touch it.
 */
#include "keyboard_nodes.h"

#include "key_sender.h"
#include "key_table.h"
#include "keyboard_service.h"

#include "platform/keyboard_setup.h"
#include "lui/hotkey_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace luma::nodes {

namespace {

// Values stored by the mode radio group, in the order of its three options.
constexpr int32_t wait_none = 0;
constexpr int32_t wait_start = 1;
constexpr int32_t wait_finish = 2;

// Seconds to whole milliseconds, held within what a job can wait.
uint32_t hold_ms(double seconds)
{
    // The largest uint32_t as a double, so the clamp keeps seconds*1000 in range. For example, 0.1
    // s gives 100, a negative value gives 0, and infinity gives 4294967295.
    constexpr double longest = std::numeric_limits<uint32_t>::max();
    return uint32_t(std::clamp(std::trunc(seconds * 1000), 0.0, longest));
}

} // namespace

TriggerHotkeyNode::~TriggerHotkeyNode()
{
    // Callbacks first, without the node's mutex: a callback running now holds the sender's
    // call lock and waits for that mutex.
    std::vector<std::pair<KeySender*, uint64_t>> jobs;
    {
        std::lock_guard lock(mutex_);
        for (const Waiting& waiting : waiting_)
            jobs.emplace_back(waiting.sender, waiting.job);
    }
    for (const auto& [sender, job] : jobs)
        sender->forget(job);
    // Only now are the clones freed. Any resume that ran in the meantime has already removed and
    // destroyed its own entry.
    std::lock_guard lock(mutex_);
    for (const Waiting& waiting : waiting_)
        luma_event_destroy(waiting.event);
}

void TriggerHotkeyNode::name(char* buffer)
{
    if (hotkey_.isEmpty()) {
        copy_to_buffer(tr("TriggerHotkeyNode.Name"), buffer);
        return;
    }
    // The waiting modes use a different name key. Both keys take the shown hotkey and the hold
    // seconds.
    luma_tr* text = luma_plugin_tr_arg(host(), mode_ != wait_none ? "TriggerHotkeyNode.Name.Wait.%1.%2"
                                                                  : "TriggerHotkeyNode.Name.%1.%2");
    luma_tr_str(text, lui::shown_hotkey(QString::fromUtf8(hotkey_)).toUtf8().constData());
    luma_tr_float(text, seconds_);
    luma_tr_end_str(text, buffer);
}

uint32_t TriggerHotkeyNode::decoration() const
{
    // The two waiting modes share one decoration value; wait none has another.
    return mode_ == wait_start || mode_ == wait_finish ? 38 : 35;
}

void TriggerHotkeyNode::build(luma_ui* ui)
{
    // Without a sending backend the page still builds, but tells the user keys cannot be sent.
    if (!platform::keyboard_setup().send)
        lui_label(ui, nullptr, tr("TriggerHotkeyNode.Unavailable"));
    if (const QByteArray line = assumed_layout_line(platform::keyboard_setup().send.get()); !line.isEmpty())
        lui_label(ui, nullptr, line.constData());
    const QByteArray hotkey = lui_hotkey(ui, "!hotkey", tr("TriggerHotkeyNode.Hotkey"), "");
    const double seconds = lui_float(ui, "!seconds", tr("TriggerHotkeyNode.Duration"), 0.1, 0.001,
                                     std::numeric_limits<double>::infinity());
    const char* options[] = {tr("TriggerHotkeyNode.WaitNone"), tr("TriggerHotkeyNode.WaitStart"),
                             tr("TriggerHotkeyNode.WaitFinish")};
    const int32_t mode = lui_radio_group(ui, "mode", nullptr, options, 3, wait_none);
    // The name shows all three, so a change of any of them renames the node.
    const bool renamed = hotkey != hotkey_ || seconds != seconds_ || mode != mode_;
    const bool redecorated = mode != mode_;
    // The sequence is parsed again only when the hotkey text changes.
    if (hotkey != hotkey_)
        sequence_ = hotkey_sequence(hotkey);
    hotkey_ = hotkey;
    seconds_ = seconds;
    mode_ = mode;
    if (renamed)
        refresh_name();
    if (redecorated)
        luma_node_invalidate_decoration(handle());
}

void TriggerHotkeyNode::on_event(luma_event* event)
{
    // A sequence that yields no combination, or a missing sender, means nothing is sent and the
    // event goes on at once.
    const std::optional<Combination> combination = combination_of(sequence_);
    KeySender* sender = combination ? key_sender() : nullptr;
    if (!sender) {
        to_parent(event);
        return;
    }
    const uint32_t hold = hold_ms(seconds_);
    if (mode_ == wait_none) {
        sender->queue(*combination, hold);
        to_parent(event);
        return;
    }
    KeySender::Callbacks callbacks;
    callbacks.context = this;
    (mode_ == wait_start ? callbacks.on_pressed : callbacks.on_released) = resume;
    callbacks.on_skipped = resume;
    // The lock is taken before queueing. A callback for the new job then blocks on mutex_ until
    // its entry is in waiting_, and finds it there.
    std::lock_guard lock(mutex_);
    const uint64_t job = sender->queue(*combination, hold, callbacks);
    waiting_.push_back({sender, job, luma_event_clone(event)});
}

void TriggerHotkeyNode::resume(void* node, uint64_t job)
{
    auto* self = static_cast<TriggerHotkeyNode*>(node);
    std::lock_guard lock(self->mutex_);
    const auto found = std::find_if(self->waiting_.begin(), self->waiting_.end(),
                                    [job](const Waiting& waiting) { return waiting.job == job; });
    // An unknown job is ignored, for example one already resumed, so a second callback for the
    // same job does nothing.
    if (found == self->waiting_.end())
        return;
    self->to_parent(found->event);
    luma_event_destroy(found->event);
    self->waiting_.erase(found);
}

} // namespace luma::nodes
