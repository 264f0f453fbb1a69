#pragma once

#include "RuntimeFakes.h"

#include "VDSXRuntime/MXRuntime.h"

#include "TestEnvironment.h"

#include "Platform/GuiIni.h"

#include <QFile>

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

// A runtime in the test's thread with recording fakes, and loopback receivers standing in for
// the processing unit, the controller, the sounder service and the closing listener.
class RuntimeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts from an empty gui.ini.
        QFile::remove(platform::getGuiIniPath());
        for (QUdpSocket *poSocket : {&m_oPu, &m_oController, &m_oService, &m_oClosing})
            ASSERT_TRUE(poSocket->bind(QHostAddress(QHostAddress::LocalHost), 0));
        m_oConfig.oBindAddress = QHostAddress::LocalHost;
        m_oConfig.nCtrlPort = 0;
        m_oConfig.nDepthPort = 0;
        m_oConfig.nPuPort = m_oPu.localPort();
        m_oConfig.nControllerPort = m_oController.localPort();
        m_oConfig.nSounderServicePort = m_oService.localPort();
        m_oConfig.nClosingPort = m_oClosing.localPort();
        m_oConfig.nSetupPauseMs = 2000;
        m_oConfig.fnSetupPause = [this](int nMs) { m_lstPauses.append(nMs); };
        m_oConfig.nPuMsgRepeatMs = 100;
        m_oConfig.bHelmServer = false;
    }

    CMXRuntime &make(int nMode = CMXRuntime::ModeNone)
    {
        m_pRuntime = std::make_unique<CMXRuntime>(nMode, m_oConfig, m_oFakes.services());
        QObject::connect(m_pRuntime.get(), &CMXRuntime::relayToMapView,
                         [this](int nCode, const QString &strText) {
                             m_lstRelays.append({nCode, strText});
                         });
        return *m_pRuntime;
    }

    // One control datagram as the control reader hands it on.
    void feed(const QByteArray &baDatagram, const QString &strSender = QStringLiteral("127.0.0.1"))
    {
        QByteArray baCopy = baDatagram + "\n\r";
        m_pRuntime->processCtrlDatagrams(baCopy, strSender);
    }

    QList<int> relayCodes() const
    {
        QList<int> lstCodes;
        for (const auto &oRelay : m_lstRelays)
            lstCodes.append(oRelay.first);
        return lstCodes;
    }

    QString relayText(int nCode) const
    {
        for (const auto &oRelay : m_lstRelays)
            if (oRelay.first == nCode)
                return oRelay.second;
        return QStringLiteral("<none>");
    }

    // Every datagram that reaches the socket until nCount arrived or the wait ends.
    static QList<QByteArray> received(QUdpSocket &oSocket, int nCount, int nTimeoutMs = 4000)
    {
        QList<QByteArray> lstData;
        vdsxtest::waitFor(
            [&] {
                while (oSocket.hasPendingDatagrams())
                    lstData.append(oSocket.receiveDatagram().data());
                return lstData.size() >= nCount;
            },
            nTimeoutMs);
        return lstData;
    }

    // What arrived so far, after a datagram sent last as a marker has come through.
    static QList<QByteArray> receivedUntilMarker(QUdpSocket &oSocket, const QByteArray &baMarker)
    {
        QUdpSocket oSender;
        oSender.writeDatagram(baMarker, QHostAddress::LocalHost, oSocket.localPort());
        QList<QByteArray> lstData;
        vdsxtest::waitFor([&] {
            while (oSocket.hasPendingDatagrams())
                lstData.append(oSocket.receiveDatagram().data());
            return !lstData.isEmpty() && lstData.last() == baMarker;
        });
        if (!lstData.isEmpty() && lstData.last() == baMarker)
            lstData.removeLast();
        return lstData;
    }

    SFakeServices m_oFakes;
    SRuntimeConfig m_oConfig;
    QUdpSocket m_oPu;
    QUdpSocket m_oController;
    QUdpSocket m_oService;
    QUdpSocket m_oClosing;
    QList<int> m_lstPauses;
    QList<QPair<int, QString>> m_lstRelays;
    std::unique_ptr<CMXRuntime> m_pRuntime;
};
