// Fixtures of the page builder tests: a page over a collection of its own, and a project
// whose node pages are attached. Both run C builders from builders.c.
#pragma once

#include "builders.h"

#include "engine/command_manager.h"
#include "engine/node_manager.h"
#include "engine/node_registry.h"
#include "engine/project_manager.h"
#include "engine/property_commands.h"
#include "lui/generate_context.h"
#include "lui/page_view.h"
#include "model/project.h"

#include <QFormLayout>
#include <QTest>
#include <QVBoxLayout>

namespace luma::test {

inline void settle() { QCoreApplication::processEvents(); }

// A page over a collection of its own, with the collection's history, built by a C builder.
struct Harness {
    explicit Harness(void (*build)(luma_ui*), const QString& prefix = QStringLiteral("io.test."))
        : surface(collection, prefix), page_object(lui::attach_collection_page(surface, commands))
    {
        QObject::connect(&surface, &engine::PropertySurface::build,
                         [build](lui::GenerateContext& context) {
                             build(reinterpret_cast<luma_ui*>(&context));
                         });
        window.setLayout(new QVBoxLayout);
        window.layout()->addWidget(page());
        surface.rebuild();
    }

    QWidget* page() const { return view.widget(); }
    template <typename Widget>
    Widget* find(const QString& id) const
    {
        QWidget* row = page()->findChild<QWidget*>(id);
        if (auto* widget = qobject_cast<Widget*>(row))
            return widget;
        return row ? row->findChild<Widget*>() : nullptr;
    }
    QList<QWidget*> rows() const
    {
        QList<QWidget*> widgets;
        auto* form = static_cast<QFormLayout*>(page()->layout());
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole);
            widgets << (item ? item->widget() : form->itemAt(row, QFormLayout::SpanningRole)->widget());
        }
        return widgets;
    }
    model::PropertyValue stored(const QString& key) const
    {
        const model::Property* property = collection.find(key);
        return property ? property->value() : model::PropertyValue();
    }
    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // The collection reports to a notifier of its own, as a plugin's preferences do.
    model::Notifier notifier;
    model::Address address{&notifier, {}};
    model::PropertyCollection collection{&address};
    engine::PropertyCollectionCommandManager commands{collection};
    engine::PropertySurface surface;
    lui::Page& page_object;
    lui::PageView view{lui::show_page(surface)};
    QWidget window;
};

// A project with one rack holding one node, the node kinds of builders_register, and a page
// attached to every node.
struct NodeProject {
    explicit NodeProject(std::unique_ptr<model::Node> node)
    {
        engine::PluginInfo plugin;
        plugin.id = "io.ostrand";
        luma_load load = registry.start_load(plugin);
        builders_register(&load);
        registry.commit(load);
        project.add_rack(rack, std::make_unique<model::Rack>());
        project.profile().insert(0, rack);
        project.add_node(node_id, std::move(node));
        project.rack(rack)->children().insert(0, node_id);
        manager = std::make_unique<engine::ProjectManager>(project, registry, commands);
        lui::attach_node_pages(*manager);
    }

    engine::PropertySurface& surface() const { return manager->node_manager(node_id)->surface(); }
    // The node's page, shown from now on for the fixture's life.
    QWidget* page()
    {
        if (!view.widget())
            view = lui::show_page(surface());
        return view.widget();
    }
    model::Node& node() const { return *project.node(node_id); }

    const QUuid rack = QUuid::createUuid();
    const QUuid node_id = QUuid::createUuid();
    engine::NodeRegistry registry;
    model::Project project;
    engine::CommandManager commands;
    std::unique_ptr<engine::ProjectManager> manager;
    lui::PageView view;
};

} // namespace luma::test
