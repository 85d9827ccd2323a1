// Test helpers for the OBS plugin: the plugin loaded by the host's loader into a NodeRig,
// pointed at an OBS websocket server through its preferences, and access to its preference
// entry points and page. Main thread.
#pragma once

#include "nodes/node_rig.h"

#include "luma.h"

namespace luma::test {

// The rig with the OBS plugin loaded and its URL preference set (and confirmed) to url.
RigPlugins obs_plugin(const QByteArray& url);

// The plugin's preference store and entry points.
luma_store* obs_preferences(const NodeRig& rig);
void confirm_obs_preferences(const NodeRig& rig);
// What migrate-save writes for "password"; null when it writes nothing.
QByteArray saved_obs_password(const NodeRig& rig);
// The texts of the plugin's preferences page labels, in page order (attaches the page on
// first use).
QStringList obs_preference_labels(const NodeRig& rig);
class QWidget* obs_preference_page(const NodeRig& rig);

// The items of the first drop-down of a node's page (the scene picker, or the only one),
// or of the index-th.
QStringList picker_items(const NodeRig& rig, const QString& node, int index = 0);
QString picker_choice(const NodeRig& rig, const QString& node, int index = 0);

} // namespace luma::test
