/*
 * Plays sound files as events arrive, each on a QMediaPlayer of its own with the chosen output and
 * volume, so one node's sounds may overlap. The node passes the event on at once. With wait set,
 * it keeps a copy and passes that when the sound ends, fails or is stopped. Each sound's player,
 * absolute path and waiting copy live in sounds_ until finish removes them. A process-wide set of
 * live nodes lets stop_all end sounds by path across every node.
 */
#include "sound_nodes.h"

#include "event_text.h"
#include "filter_nodes.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include <set>

namespace luma::nodes {

namespace {

// Every live play sound node, for the stop sounds kind.
std::set<PlaySoundNode*>& players()
{
    static std::set<PlaySoundNode*> nodes;
    return nodes;
}

QByteArrayList output_names()
{
    QByteArrayList names;
    for (const QAudioDevice& device : QMediaDevices::audioOutputs())
        names << device.description().toUtf8();
    return names;
}

// The output called name; the system default for an empty name or one not connected now.
QAudioDevice output_called(const QByteArray& name)
{
    for (const QAudioDevice& device : QMediaDevices::audioOutputs()) {
        // Outputs are matched by description as UTF-8 bytes, the same text output_names offers.
        if (!name.isEmpty() && device.description().toUtf8() == name)
            return device;
    }
    if (!name.isEmpty())
        qWarning("Play sound: the output \"%s\" is not connected; playing on the system default", name.constData());
    return QMediaDevices::defaultAudioOutput();
}

} // namespace

PlaySoundNode::PlaySoundNode(luma_node* node) : Node(node)
{
    players().insert(this);
}

PlaySoundNode::~PlaySoundNode()
{
    // Sounds still playing are dropped here without passing their waiting events on.
    players().erase(this);
    for (auto& [player, sound] : sounds_) {
        // Disconnected first so no signal of the player reaches this node while it is deleted.
        QObject::disconnect(player, nullptr, nullptr, nullptr);
        delete player;
        luma_event_destroy(sound.waiting);
    }
}

void PlaySoundNode::stop_all(const QString& path)
{
    for (PlaySoundNode* node : players())
        node->stop(path);
}

void PlaySoundNode::name(char* buffer)
{
    if (path_.isEmpty()) {
        copy_to_buffer(tr(kind.name_key), buffer);
        return;
    }
    luma_tr* text = luma_plugin_tr_arg(host(), wait_ ? "PlaySoundNode.Name.Wait.%1" : "PlaySoundNode.Name.%1");
    luma_tr_str(text, file_name(path_).constData());
    luma_tr_end_str(text, buffer);
}

void PlaySoundNode::build(luma_ui* ui)
{
    path_ = lui_open_file(ui, "path", tr("PlaySoundNode.FileField"), tr("PlaySoundNode.Filter"), "");
    volume_ = lui_slider(ui, "volume", tr("PlaySoundNode.VolumeField"), 100, 0, 100, 1);
    device_.pick(ui, tr("PlaySoundNode.OutputField"), tr("PlaySoundNode.DefaultOutput"), output_names(),
                 "PlaySoundNode.Absent.%1");
    wait_ = lui_checkbox(ui, "wait", tr("PlaySoundNode.WaitField"), false);
    refresh_name();
}

void PlaySoundNode::on_event(luma_event* event)
{
    // The path field is evaluated against the event, so one node may play different files.
    const QString path = QString::fromUtf8(evaluate(path_, event));
    const QFileInfo file(path);
    // An unreadable file still passes the event on, so the chain goes on without the sound.
    if (path.isEmpty() || !file.isFile() || !file.isReadable()) {
        qWarning("Play sound: %s cannot be read", qUtf8Printable(path));
        to_parent(event);
        return;
    }
    auto* player = new QMediaPlayer;
    // The output is a child of the player and is deleted with it.
    auto* output = new QAudioOutput(output_called(device_.chosen()), player);
    // The slider is in steps of loudness, as people hear it.
    output->setVolume(float(QAudio::convertVolume(volume_ / 100.0, QAudio::LogarithmicVolumeScale,
                                                  QAudio::LinearVolumeScale)));
    player->setAudioOutput(output);
    Sound& sound = sounds_[player];
    // The absolute path is stored so that stop compares whole paths.
    sound.path = file.absoluteFilePath();
    if (wait_)
        sound.waiting = luma_event_clone(event);
    else
        to_parent(event);
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, [this, player](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
            finish(player);
    });
    QObject::connect(player, &QMediaPlayer::errorOccurred, player, [this, player](QMediaPlayer::Error, const QString& text) {
        if (auto found = sounds_.find(player); found != sounds_.end())
            qWarning("Play sound: %s cannot be played: %s", qUtf8Printable(found->second.path), qUtf8Printable(text));
        finish(player);
    });
    player->setSource(QUrl::fromLocalFile(sound.path));
    player->play();
}

void PlaySoundNode::stop(const QString& path)
{
    // An empty path stops every sound. Any other path is made absolute from the current folder
    // before it is compared.
    const QString whole = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    // Players are collected first because finish erases from sounds_ and would break the walk.
    std::vector<QMediaPlayer*> ending;
    for (const auto& [player, sound] : sounds_) {
        if (whole.isEmpty() || sound.path == whole)
            ending.push_back(player);
    }
    for (QMediaPlayer* player : ending) {
        player->stop();
        finish(player);
    }
}

void PlaySoundNode::finish(QMediaPlayer* player)
{
    auto found = sounds_.find(player);
    // A player already finished is no longer in sounds_, so a second call does nothing.
    if (found == sounds_.end())
        return;
    luma_event* waiting = found->second.waiting;
    sounds_.erase(found);
    // Its signal may still be on the stack.
    QObject::disconnect(player, nullptr, nullptr, nullptr);
    player->deleteLater();
    // The waiting copy is passed on only after the entry is gone, so whatever to_parent reaches
    // sees this sound finished.
    if (waiting) {
        to_parent(waiting);
        luma_event_destroy(waiting);
    }
}

} // namespace luma::nodes
