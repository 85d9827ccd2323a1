// Undoable changes of single properties: of a node named by id (so the history survives the
// node's objects being re-made by undo), or of one collection (plugin preferences).
// Main thread.
#pragma once

#include "command_manager.h"

#include "model/property_value.h"

#include <QString>
#include <QUuid>

namespace luma::model {
class Project;
class PropertyCollection;
} // namespace luma::model

namespace luma::engine {

// Sets the property under full_key of the node id of project. A node that is gone makes the
// command do nothing.
std::unique_ptr<Command> node_property_command(model::Project& project, const QUuid& node_id,
                                               const QString& full_key,
                                               model::PropertyValue value);

// Sets the property under full_key of collection, which must outlive the command.
std::unique_ptr<Command> collection_property_command(model::PropertyCollection& collection,
                                                     const QString& full_key,
                                                     model::PropertyValue value);

// The history of one property collection's edits.
class PropertyCollectionCommandManager : public CommandManager {
    Q_OBJECT
public:
    explicit PropertyCollectionCommandManager(model::PropertyCollection& collection,
                                              QObject* parent = nullptr)
        : CommandManager(parent), collection_(collection) {}

    model::PropertyCollection& collection() const { return collection_; }
    // A change of the property under full_key, for execute.
    std::unique_ptr<Command> property_command(const QString& full_key,
                                              model::PropertyValue value) const
    {
        return collection_property_command(collection_, full_key, std::move(value));
    }

private:
    model::PropertyCollection& collection_;
};

} // namespace luma::engine
