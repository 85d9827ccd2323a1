// CommandManager: the undo history. Main thread. Owns its commands and the pending finisher.
// Signal: changed after every execute, undo and redo that did something.
//
// A command executed while another one runs (a nested execute) is folded into the running
// command's history entry, so one undo takes back everything the outer command did.
#pragma once

#include "command.h"

#include <QObject>

#include <functional>

namespace luma::model {
class PropertyCollection;
}

namespace luma::engine {

class CommandManager : public QObject {
    Q_OBJECT
public:
    // Runs once the change it came with is complete (or at once when nothing changed).
    using Finisher = std::function<void()>;

    explicit CommandManager(QObject* parent = nullptr);
    ~CommandManager() override;

    void execute(std::unique_ptr<Command> command);
    void execute(std::unique_ptr<Command> command, Finisher finisher);
    void undo();
    void redo();
    bool can_undo() const { return position_ > 0; }
    bool can_redo() const { return position_ < history_.size(); }
    // Forgets the whole history (another project was opened).
    void clear();

signals:
    void changed();

private:
    void run_pending();
    // Runs command as a new history entry, collecting what it executes in turn.
    void record(std::unique_ptr<Command> command);

    std::vector<std::unique_ptr<Command>> history_;
    size_t position_ = 0;
    Finisher pending_;
    // The inverses collected while a command runs; null when none runs.
    std::vector<std::unique_ptr<Command>>* batch_ = nullptr;
};

} // namespace luma::engine
