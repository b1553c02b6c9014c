/*
 * Keeps commands in a queue, filled at the back and undone from the front: after A and B, the
 * first Undo reverts A.
 */
#include "framework/utilities/command_processor.h"

#include <stdexcept>
#include <string>

namespace Brastel {

CommandProcessor::CommandProcessor(int maxCount) {
    if (maxCount < 0)
        throw std::invalid_argument("CommandProcessor: maxCount must not be negative, got " + std::to_string(maxCount));
}

void CommandProcessor::Process(std::shared_ptr<ICommand> command) {
    if (!command) throw std::invalid_argument("CommandProcessor::Process: the command is null");
    commands.push_back(command);
    command->Execute();
}

void CommandProcessor::Undo() {
    if (commands.empty()) return;
    // Taken off the queue first, so a command whose Undo throws is not retried.
    std::shared_ptr<ICommand> oldest = std::move(commands.front());
    commands.pop_front();
    oldest->Undo();
}

}  // namespace Brastel
