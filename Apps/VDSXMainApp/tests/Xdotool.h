// Drives the X server's pointer and keyboard as an operator would, through xdotool.
#pragma once

#include "TestEnvironment.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs xdotool with these arguments; false when it failed or hung. Its output goes to
// *pstrOut when given.
inline bool runXdotool(const QString &strProgram, const QStringList &lstArgs,
                       QString *pstrOut = nullptr)
{
    QProcess oTool;
    oTool.start(strProgram, lstArgs);
    if (!oTool.waitForFinished(int(vdsxtest::scaledMs(30000)))
        || oTool.exitStatus() != QProcess::NormalExit || oTool.exitCode() != 0) {
        oTool.kill();
        oTool.waitForFinished(int(vdsxtest::scaledMs(5000)));
        return false;
    }
    if (pstrOut)
        *pstrOut = QString::fromLocal8Bit(oTool.readAllStandardOutput()).trimmed();
    return true;
}
