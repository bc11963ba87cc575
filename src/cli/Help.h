#pragma once

#include <QList>
#include <QString>

class QCommandLineParser;

namespace cli {

class Command;

// Qt prints a description as it is given: broken here into lines a terminal
// holds. `text` follows `label`, and each further line starts under its first.
QString labelled(const QString& label, const QString& text);
// Each paragraph of `text` broken into such lines.
QString wrapped(const QString& text);

// What the command does and the records it prints, for its help: what --json and --csv give.
QString commandDescription(const Command& command);

// The parser's help under a usage line that names the program as it is installed.
QString helpWithUsage(const QCommandLineParser& parser, const QString& synopsis);

// The program's help: the commands, the outcomes and the exit codes.
QString generalHelp(const QList<const Command*>& commands);

} // namespace cli
