/*
 * Output source nodes watch the model's recording or streaming flag and fire when it reaches the
 * row's state; output action nodes send the row's request through the client and pass the event to
 * the parent.
 */
#include "output_nodes.h"

namespace obs {

OutputSourceNode::OutputSourceNode(luma_node* node, const OutputSource& row)
    : ObsNode(node, row.kind)
{
    const auto changed = row.recording ? &ObsModel::recording_active_changed
                                        : &ObsModel::streaming_active_changed;
    QObject::connect(&model(), changed, receiver(), [this, &row] {
        const bool active = row.recording ? model().is_recording_active() : model().is_streaming_active();
        if (active == row.started)
            fire({});
    });
}

void OutputActionNode::on_event(luma_event* event)
{
    client().request_action(QString::fromLatin1(row_.request));
    to_parent(event);
}

} // namespace obs
