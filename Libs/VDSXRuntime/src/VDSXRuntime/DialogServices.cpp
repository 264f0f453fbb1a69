/*
 * Gives the operator dialogs their access to the machine: folder chooser, message boxes, serial
 * ports, mounted volumes and local addresses. Callers take the functions from
 * SDialogServices::current(), one mutable set for the whole process, so a replaced member takes
 * effect the next time it is called. comPortNames() turns Linux device names into COM numbers
 * remembered in an ini file, and presentComPorts() feeds it from the current set.
 * isRemovableDevice() does not use the set: its caller hands it the sysfs root.
 */
#include "VDSXRuntime/DialogServices.h"

#include "Platform/SafeSave.h"
#include "Platform/SettingsFile.h"
#include "Platform/ConfigFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QHostInfo>
#include <QMessageBox>
#include <QSerialPortInfo>
#include <QSettings>
#include <QStorageInfo>

#include <set>

namespace {
bool isSerialDevice(const QString &strName)
{
    return strName.startsWith(QLatin1String("ttyS")) || strName.startsWith(QLatin1String("ttyUSB"))
           || strName.startsWith(QLatin1String("ttyACM"));
}

bool isNetworkFileSystem(const QByteArray &baType)
{
    static const QList<QByteArray> lstNetwork{"nfs",   "nfs4",  "cifs",       "smb3",
                                              "smbfs", "sshfs", "fuse.sshfs", "9p"};
    return lstNetwork.contains(baType);
}

QStringList standardSerialDevices()
{
    QStringList lstDevices;
    for (const QSerialPortInfo &oInfo : QSerialPortInfo::availablePorts())
        if (isSerialDevice(oInfo.portName()))
            lstDevices << oInfo.portName();
    return lstDevices;
}

QList<SVolume> standardVolumes()
{
    QList<SVolume> lstVolumes;
    for (const QStorageInfo &oInfo : QStorageInfo::mountedVolumes()) {
        SVolume oVolume;
        oVolume.strRoot = oInfo.rootPath();
        oVolume.strLabel = oInfo.name().trimmed();
        oVolume.bReady = oInfo.isValid() && oInfo.isReady();
        oVolume.bReadOnly = oInfo.isReadOnly();
        // True for a device node under /dev/ or a file system type in the network list. A tmpfs or
        // proc mount has neither and stays false, which lets a dialog leave it out.
        oVolume.bLocalOrNetwork
            = oInfo.device().startsWith("/dev/") || isNetworkFileSystem(oInfo.fileSystemType());
        oVolume.strDevice = QString::fromLocal8Bit(oInfo.device());
        lstVolumes << oVolume;
    }
    return lstVolumes;
}

QStringList standardLocalAddresses()
{
    QStringList lstAddresses;
    // fromName() waits for the resolver, so a slow name service holds the calling thread here.
    const QHostInfo oInfo = QHostInfo::fromName(QHostInfo::localHostName().left(255));
    for (const QHostAddress &oAddress : oInfo.addresses())
        if (oAddress.protocol() == QAbstractSocket::IPv4Protocol)
            lstAddresses << oAddress.toString();
    return lstAddresses;
}
} // namespace

SDialogServices SDialogServices::standard()
{
    SDialogServices oServices;
    oServices.fnChooseFolder
        = [](QWidget *poParent, const QString &strTitle, const QString &strStart) {
              return QFileDialog::getExistingDirectory(poParent, strTitle, strStart,
                                                       QFileDialog::ShowDirsOnly
                                                           | QFileDialog::DontResolveSymlinks);
          };
    oServices.fnRunBox = [](QMessageBox &oBox) { return oBox.exec(); };
    oServices.fnSerialDevices = standardSerialDevices;
    oServices.fnVolumes = standardVolumes;
    oServices.fnLocalAddresses = standardLocalAddresses;
    return oServices;
}

SDialogServices &SDialogServices::current()
{
    // Built from standard() at the first call. The reference stays valid for the life of the
    // process, and changes made through it are seen by every later caller.
    static SDialogServices oCurrent = standard();
    return oCurrent;
}

bool isRemovableDevice(const QString &strDevice, const QString &strSysRoot)
{
    if (!strDevice.startsWith(QLatin1String("/dev/")))
        return false;
    // "/dev/disk/by-label/..." and "/dev/mapper/..." are links to the kernel's own name.
    const QString strReal = QFileInfo(strDevice).canonicalFilePath();
    // canonicalFilePath() is empty when the path does not exist; the name then comes from the path
    // as given.
    const QString strName = QFileInfo(strReal.isEmpty() ? strDevice : strReal).fileName();
    if (strName.isEmpty())
        return false;
    const QDir oBlock(strSysRoot + QStringLiteral("/block"));
    // A partition is a folder inside its disk's; the flag is the disk's.
    QString strDisk;
    if (oBlock.exists(strName)) {
        strDisk = strName;
    } else {
        // For "sdb1" the folder block/sdb/sdb1 exists, so the disk is "sdb".
        for (const QString &strCandidate : oBlock.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (QFileInfo(oBlock.filePath(strCandidate + QLatin1Char('/') + strName)).isDir())
                strDisk = strCandidate;
    }
    if (strDisk.isEmpty())
        return false;
    QFile oFlag(oBlock.filePath(strDisk + QStringLiteral("/removable")));
    // writer-checked: the kernel's own file in /sys
    return oFlag.open(QIODevice::ReadOnly) && oFlag.read(8).trimmed() == "1";
}

QStringList comPortNames(const QStringList &lstDevices)
{
    CSettingsFile oIni(platform::getProgramDataDir() + QStringLiteral("comports.ini"));
    oIni.beginGroup(QStringLiteral("Ports"));
    // Numbers of absent devices count as used too, so an unplugged adapter finds its number again
    // later. With ttyS0=1 and ttyUSB0=3 stored, a new ttyACM0 gets 2.
    std::set<int> setUsed;
    for (const QString &strKey : oIni.childKeys())
        setUsed.insert(oIni.value(strKey).toInt());
    QStringList lstNames;
    bool bChanged = false;
    for (const QString &strDevice : lstDevices) {
        int nNumber = oIni.value(strDevice, 0).toInt();
        // A missing, non-numeric, zero or negative entry counts as no number yet.
        if (nNumber <= 0) {
            nNumber = 1;
            while (setUsed.count(nNumber))
                ++nNumber;
            setUsed.insert(nNumber);
            oIni.setValue(strDevice, nNumber);
            bChanged = true;
        }
        lstNames << QStringLiteral("COM%1").arg(nNumber);
    }
    oIni.endGroup();
    // Calls that assign no new number leave the file unwritten.
    if (bChanged)
        CSafeSave::syncSettings(oIni);
    return lstNames;
}

QStringList presentComPorts()
{
    // An unset function counts as a machine without serial ports.
    const auto &fnDevices = SDialogServices::current().fnSerialDevices;
    return comPortNames(fnDevices ? fnDevices() : QStringList());
}
