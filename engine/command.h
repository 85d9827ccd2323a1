// Command: one undoable change of the model. Main thread.
// execute() makes the change and returns its inverse, a command that undoes exactly that
// change (and whose own execute returns a redo of it). Commands own what they keep for
// undo (removed racks and nodes).
#pragma once

#include <memory>
#include <vector>

namespace luma::engine {

class Command {
public:
    virtual ~Command() = default;
    virtual std::unique_ptr<Command> execute() = 0;
    // Whether executing would change anything; a command that would not is not recorded
    // when it comes with a finisher.
    virtual bool would_change() const { return true; }
};

// Several commands executed in order, undone as one.
class CompositeCommand : public Command {
public:
    explicit CompositeCommand(std::vector<std::unique_ptr<Command>> commands)
        : commands_(std::move(commands)) {}

    std::unique_ptr<Command> execute() override;
    bool would_change() const override;

private:
    std::vector<std::unique_ptr<Command>> commands_;
};

} // namespace luma::engine
