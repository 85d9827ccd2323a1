#include "output_nodes.h"

namespace obs {

OutputSourceNode::OutputSourceNode(luma_node* node, const OutputSource& spec)
    : ObsNode(node, spec.kind)
{
    const auto changed = spec.recording ? &ObsModel::recording_active_changed
                                        : &ObsModel::streaming_active_changed;
    QObject::connect(&model(), changed, receiver(), [this, &spec] {
        const bool active = spec.recording ? model().is_recording_active() : model().is_streaming_active();
        if (active == spec.started)
            fire({});
    });
}

void OutputActionNode::on_event(luma_event* event)
{
    client().request(QString::fromLatin1(spec_.request));
    to_parent(event);
}

} // namespace obs
