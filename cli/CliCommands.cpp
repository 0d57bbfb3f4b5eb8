#include "cli/CliCommand.h"

std::span<const TCliCommand* const> CliCommands() {
    static const TCliCommand* const commands[] = {&ListCommand, &RecordCommand, &ReplayCommand};
    return commands;
}

const TCliCommand* FindCliCommand(const QString& name) {
    for (const TCliCommand* c : CliCommands())
        if (name == QLatin1String(c->Name))
            return c;
    return nullptr;
}
