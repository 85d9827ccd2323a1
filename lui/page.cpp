/*
 * Links a PropertySurface to its lui passes. The page owns the declarations and runs each pass
 * either through the shown widgets or through a widget-free GenerateContext it finishes itself. It
 * maps rebuild requests onto the surface. Views switch between the two modes: the first makes
 * widgets and stops the declarations' own watching, and the last restarts it and drops the
 * widgets. The attach helpers differ in the Editing they give, that is, in how an edit becomes a
 * command.
 */
#include "page.h"

#include "generate_context.h"

#include "engine/node_manager.h"
#include "engine/project_manager.h"
#include "engine/property_commands.h"
#include "model/project.h"

#include <QScopedValueRollback>

namespace luma::lui {

Page::Page(engine::PropertySurface& owner, Editing editing, const engine::ProjectManager* racks)
    : owner_(owner), editing_(std::move(editing)),
      declarations_(owner.collection(), racks, [this](InvalidateMode mode) { rebuild_later(mode); })
{
    // No view exists yet, so the declarations watch the values themselves.
    declarations_.set_watching(true);
}

void Page::rebuild_later(InvalidateMode mode)
{
    switch (mode) {
    case InvalidateMode::Queued:
        owner_.invalidate();
        break;
    case InvalidateMode::Delayed:
        // Made on first need and parented to the page, so it goes with it.
        if (!delay_) {
            delay_ = new QTimer(this);
            delay_->setSingleShot(true);
            delay_->setInterval(500);
            connect(delay_, &QTimer::timeout, &owner_, &engine::PropertySurface::rebuild);
        }
        // A running timer is not restarted, so repeated requests within 500 ms do not push the
        // rebuild out; none is started while the surface already has a rebuild pending.
        if (!owner_.rebuild_pending() && !delay_->isActive())
            delay_->start();
        break;
    case InvalidateMode::Immediate:
        owner_.rebuild();
        break;
    }
}

void Page::run_pass(engine::PropertySurface& owner)
{
    // A pass asked for from inside a pass, such as an immediate rebuild, is dropped; the rollback
    // clears the flag on every exit.
    if (in_pass_)
        return;
    const QScopedValueRollback guard(in_pass_, true);
    // This pass makes a pending delayed rebuild pointless.
    if (delay_)
        delay_->stop();
    const auto build = [&owner](GenerateContext& context) { owner.run_build(context); };
    if (shown_) {
        shown_->run_pass(declarations_, owner.prefix(), build);
        return;
    }
    GenerateContext context(declarations_, nullptr, owner.prefix());
    build(context);
    context.finish();
}

void Page::add_view(MakePageWidgets make)
{
    // Only the first view makes widgets; later views are only counted.
    if (views_++ > 0)
        return;
    shown_ = make(editing_);
    connect(shown_.get(), &PageWidgets::invalidated, this, &Page::rebuild_later);
    declarations_.set_watching(false);
    // A rebuild from inside a pass would be dropped by run_pass's guard, so a queued one is asked
    // for instead.
    if (in_pass_)
        owner_.invalidate();
    else
        owner_.rebuild();
}

void Page::remove_view()
{
    // Widgets go only with the last view, and watching is back on before they do.
    if (--views_ > 0)
        return;
    declarations_.set_watching(true);
    shown_.reset();
}

Page& attach_page(engine::PropertySurface& surface, Editing editing,
                  const engine::ProjectManager* racks)
{
    auto page = std::make_unique<Page>(surface, std::move(editing), racks);
    Page& attached = *page;
    surface.set_page(std::move(page));
    return attached;
}

Page& attach_collection_page(engine::PropertySurface& surface,
                             engine::PropertyCollectionCommandManager& manager)
{
    // Edits become the manager's property commands; no racks are offered.
    return attach_page(surface, {&manager, [&manager](const QString& key, model::PropertyValue value) {
                                     return manager.property_command(key, std::move(value));
                                 }});
}

Page& attach_node_page(engine::ProjectManager& project, const QUuid& node_id)
{
    model::Project& model = project.project();
    // The node outlives its page and knows its id: two pointers, which std::function keeps
    // without an allocation of its own.
    const model::Node* node = model.node(node_id);
    const MakeCommand make = [&model, node](const QString& key, model::PropertyValue value) {
        return engine::node_property_command(model, node->address().id, key, std::move(value));
    };
    return attach_page(project.node_manager(node_id)->surface(), {&project.commands(), make},
                       &project);
}

void attach_node_pages(engine::ProjectManager& project)
{
    // Existing nodes get pages now; the connection, tied to project as context, covers nodes added
    // later.
    for (const QUuid& id : project.node_managers().keys())
        attach_node_page(project, id);
    QObject::connect(&project, &engine::ProjectManager::node_added, &project,
                     [&project](const QUuid& id) { attach_node_page(project, id); });
}

} // namespace luma::lui
