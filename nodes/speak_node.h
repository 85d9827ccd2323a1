// The speak kind: reads text aloud through speech-dispatcher. Each node has its own
// connection (its voice, rate and volume go with every sentence it sends); the server speaks
// the sentences of all nodes one after another, in the order they came. Waiting, the event
// goes on when its sentence has been spoken (or dropped). Main thread; the library's
// notifications arrive on its own thread and are handed to the main thread.
//
// Why speech-dispatcher's own library and not Qt's text-to-speech module: Debian 12's Qt 6.4
// module needs the QML development files for its header, and its speech-dispatcher backend
// cancels whatever is being spoken when the next sentence comes, so sentences cannot queue.
// The voices offered are the server's voice types (which every speech module maps to voices
// of the chosen language), not the synthesizer's own list: with espeak-ng that list has over
// 13,000 entries and takes seconds to fetch.
#pragma once

#include "node_kind.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>

#include <map>
#include <memory>

namespace luma::nodes {

class SpeakNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.speak", "SpeakNode.Name", Category::own, "NodeCategory.Actions", 35, "speak.png"};
    explicit SpeakNode(luma_node* node);
    ~SpeakNode() override;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;

    // A sentence was spoken or dropped (main thread).
    void ended(int message);

private:
    // Opens the connection unless open or tried lately; true when open.
    bool connect();

    // The library's connection, which knows its node.
    struct Connection;
    std::unique_ptr<Connection> connection_;
    QDeadlineTimer retry_;
    QByteArray text_;
    int32_t voice_ = 1; // the library's voice type
    QByteArray language_;
    int32_t rate_ = 0;
    int32_t volume_ = 100;
    bool wait_ = false;
    // Sentences whose events wait, by message id; their time limits are children of this.
    std::map<int, luma_event*> waiting_;
    QObject timers_;
};

} // namespace luma::nodes
