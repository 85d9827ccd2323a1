// The keyboard kinds: a global hotkey that fires a rack, and an action that presses a key
// combination as if typed. Main thread, except the callbacks named below.
#pragma once

#include "node_kind.h"

#include <QByteArray>
#include <QKeySequence>
#include <QMetaObject>

#include <deque>
#include <mutex>
#include <optional>

namespace luma::nodes {

class HotkeySource;
class KeySender;

// Fires its children when its combination goes down anywhere on the desktop.
class OnHotkeyNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.onhotkey", "OnHotkeyNode.Name", Category::own, "NodeCategory.Sources", 41, "hotkey.png"};
    explicit OnHotkeyNode(luma_node* node);
    ~OnHotkeyNode() override;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;

private:
    // The line at the top of the page: why hotkeys cannot work, or what the desktop made of
    // this one; null for none.
    QByteArray status() const;
    void set_editing(bool editing);
    void watch();
    void unwatch();
    // Watcher thread, under the watcher's mutex (main thread for the portal).
    static void changed(void* node, bool pressed);

    QByteArray hotkey_;
    bool counted_ = false;
    HotkeySource* source_ = nullptr;
    std::optional<uint64_t> registration_;
    // The page shows what the desktop answered.
    QMetaObject::Connection portal_answers_;
};

// Presses and releases its combination; in the wait modes the event goes on when the keys
// went down (start) or came up again (finish).
class TriggerHotkeyNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.triggerhotkey", "TriggerHotkeyNode.Name", Category::own, "NodeCategory.Actions", 35, "hotkey.png"};
    using Node::Node;
    ~TriggerHotkeyNode() override;
    void name(char* buffer) override;
    uint32_t decoration() const override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;

private:
    struct Waiting {
        KeySender* sender;
        uint64_t job;
        luma_event* event;
    };
    // Key-sender thread: the event of job goes on.
    static void resume(void* node, uint64_t job);

    QByteArray hotkey_;
    QKeySequence sequence_;
    double seconds_ = 0.1;
    int32_t mode_ = 0;
    std::mutex mutex_;
    std::deque<Waiting> waiting_;
};

} // namespace luma::nodes
