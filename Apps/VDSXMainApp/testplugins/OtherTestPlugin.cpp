// A Qt plugin of another interface: the station's plugin loader must pass it by.

#include <QObject>
#include <QtPlugin>

class COtherTestPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.vantrel.OtherInterface/1.0")
};

#include "OtherTestPlugin.moc"
