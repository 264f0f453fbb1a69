#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QMessageBox;
class QWidget;

// One mounted volume as the drives dialog offers it.
struct SVolume {
    QString strRoot;  // mount root, such as "/" or "/mnt/data"
    QString strLabel; // volume label, may be empty
    bool bReady = false;
    bool bReadOnly = true;
    bool bLocalOrNetwork = false; // a block device or a network file system
    QString strDevice;            // what is mounted, such as "/dev/sdb1"; empty when unknown
};

// What the operator dialogs ask of the machine and of the operator outside their own forms:
// folder choosers, question boxes, serial devices, volumes, this computer's addresses and
// where the external-sensors sentences go. The station uses the standard set; tests replace
// members of the process-wide set and restore it afterwards.
struct SDialogServices {
    // Returns the chosen folder, empty when cancelled.
    std::function<QString(QWidget *poParent, const QString &strTitle, const QString &strStart)>
        fnChooseFolder;
    // Runs a message box modally and returns its result.
    std::function<int(QMessageBox &oBox)> fnRunBox;
    // Device names of the serial ports present ("ttyS0", "ttyUSB0", ...).
    std::function<QStringList()> fnSerialDevices;
    std::function<QList<SVolume>()> fnVolumes;
    // This computer's IPv4 addresses in dotted form, in the resolver's order.
    std::function<QStringList()> fnLocalAddresses;
    QHostAddress oSentenceHost{QHostAddress::LocalHost};
    quint16 nSensorPort = 4002;
    quint16 nLoggerPort = 4001;
    // Where the kernel tells which block devices are removable.
    QString strSysRoot = QStringLiteral("/sys");

    static SDialogServices standard();
    // The set the dialogs use, initially the standard one.
    static SDialogServices &current();
};

// The serial devices under their "COMn" names, kept stable by "comports.ini" in the
// configuration folder (group "Ports", device name to number): a device seen for the first
// time gets the next free number, which is written back.
QStringList comPortNames(const QStringList &lstDevices);

// Whether the block device (a disk or one of its partitions, "/dev/..." or a link to it) is
// removable by what <strSysRoot>/block/<disk>/removable says; false when nothing says so.
bool isRemovableDevice(const QString &strDevice, const QString &strSysRoot);

// The present serial ports as "COMn" names, from the current services.
QStringList presentComPorts();
