// Points XDG_CONFIG_HOME at a fresh folder for the object's lifetime, so the
// settings store of a test writes there and nowhere else.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace zel::testing {

class TemporaryConfigHome
{
public:
    TemporaryConfigHome() : saved_(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", folder_.path().toLocal8Bit());
    }
    ~TemporaryConfigHome() { qputenv("XDG_CONFIG_HOME", saved_); }
    TemporaryConfigHome(const TemporaryConfigHome &) = delete;
    TemporaryConfigHome &operator=(const TemporaryConfigHome &) = delete;

    QString path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
    QByteArray saved_;
};

} // namespace zel::testing
