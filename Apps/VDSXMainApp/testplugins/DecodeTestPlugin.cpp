// A decode plugin for the tests of the station's plugin loader: it keeps every projection
// file it is handed in its property "projectionFiles", which a test reads through the
// loader's instance.

#include "VDSXMainApp/DecodeInterface.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

class CDecodeTestPlugin : public QObject, public DecodeInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.vantrel.DecodeInterface/1.0")
    Q_INTERFACES(DecodeInterface)
public:
    void setProjectionFile(const QString &strPath) override
    {
        setProperty("projectionFiles", property("projectionFiles").toStringList() << strPath);
    }
};

#include "DecodeTestPlugin.moc"
