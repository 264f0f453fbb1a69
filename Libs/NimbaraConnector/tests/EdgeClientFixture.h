#pragma once

// A client posting to an in-process edge-service stand-in on a free loopback port.

#include "NimbaraConnector/EdgeConnector.h"

#include "EdgeServiceStandIn/EdgeServiceStandIn.h"
#include "TestEnvironment.h"

#include <QList>
#include <QPair>

#include <gtest/gtest.h>

#include <memory>

struct CEdgeClientFixture {
    // Room for a loaded machine: a wait ends as soon as its condition holds, so only a
    // failing run ever waits this long.
    static constexpr int kWaitMs = 30000;

    CEdgeServiceStandIn oStandIn;
    std::unique_ptr<CEdgeConnector> pClient = std::make_unique<CEdgeConnector>();
    QList<QPair<QString, int>> lstStatus;
    QList<QPair<QString, qlonglong>> lstTransfered;
    QStringList lstFinished;

    CEdgeClientFixture()
    {
        EXPECT_TRUE(oStandIn.listen(QHostAddress::LocalHost, 0));
        pClient->setHostPort(oStandIn.port());
        // The error flag's reset tick would otherwise end a refusal window in the middle of a
        // slow run; a test that wants the tick sets its own interval.
        pClient->setErrorResetInterval(24 * 3600 * 1000);
        QObject::connect(pClient.get(), &CEdgeConnector::edgeConnectorStatus,
                         [this](const QString &strText, int nCode) {
                             lstStatus.append({strText, nCode});
                         });
        QObject::connect(pClient.get(), &CEdgeConnector::edgeFileTransfered,
                         [this](const QString &strName, qlonglong nProgress) {
                             lstTransfered.append({strName, nProgress});
                         });
        QObject::connect(pClient.get(), &CEdgeConnector::edgeUploadFinished,
                         [this](const QString &strName) { lstFinished.append(strName); });
    }

    // Waits until the stand-in holds n requests and the client saw them finish.
    bool waitRequests(int n)
    {
        return wait([&] { return oStandIn.requests().size() >= n && lstFinished.size() >= n; });
    }

    template <typename Pred>
    static bool wait(Pred pred)
    {
        return vdsxtest::waitFor(pred, kWaitMs);
    }
};
