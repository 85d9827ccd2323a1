/*
 * Runs a composite's parts in order and returns a composite of their inverses in reverse order,
 * whose own execute builds the redo the same way.
 */
#include "command.h"

#include <algorithm>

namespace luma::engine {

std::unique_ptr<Command> CompositeCommand::execute()
{
    // Undoing runs the inverses in the opposite order.
    std::vector<std::unique_ptr<Command>> inverses;
    inverses.reserve(commands_.size());
    for (auto& command : commands_)
        inverses.push_back(command->execute());
    std::reverse(inverses.begin(), inverses.end());
    return std::make_unique<CompositeCommand>(std::move(inverses));
}

bool CompositeCommand::would_change() const
{
    // An empty composite reports false.
    return std::any_of(commands_.begin(), commands_.end(),
                       [](const auto& command) { return command->would_change(); });
}

} // namespace luma::engine
