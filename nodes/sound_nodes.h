// The sound kinds: play a sound file, and stop the sounds that play. Sounds overlap: each
// event plays its own, through its own player. A node that waits passes the event on when its
// sound ends (played out, failed or stopped), otherwise at once. Main thread.
#pragma once

#include "named_choice.h"
#include "node_kind.h"

#include <QByteArray>
#include <QString>

#include <map>

class QMediaPlayer;

namespace luma::nodes {

class PlaySoundNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.playsound", "PlaySoundNode.Name", Category::own, "NodeCategory.Actions", 35, "play_sound.png"};
    explicit PlaySoundNode(luma_node* node);
    ~PlaySoundNode() override;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;
    void load(luma_store* store) override { device_.load(store); }
    void save(luma_store* store) override { device_.save(store); }

    // Ends the sounds of every play sound node, or only those of the file at path.
    static void stop_all(const QString& path = {});

private:
    struct Sound {
        QString path;
        luma_event* waiting = nullptr; // passed on when the sound ends
    };

    void stop(const QString& path);
    // The sound ended: its waiting event goes on and its player goes.
    void finish(QMediaPlayer* player);

    QByteArray path_;
    int32_t volume_ = 100;
    bool wait_ = false;
    NamedChoice device_{"device"};
    std::map<QMediaPlayer*, Sound> sounds_;
};

// Stops every sound that plays, or the sounds of one file.
class StopSoundsNode : public Node {
public:
    static constexpr Kind kind{"io.ostrand.stopsounds", "StopSoundsNode.Name", Category::own, "NodeCategory.Actions", 35, "stop_sounds.png"};
    using Node::Node;
    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;

private:
    bool all_ = true;
    QByteArray path_;
};

} // namespace luma::nodes
