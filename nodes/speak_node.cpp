#include "speak_node.h"

#include "event_text.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimer>

#include <iterator>

#include <libspeechd.h>

namespace luma::nodes {

namespace {

// How long after a failed attempt the next event may try to reach the server again: trying
// may start the server, which takes the main thread a moment.
constexpr int retry_ms = 10000;

// Node by connection (client id); main thread only.
QHash<size_t, SpeakNode*>& speakers()
{
    static QHash<size_t, SpeakNode*> nodes;
    return nodes;
}

// On the library's thread: hands the end of a sentence to the main thread.
void notified(size_t message, size_t client, SPDNotificationType)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [message, client] {
        if (SpeakNode* node = speakers().value(client))
            node->ended(int(message));
    }, Qt::QueuedConnection);
}

// The longest a waiting event waits for its sentence: generous, for slow voices.
int speaking_limit_ms(const QByteArray& text)
{
    return 60000 + int(std::min<qsizetype>(text.size(), 100000)) * 500;
}

} // namespace

struct SpeakNode::Connection {
    Connection(SPDConnection* handle, SpeakNode* node)
        : handle(handle), client(size_t(spd_get_client_id(handle)))
    {
        handle->callback_end = notified;
        handle->callback_cancel = notified;
        spd_set_notification_on(handle, SPD_END);
        spd_set_notification_on(handle, SPD_CANCEL);
        speakers().insert(client, node);
    }
    ~Connection()
    {
        speakers().remove(client);
        spd_close(handle);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    SPDConnection* handle;
    size_t client;
};

SpeakNode::SpeakNode(luma_node* node) : Node(node)
{
    connect();
}

SpeakNode::~SpeakNode()
{
    connection_.reset();
    for (auto& [message, event] : waiting_)
        luma_event_destroy(event);
}

bool SpeakNode::connect()
{
    if (connection_)
        return true;
    if (!retry_.hasExpired())
        return false;
    retry_.setRemainingTime(retry_ms);
    char* error = nullptr;
    SPDConnection* handle = spd_open2("lumawell", "speak", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
    if (!handle) {
        qWarning("Speak: no speech engine: %s", error ? error : "speech-dispatcher cannot be reached");
        free(error);
        return false;
    }
    connection_ = std::make_unique<Connection>(handle, this);
    return true;
}

void SpeakNode::name(char* buffer)
{
    if (text_.isEmpty()) {
        copy_to_buffer(tr(kind.name_key), buffer);
        return;
    }
    luma_tr* text = luma_plugin_tr_arg(host(), wait_ ? "SpeakNode.Name.Wait.%1" : "SpeakNode.Name.%1");
    luma_tr_str(text, text_.constData());
    luma_tr_end_str(text, buffer);
}

void SpeakNode::build(luma_ui* ui)
{
    if (!connection_)
        lui_label(ui, nullptr, tr("SpeakNode.NoEngine"));
    text_ = lui_text_area(ui, "text", tr("SpeakNode.TextField"), tr("SpeakNode.DefaultText"));
    static constexpr const char* voice_keys[] = {
        "SpeakNode.Male1", "SpeakNode.Male2", "SpeakNode.Male3",
        "SpeakNode.Female1", "SpeakNode.Female2", "SpeakNode.Female3", "SpeakNode.ChildMale",
        "SpeakNode.ChildFemale"};
    const char* voices[std::size(voice_keys)];
    for (size_t i = 0; i < std::size(voice_keys); ++i)
        voices[i] = tr(voice_keys[i]);
    // Stored as the library's voice type; the first, SPD_MALE1, is the server's default.
    static constexpr int32_t types[] = {SPD_MALE1, SPD_MALE2, SPD_MALE3, SPD_FEMALE1, SPD_FEMALE2,
                                        SPD_FEMALE3, SPD_CHILD_MALE, SPD_CHILD_FEMALE};
    static_assert(std::size(types) == std::size(voice_keys));
    voice_ = lui_select(ui, "voice", tr("SpeakNode.VoiceField"), voices, types, std::size(voices), SPD_MALE1);
    language_ = lui_text(ui, "language", tr("SpeakNode.LanguageField"), "");
    rate_ = lui_slider(ui, "rate", tr("SpeakNode.RateField"), 0, -100, 100, 1);
    volume_ = lui_slider(ui, "volume", tr("SpeakNode.VolumeField"), 100, 0, 100, 1);
    wait_ = lui_checkbox(ui, "wait", tr("SpeakNode.WaitField"), false);
    refresh_name();
}

void SpeakNode::on_event(luma_event* event)
{
    const QByteArray text = evaluate(text_, event);
    const bool had_engine = bool(connection_);
    if (text.trimmed().isEmpty() || !connect()) {
        if (had_engine != bool(connection_))
            refresh_page();
        to_parent(event);
        return;
    }
    if (!had_engine)
        refresh_page();
    SPDConnection* handle = connection_->handle;
    if (!language_.trimmed().isEmpty())
        spd_set_language(handle, language_.trimmed().constData());
    spd_set_voice_type(handle, SPDVoiceType(voice_));
    spd_set_voice_rate(handle, rate_);
    spd_set_volume(handle, volume_ * 2 - 100);
    // Message priority: the server queues these in order, where text priority would cut the
    // sentence being spoken short.
    const int message = spd_say(handle, SPD_MESSAGE, text.constData());
    if (message < 0) {
        // The server went away, and with it the sentences it owed: their events go on now,
        // and a later event connects again.
        qWarning("Speak: speech-dispatcher did not take the text");
        connection_.reset();
        retry_.setRemainingTime(retry_ms);
        while (!waiting_.empty())
            ended(waiting_.begin()->first);
        refresh_page();
        to_parent(event);
        return;
    }
    if (!wait_) {
        to_parent(event);
        return;
    }
    waiting_[message] = luma_event_clone(event);
    QTimer::singleShot(speaking_limit_ms(text), &timers_, [this, message] {
        if (waiting_.count(message)) {
            qWarning("Speak: a sentence was not spoken in time; its event goes on");
            ended(message);
        }
    });
}

void SpeakNode::ended(int message)
{
    auto found = waiting_.find(message);
    if (found == waiting_.end())
        return;
    luma_event* event = found->second;
    waiting_.erase(found);
    to_parent(event);
    luma_event_destroy(event);
}

} // namespace luma::nodes
