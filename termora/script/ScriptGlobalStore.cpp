/*
 * Keeps texts by name in one process-wide map that Read, Write and ChildEnvironment share, and
 * copies them into a child's environment on request.
 */
#include "termora/script/ScriptGlobalStore.h"

#include <map>

namespace {

std::map<QString, QString>& Stores()
{
    static std::map<QString, QString> stores;
    return stores;
}

} // namespace

QString ScriptGlobalStore::Read(const QString& name)
{
    const auto found = Stores().find(name);
    return found == Stores().end() ? QString() : found->second;
}

void ScriptGlobalStore::Write(const QString& name, const QString& text)
{
    if (text.isEmpty())
        Stores().erase(name);
    else
        Stores()[name] = text;
}

QProcessEnvironment ScriptGlobalStore::ChildEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inserted after the inherited variables, a store replaces one of the same name in this copy.
    for (const auto& [name, text] : Stores())
        environment.insert(name, text);
    return environment;
}
