// Declarations: the keyed fields that the last pass of a page declared, each as its property,
// its invalidate flags and how a change of its value asks for a rebuild. Main thread. A page
// keeps them from pass to pass, with or without widgets; while it has none (nobody looks at
// it) they watch the values and the chosen racks themselves, so that a node whose page is
// not on screen still follows undo, redo, a plugin's write and a renamed rack. They watch
// through the notifier's PageWatchers: no connection of their own. The property collection
// and the project manager must outlive them.
//
// Why not fields without widgets: a field is an object with its own connections and
// writer, a few hundred bytes each; a project holds tens of thousands of them, and only
// the one page on screen needs them.
#pragma once

#include "invalidate_mode.h"

#include "model/property.h"

#include <QPointer>

#include <QList>

#include <functional>

namespace luma::engine {
class ProjectManager;
}

namespace luma::model {
class PropertyCollection;
}

namespace luma::lui {

class PageWatchers;

class Declarations {
public:
    // ask: called when a watched change asks for a rebuild.
    Declarations(model::PropertyCollection& collection, const engine::ProjectManager* racks,
                 std::function<void(InvalidateMode)> ask);
    ~Declarations();
    Declarations(const Declarations&) = delete;
    Declarations& operator=(const Declarations&) = delete;

    model::PropertyCollection& collection() const { return collection_; }
    // Where lui_select_rack finds racks; null offers none.
    const engine::ProjectManager* racks() const { return racks_; }

    // A pass: begin, declare each keyed field, end. Changes made while it runs ask nothing.
    void begin_pass();
    // Declares property as the next keyed field; false when this pass declared it already.
    bool declare(model::Property& property, InvalidateMode change_mode);
    // The flags of the last declared field when it is keyed; null after a keyless element.
    uint32_t* last_flags();
    void declare_keyless() { last_ = -1; }
    // Whether a watched change of the last declared field asked for this pass.
    bool last_asked() const;
    void end_pass();

    // Watching is on while the page has no widgets (whose fields watch otherwise).
    void set_watching(bool watching);

    // Logs a builder's mistake; only the first of each page, so a page rebuilt after every
    // edit does not flood the log.
    void warn_once(const QString& message);

    // Called by PageWatchers while watching: the property under key changed; rack was renamed.
    void property_changed(const QString& key);
    void rack_renamed(const QUuid& rack);

private:
    struct Entry {
        model::Property* property;
        uint32_t flags;
        InvalidateMode change_mode;
    };

    void watch();
    void unwatch();
    void changed(qsizetype index, uint32_t flag);

    model::PropertyCollection& collection_;
    const engine::ProjectManager* racks_;
    std::function<void(InvalidateMode)> ask_;
    QList<Entry> entries_;
    QList<Entry> previous_; // the last pass's, while a pass runs (and kept on screen)
    // The properties whose watched change asked for the coming pass.
    QList<const model::Property*> asked_;
    // While watching: where, under which owner (kept: a node taken out of its project loses
    // its id before its page goes), and the racks watched there.
    QPointer<PageWatchers> watchers_;
    QUuid watched_owner_;
    QList<QUuid> watched_racks_;
    qsizetype last_ = -1;
    bool in_pass_ = false;
    bool in_step_ = false; // this pass has declared what the last one did so far
    bool watching_ = false;
    bool warned_ = false;
};

} // namespace luma::lui
