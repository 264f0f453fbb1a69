#pragma once

// A runtime link as the station's window runs it, on a thread of its own, talking on
// loopback to the sentence side of the processing-unit simulator.
#include "PuSimulator/SentenceSimulator.h"
#include "RuntimeFakes.h"
#include "RuntimeHarness.h"
#include "VDSXRuntime/MXRuntime.h"
#include "VDSXRuntime/RuntimeServices.h"

#include <QHostAddress>
#include <QString>

#include <memory>

namespace pingchain {

// The simulator's sentence side on ports the system picks; false with the reason when it
// does not start.
inline bool startSentenceSide(std::unique_ptr<CSentenceSimulator> &poSim, QString &strError)
{
    SSentenceSimConfig oSim;
    oSim.nPuPort = oSim.nControllerPort = oSim.nServicePort = oSim.nClosingPort = oSim.nLoggerPort
        = 0;
    poSim = std::make_unique<CSentenceSimulator>(oSim);
    return poSim->start(&strError);
}

// The link's ports on loopback, the simulator's ports as its peers, a short set-up pause and
// no helm server.
inline SRuntimeConfig simulatorRuntimeConfig(const CSentenceSimulator &oSimulator)
{
    SRuntimeConfig c;
    c.oBindAddress = QHostAddress(QHostAddress::LocalHost);
    c.nCtrlPort = c.nDepthPort = 0;
    c.nPuPort = oSimulator.puPort();
    c.nControllerPort = oSimulator.controllerPort();
    c.nSounderServicePort = oSimulator.servicePort();
    c.nClosingPort = oSimulator.closingPort();
    c.nSetupPauseMs = 10;
    c.bHelmServer = false;
    return c;
}

// A vessel-mode link on the config, with the simulator's replies sent to its control port.
inline std::unique_ptr<CRuntimeHarness>
startSimulatorLink(CSentenceSimulator &oSimulator, const SRuntimeConfig &c, SFakeServices &oFakes)
{
    auto poHarness
        = std::make_unique<CRuntimeHarness>(CMXRuntime::ModeVessel, c, oFakes.services());
    oSimulator.setStation(QHostAddress(QHostAddress::LocalHost), poHarness->runtime()->ctrlPort());
    return poHarness;
}

} // namespace pingchain
