/*
 * Builds undoable property changes as commands that find their collection through a function each
 * time they run. Executing a command sets the value and returns its inverse: a command that
 * restores the previous value under the same key. When the collection cannot be found, the command
 * does nothing and returns a copy of itself, so undo and redo stay paired.
 */
#include "property_commands.h"

#include "model/project.h"

#include <functional>

namespace luma::engine {

namespace {

// Finds the collection each time it runs, since the objects may have been re-made since.
class PropertyCommand : public Command {
public:
    using Locate = std::function<model::PropertyCollection*()>;

    PropertyCommand(Locate locate, QString key, model::PropertyValue value)
        : locate_(std::move(locate)), key_(std::move(key)), value_(std::move(value)) {}

    std::unique_ptr<Command> execute() override
    {
        model::PropertyCollection* collection = locate_();
        if (!collection)
            return std::make_unique<PropertyCommand>(locate_, key_, value_);
        // For a key that was absent, the inverse restores the value the new property had when it
        // was created, not the absence of the key.
        model::Property* property = collection->find_or_create(key_);
        auto inverse = std::make_unique<PropertyCommand>(locate_, key_, property->value());
        property->set(value_);
        return inverse;
    }

    bool would_change() const override
    {
        const model::PropertyCollection* collection = locate_();
        const model::Property* property = collection ? collection->find(key_) : nullptr;
        // A missing collection reports no change; a missing property counts as a change.
        return collection && (!property || property->value() != value_);
    }

private:
    Locate locate_;
    QString key_;
    model::PropertyValue value_;
};

} // namespace

std::unique_ptr<Command> node_property_command(model::Project& project, const QUuid& node_id,
                                               const QString& full_key,
                                               model::PropertyValue value)
{
    // Captures the project by reference, so the project must outlive the command.
    auto locate = [&project, node_id]() -> model::PropertyCollection* {
        model::Node* node = project.node(node_id);
        return node ? &node->properties() : nullptr;
    };
    return std::make_unique<PropertyCommand>(std::move(locate), full_key, std::move(value));
}

std::unique_ptr<Command> collection_property_command(model::PropertyCollection& collection,
                                                     const QString& full_key,
                                                     model::PropertyValue value)
{
    auto locate = [&collection] { return &collection; };
    return std::make_unique<PropertyCommand>(std::move(locate), full_key, std::move(value));
}

} // namespace luma::engine
