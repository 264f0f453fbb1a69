#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Whether a system service runs, asked from the service manager ("systemctl is-active").
// The station names its services as the processing computers do; "helpers.ini" may map such
// a name to a unit in its group "Services" (VTTessaryConnector=tessary-connector.service);
// without an entry the name is the unit. Without a service manager, or for a unit it does
// not know, the service does not run. The answer takes at most a few seconds, which the
// calling thread waits: a thread that must stay live asks through CServiceQuery.
bool isServiceActive(const QString &strServiceName);

// The command that asks whether the service runs; false when none can (no service manager,
// or a unit name that is no name).
bool serviceQueryCommand(const QString &strServiceName, QString &strProgram,
                         QStringList &lstArguments);

// The unit that stands for the service name.
QString serviceUnitName(const QString &strServiceName);

} // namespace platform
