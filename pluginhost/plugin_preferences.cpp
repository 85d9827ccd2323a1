#include "plugin_preferences.h"

#include "engine/handles.h"
#include "engine/property_surface.h"
#include "project/project_file.h"

#include <QFile>

namespace luma::engine {

class PluginPreferences::Impl {
public:
    Impl(QString path, PreferenceCallbacks callbacks)
        : path(std::move(path)), callbacks(callbacks), commands(values), surface(values, {}) {}

    void call(void (*callback)(luma_store*))
    {
        if (callback)
            callback(to_handle(&store));
    }

    QString path;
    PreferenceCallbacks callbacks;
    // The values report to a notifier of their own, so that the page follows undo and the
    // component's writes as a node's page does.
    model::Notifier notifier;
    model::Address address{&notifier, {}};
    model::PropertyCollection values{&address};
    PropertyStore store{{}, values};
    PreferencesCommandManager commands;
    PropertySurface surface;
    bool dirty = false;
};

namespace {

void read_file(const QString& path, model::PropertyCollection& values)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Can't read preferences from %s: %s", qUtf8Printable(path),
                 qUtf8Printable(file.errorString()));
        return;
    }
    model::PropertyCollection read;
    if (project::read_preferences(file.readAll(), read) != project::read_ok) {
        qWarning("Failed to read preferences from %s", qUtf8Printable(path));
        return;
    }
    for (const QString& key : read.key_order())
        values.find_or_create(key)->set(read.find(key)->value());
}

} // namespace

PluginPreferences::PluginPreferences(QString path, PreferenceCallbacks callbacks)
    : impl_(std::make_unique<Impl>(std::move(path), callbacks))
{
    Impl* d = impl_.get();
    QObject::connect(&d->commands, &CommandManager::changed, &d->commands,
                     [d] { d->dirty = true; });
    if (callbacks.build) {
        QObject::connect(&d->surface, &PropertySurface::build, &d->surface,
                         [build = callbacks.build](lui::GenerateContext& context) {
                             build(reinterpret_cast<luma_ui*>(&context));
                         });
    }
}

PluginPreferences::~PluginPreferences() = default;

const QString& PluginPreferences::path() const { return impl_->path; }
model::PropertyCollection& PluginPreferences::values() const { return impl_->values; }
PropertyStore& PluginPreferences::store() const { return impl_->store; }
PreferencesCommandManager& PluginPreferences::commands() const { return impl_->commands; }
PropertySurface& PluginPreferences::surface() const { return impl_->surface; }
bool PluginPreferences::dirty() const { return impl_->dirty; }

void PluginPreferences::load()
{
    Impl& d = *impl_;
    if (d.callbacks.build) {
        read_file(d.path, d.values);
        d.call(d.callbacks.migrate_load);
    }
    // The page pass runs now, not later: it declares every field, and so gives values still
    // missing from the file their defaults before the first confirmation reads them.
    d.surface.rebuild();
    d.call(d.callbacks.confirm);
}

void PluginPreferences::invalidate()
{
    impl_->dirty = true;
    impl_->surface.invalidate();
}

void PluginPreferences::save()
{
    Impl& d = *impl_;
    if (!d.dirty)
        return;
    d.call(d.callbacks.confirm);
    model::PropertyCollection saved;
    if (d.callbacks.migrate_save) {
        PropertyStore save_store({}, saved, &d.store);
        d.callbacks.migrate_save(to_handle(&save_store));
    }
    // A failed write keeps the mark, so a later save (at the latest at exit) tries again
    // rather than dropping the edits.
    if (project::write_preferences(d.path, saved, d.values))
        d.dirty = false;
}

} // namespace luma::engine
