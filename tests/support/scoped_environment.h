// Points an environment variable at a value, or removes it, for the object's
// lifetime.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace zel::test {

class ScopedEnvironment
{
public:
    // nullopt: the variable is unset meanwhile.
    ScopedEnvironment(const char *name, const std::optional<QString> &value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name))
    {
        if (value)
            qputenv(name, value->toLocal8Bit());
        else
            qunsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (had_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *name_;
    bool had_;
    QByteArray saved_;
};

} // namespace zel::test
