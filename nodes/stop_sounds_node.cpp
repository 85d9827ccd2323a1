/*
 * Names the node after its chosen file unless "all" is on. On each event it asks PlaySoundNode to
 * end every sound, or those of one evaluated path, then passes the event on.
 */
#include "sound_nodes.h"

#include "event_text.h"
#include "filter_nodes.h"

namespace luma::nodes {

void StopSoundsNode::name(char* buffer)
{
    if (all_ || path_.isEmpty()) {
        copy_to_buffer(tr(kind.name_key), buffer);
        return;
    }
    luma_tr* text = luma_plugin_tr_arg(host(), "StopSoundsNode.Name.%1");
    luma_tr_str(text, file_name(path_).constData());
    luma_tr_end_str(text, buffer);
}

void StopSoundsNode::build(luma_ui* ui)
{
    all_ = lui_checkbox(ui, "all", tr("StopSoundsNode.AllField"), true);
    path_ = lui_open_file(ui, "path", tr("StopSoundsNode.FileField"), tr("PlaySoundNode.Filter"), "");
    // The file field is enabled only while "all" is off.
    lui_set_enabled(ui, !all_);
    refresh_name();
}

void StopSoundsNode::on_event(luma_event* event)
{
    if (all_) {
        PlaySoundNode::stop_all();
    } else if (!path_.isEmpty()) {
        // The path is evaluated against the event, so it may take values from the event.
        PlaySoundNode::stop_all(QString::fromUtf8(evaluate(path_, event)));
    }
    to_parent(event);
}

} // namespace luma::nodes
