#pragma once
// Sets (or, with no value, unsets) one environment variable for the life of the object and puts
// back what was there before, so that a test never leaks its variables into the next one.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

class EnvironmentGuard
{
public:
    EnvironmentGuard(const char* name, const std::optional<QByteArray>& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    EnvironmentGuard(const char* name, const QByteArray& value)
        : EnvironmentGuard(name, std::optional<QByteArray>(value))
    {
    }
    EnvironmentGuard(const char* name, const QString& value)
        : EnvironmentGuard(name, std::optional<QByteArray>(value.toLocal8Bit()))
    {
    }
    ~EnvironmentGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};
