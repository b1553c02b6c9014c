// CommandProcessor: runs commands and undoes them first in, first out.
//
// Undo takes back the oldest command still held, not the latest: the queue
// replays history from its start. The processor shares ownership of the
// commands it holds and lets go of each one once it has been undone.
#pragma once

#include <deque>
#include <memory>

#include "framework/utilities/command.h"

namespace Brastel {

class CommandProcessor {
public:
    // `maxCount` is the number of commands expected, not a limit: the queue
    // grows past it. Throws std::invalid_argument when it is negative.
    explicit CommandProcessor(int maxCount);

    // Appends `command`, then runs its Execute (a command whose Execute throws
    // stays queued). Throws std::invalid_argument for null.
    void Process(std::shared_ptr<ICommand> command);
    // Removes the oldest command and runs its Undo; nothing when empty.
    void Undo();

    std::deque<std::shared_ptr<ICommand>> commands;
};

}  // namespace Brastel
