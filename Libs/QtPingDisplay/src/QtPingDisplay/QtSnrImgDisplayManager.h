#pragma once

#include <QObject>

class CQtSnrImgDispIntrfac;

// The one object through which the station reaches the seabed-image chain: owns its
// interface and switches it between sounders. GUI thread only.
class CQtSnrImgDisplayManager : public QObject
{
    Q_OBJECT
public:
    // Creates the singleton on the first call.
    static CQtSnrImgDisplayManager *instance();
    // The singleton, or null before the first instance() (never creates it).
    static CQtSnrImgDisplayManager *existing();
    static void deleteInstance();
    CQtSnrImgDispIntrfac *getInterface() const { return m_poInterface; }

public Q_SLOTS:
    // A set-up (SSnrImgDispSetup) of the same model, serial number and kind does nothing
    // unless forced; another restarts the chain on it.
    void setupDisplay(void *pData, bool bForce = false);

private:
    explicit CQtSnrImgDisplayManager(CQtSnrImgDispIntrfac *poInterface);
    ~CQtSnrImgDisplayManager() override;

    CQtSnrImgDispIntrfac *m_poInterface = nullptr;
};
