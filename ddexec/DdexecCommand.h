#pragma once
// What one Ddexec run does, read from its command line: the transaction, its topic and operands,
// and where a request's answer goes.

#include <QString>
#include <QStringList>

struct DdexecCommand
{
    enum class Verb { Execute, Poke, Request };
    enum class Delivery { Clipboard, Environment, StandardOutput };

    QString topic;
    Verb verb = Verb::Execute;
    // Execute: the command text. Poke and request: the item.
    QString text;
    // Poke: the data.
    QString data;
    // Request: where the answer goes; the variable's name for Environment.
    Delivery delivery = Delivery::Clipboard;
    QString variable;
};
