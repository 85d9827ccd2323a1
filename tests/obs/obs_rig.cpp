/*
 * Helpers for reaching the plugin loaded into a NodeRig: each finds the plugin by its id, reads or
 * confirms its preferences through the plugin's own exported functions, and reads the shown
 * widgets of its pages. obs_plugin hands the rig the library path and a setup step that writes the
 * URL first and confirms afterwards, so confirmation sees the new value. saved_obs_password runs
 * the plugin's save hook into a fresh collection that is backed by the preferences store.
 */
#include "obs_rig.h"

#include "engine/handles.h"
#include "lui/page.h"
#include "model/property_collection.h"
#include "pluginhost/plugin.h"

#include <QComboBox>
#include <QLabel>
#include <QLibrary>

namespace luma::test {

namespace {

constexpr char plugin_id[] = "io.ostrand.obs";

// The plugin's own entry point; the library is already loaded, so this only looks it up.
template <class Function>
Function entry(const char* name)
{
    // Opening the same path reaches the copy the rig already loaded, so resolve returns that
    // copy's function.
    QLibrary library(QStringLiteral(OBS_PLUGIN));
    return reinterpret_cast<Function>(library.resolve(name));
}

QList<QComboBox*> pickers(const NodeRig& rig, const QString& node)
{
    QList<QComboBox*> visible;
    for (QComboBox* box : rig.page(node)->findChildren<QComboBox*>()) {
        // Hidden boxes are skipped, so index counts only the pickers a user would see.
        if (!box->isHidden())
            visible << box;
    }
    return visible;
}

} // namespace

RigPlugins obs_plugin(const QByteArray& url)
{
    return {{QStringLiteral(OBS_PLUGIN)}, [url](NodeRig& rig) {
                luma_store_set_string(obs_preferences(rig), "url", url.constData());
                confirm_obs_preferences(rig);
            }};
}

luma_store* obs_preferences(const NodeRig& rig)
{
    return luma_plugin_preferences_store(rig.plugin(plugin_id));
}

void confirm_obs_preferences(const NodeRig& rig)
{
    entry<void (*)(luma_store*)>("lplugin_confirm_preferences")(obs_preferences(rig));
}

QByteArray saved_obs_password(const NodeRig& rig)
{
    model::PropertyCollection saved;
    // The store writes into saved, an empty collection, while reading from the plugin's own
    // preference store.
    engine::PropertyStore store({}, saved, &pluginhost::from_handle(rig.plugin(plugin_id))->preferences->store());
    entry<void (*)(luma_store*)>("lplugin_migrate_save_preferences")(engine::to_handle(&store));
    const model::Property* password = saved.find("password");
    return password ? password->value().as_string() : QByteArray();
}

QWidget* obs_preference_page(const NodeRig& rig)
{
    return rig.preference_page(plugin_id);
}

QStringList obs_preference_labels(const NodeRig& rig)
{
    QStringList texts;
    for (QLabel* label : obs_preference_page(rig)->findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && !label->isHidden())
            texts << label->text();
    }
    return texts;
}

QStringList picker_items(const NodeRig& rig, const QString& node, int index)
{
    QStringList items;
    const QList<QComboBox*> boxes = pickers(rig, node);
    // An index past the shown pickers gives an empty list, and picker_choice gives an empty text.
    if (index < boxes.size()) {
        for (int i = 0; i < boxes[index]->count(); ++i)
            items << boxes[index]->itemText(i);
    }
    return items;
}

QString picker_choice(const NodeRig& rig, const QString& node, int index)
{
    const QList<QComboBox*> boxes = pickers(rig, node);
    return index < boxes.size() ? boxes[index]->currentText() : QString();
}

} // namespace luma::test
