// PropertyWriter: hands a field's edits to the page's history as undoable commands.
// Main thread. The command manager must outlive the writer.
//
// Why the flags: a writer may merge a run of edits into one history entry; fields declared
// by lui_* calls never merge, so each edit is an entry of its own, recorded with a finisher
// that ends the run once the next command starts.
#pragma once

#include "engine/command_manager.h"
#include "model/property_value.h"

#include <QString>

#include <functional>
#include <memory>

namespace luma::lui {

// Makes the command that sets the property under full_key to value.
using MakeCommand = std::function<std::unique_ptr<engine::Command>(const QString& full_key,
                                                                   model::PropertyValue value)>;

// How a page's edits become commands: the history they go into and how each is made.
struct Editing {
    engine::CommandManager* commands = nullptr;
    MakeCommand make_command;
};

class PropertyWriter {
public:
    PropertyWriter(const Editing& editing, QString full_key)
        : editing_(editing), key_(std::move(full_key)) {}
    ~PropertyWriter();

    void write(model::PropertyValue value);
    // The run of edits is over (the editor lost focus, the drag ended).
    void end_merge();

    bool merge_allowed = false;
    bool merging_now = false;
    bool first_run_done = true;

private:
    const Editing& editing_;
    QString key_;
    // Shared with the finisher handed to the history, which may outlive the writer.
    std::shared_ptr<PropertyWriter*> self_ = std::make_shared<PropertyWriter*>(this);
};

} // namespace luma::lui
