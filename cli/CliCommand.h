#pragma once
// The commands of can-quarvel-log that live in files of their own: each
// brings its usage, its part of --help and its run over the arguments after
// its name. main.cpp dispatches to them and prints their help between its
// own commands' and the formats.

#include <QStringList>
#include <span>

struct TCliCommand {
    const char* Name;
    const char* Usage; // "       can-quarvel-log list\n", lines as the usage shows them
    const char* Help;  // a section of --help, ending in an empty line
    int (*Run)(const QStringList& args);
};

// In the order the usage and --help list them.
std::span<const TCliCommand* const> CliCommands();
const TCliCommand* FindCliCommand(const QString& name);

// Declared by each command's file, listed in CliCommands.cpp.
extern const TCliCommand ListCommand;
extern const TCliCommand RecordCommand;
extern const TCliCommand ReplayCommand;
