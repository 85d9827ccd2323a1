/*
 * Keeps a linear undo history where position_ indexes the next entry to redo. While record runs a
 * command, batch_ points at a local list, so nested executes add their inverses there and share
 * one entry. A finisher waits in pending_ until the next execute, undo or redo runs it.
 */
#include "command_manager.h"

namespace luma::engine {

CommandManager::CommandManager(QObject* parent) : QObject(parent) {}

CommandManager::~CommandManager() = default;

void CommandManager::run_pending()
{
    // std::exchange empties pending_ before the call, so a finisher that executes a command does
    // not run itself twice.
    if (Finisher finisher = std::exchange(pending_, {}))
        finisher();
}

void CommandManager::execute(std::unique_ptr<Command> command)
{
    if (batch_) {
        batch_->push_back(command->execute());
        return;
    }
    run_pending();
    record(std::move(command));
}

void CommandManager::record(std::unique_ptr<Command> command)
{
    // With four entries and position_ 2, entries 2 and 3 are dropped.
    history_.erase(history_.begin() + std::ptrdiff_t(position_), history_.end());

    std::vector<std::unique_ptr<Command>> batch;
    batch_ = &batch;
    auto inverse = command->execute();
    batch_ = nullptr;
    batch.insert(batch.begin(), std::move(inverse));
    if (batch.size() == 1) {
        history_.push_back(std::move(batch.front()));
    } else {
        // The outer inverse first, then the nested ones: undone in the opposite order of how
        // the changes were made.
        std::reverse(batch.begin() + 1, batch.end());
        history_.push_back(std::make_unique<CompositeCommand>(std::move(batch)));
    }
    ++position_;
    emit changed();
}

void CommandManager::execute(std::unique_ptr<Command> command, Finisher finisher)
{
    run_pending();
    if (!command->would_change()) {
        if (finisher)
            finisher();
        return;
    }
    if (batch_) {
        // Inside a running command the finisher runs at once.
        if (finisher)
            finisher();
        batch_->push_back(command->execute());
        return;
    }
    pending_ = std::move(finisher);
    record(std::move(command));
}

void CommandManager::undo()
{
    if (position_ == 0)
        return;
    run_pending();
    --position_;
    // The slot holds the inverse afterwards, so the same slot later serves redo.
    history_[position_] = history_[position_]->execute();
    emit changed();
}

void CommandManager::redo()
{
    if (position_ == history_.size())
        return;
    run_pending();
    history_[position_] = history_[position_]->execute();
    ++position_;
    emit changed();
}

void CommandManager::clear()
{
    history_.clear();
    position_ = 0;
    pending_ = {};
    emit changed();
}

} // namespace luma::engine
