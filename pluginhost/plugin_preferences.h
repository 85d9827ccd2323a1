// PluginPreferences: one component's stored preferences: the values, the store its
// preference entry points receive, the history of edits made on its page, and the page.
// Main thread. Owns all of them. The values are read once at start-up (load) and written
// by save only when something changed them since (dirty).
//
// Why a scratch read: a file that fails half way would otherwise leave some values read and
// others at their defaults; the component sees either the whole file or its own defaults.
#pragma once

#include "engine/property_commands.h"
#include "engine/property_store.h"
#include "luma.h"

#include <memory>

namespace luma::engine {

class PropertySurface;

// The edits made on a preferences page; each change marks the preferences dirty.
class PreferencesCommandManager : public PropertyCollectionCommandManager {
    Q_OBJECT
public:
    using PropertyCollectionCommandManager::PropertyCollectionCommandManager;
};

// A component's preference entry points; each may be null.
struct PreferenceCallbacks {
    void (*build)(luma_ui* ui) = nullptr;
    void (*migrate_load)(luma_store* store) = nullptr;
    void (*migrate_save)(luma_store* store) = nullptr;
    void (*confirm)(luma_store* store) = nullptr;
};

class PluginPreferences {
public:
    // path: the component's "prefs.xml"; nothing is read or written before load and save.
    PluginPreferences(QString path, PreferenceCallbacks callbacks);
    ~PluginPreferences();

    const QString& path() const;
    model::PropertyCollection& values() const;
    // Empty prefix, no fallback: what luma_plugin_preferences_store returns.
    PropertyStore& store() const;
    PreferencesCommandManager& commands() const;
    PropertySurface& surface() const;
    bool dirty() const;

    // Reads the file (only for a component with a page), migrates what was read, schedules
    // a page rebuild and lets the component confirm the values.
    void load();
    // Marks the values changed and schedules a rebuild of the page.
    void invalidate();
    // When dirty: confirm, collect what migrate_save writes, write the file.
    void save();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace luma::engine
