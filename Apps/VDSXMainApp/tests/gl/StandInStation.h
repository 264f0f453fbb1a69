#pragma once

// The station program on the X server with the viewer stand-in as its 3D viewer, the
// stand-in's window made as a child of the window the station names (the stand-in logs both),
// and a connection of the test's own to the X server to look at the windows with. One station
// with a viewer at a time: the viewer's pipes are the machine's.
#include "../StationRun.h"

#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

class CStandInStation
{
public:
    explicit CStandInStation(const QString &strName) : m_oRun(strName) {}

    // The station started on the X server; the caller asserts that no fatal failure came.
    void start()
    {
        ASSERT_EQ(xcb_connection_has_error(m_poConn.get()), 0) << "cannot connect to the X server";
        QFile::remove(m_oRun.standInLog());
        m_oRun.mapViewerToStandIn({QStringLiteral("--x11-children=1")});
        QProcessEnvironment oEnv = m_oRun.environment();
        oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_oStation.setProcessEnvironment(oEnv);
        m_oStation.setProcessChannelMode(QProcess::ForwardedChannels);
        m_oStation.start(QStringLiteral(VDSX_STATION_BINARY), QStringList());
        ASSERT_TRUE(m_oStation.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
    }

    // The stand-in's logged windows: its own (first group) and the station's it was made for
    // (second group); no match before the stand-in logged them.
    QRegularExpressionMatch standInWindows() const
    {
        static const QRegularExpression reChild(
            QStringLiteral("\"x11child\":(\\d+),\"parent\":(\\d+)"));
        return reChild.match(m_oRun.readFile(m_oRun.standInLog()));
    }

    // The window's ancestors up to the root, the nearest first.
    QList<quint32> ancestorsOf(xcb_window_t nWindow) const
    {
        QList<quint32> lst;
        for (int i = 0; i < 32 && nWindow; ++i) {
            std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> poTree(
                xcb_query_tree_reply(m_poConn.get(), xcb_query_tree(m_poConn.get(), nWindow),
                                     nullptr),
                &std::free);
            if (!poTree || poTree->parent == XCB_NONE)
                break;
            nWindow = poTree->parent;
            lst << nWindow;
        }
        return lst;
    }

    xcb_connection_t *connection() const { return m_poConn.get(); }
    CStationRun &run() { return m_oRun; }
    QProcess &process() { return m_oStation; }

private:
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> m_poConn{
        xcb_connect(nullptr, nullptr), &xcb_disconnect};
    CViewerPipeTurn m_oTurn;
    CStationRun m_oRun;
    QProcess m_oStation;
    // Declared last, so that it ends what the station left running before anything else goes.
    CScriptGuard m_oGuard{m_oStation};
};
