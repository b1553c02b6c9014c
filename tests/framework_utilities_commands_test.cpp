/*
 * Runs commands through CommandProcessor and compares a shared log with the expected order.
 * Process executes a command at once and keeps it; Undo takes back the oldest one kept.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/utilities/command_processor.h"

using Brastel::CommandProcessor;
using Brastel::ICommand;

namespace {

class Recording : public ICommand {
public:
    Recording(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void Execute() override { log_.push_back("do " + name_); }
    void Undo() override { log_.push_back("undo " + name_); }

private:
    std::string name_;
    // Refers to the test's log, which is declared before the processor and so outlives the
    // commands it keeps.
    std::vector<std::string>& log_;
};

TEST(FrameworkCommands, UndoTakesBackTheOldestFirst) {
    std::vector<std::string> log;
    CommandProcessor p(2);
    for (const char* n : {"A", "B", "C"}) p.Process(std::make_shared<Recording>(n, log));
    p.Undo();
    p.Undo();
    EXPECT_EQ(log, (std::vector<std::string>{"do A", "do B", "do C", "undo A", "undo B"}));
    EXPECT_EQ(p.commands.size(), 1u);  // C stays executed; maxCount was no limit
    p.Undo();
    // The log stays at six entries: three executions and three undos.
    p.Undo();  // empty: nothing happens
    EXPECT_EQ(log.back(), "undo C");
    EXPECT_EQ(log.size(), 6u);
}

TEST(FrameworkCommands, RefusesNullCommandsAndNegativeSizes) {
    CommandProcessor p(0);
    EXPECT_THROW(p.Process(nullptr), std::invalid_argument);
    // The refused null was not queued either.
    EXPECT_TRUE(p.commands.empty());
    EXPECT_THROW(CommandProcessor(-1), std::invalid_argument);
}

}  // namespace
