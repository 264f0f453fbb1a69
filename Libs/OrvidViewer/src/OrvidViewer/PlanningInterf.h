#pragma once

#include <QObject>
#include <QString>

#include <memory>

class CPlanningLib;

// The bridge between the viewer object, the planning component and the helm station. Until
// planning lands it only hands out its component.
class CPlanningInterf : public QObject
{
    Q_OBJECT
public:
    explicit CPlanningInterf(bool bHelm, QObject *poParent = nullptr);
    ~CPlanningInterf() override;

    virtual std::shared_ptr<CPlanningLib> getPlanningLib();
    // Re-reads the helm settings for a new helm address.
    virtual void updateHelmAddr(const QString &strAddress);
    bool isHelm() const { return m_bHelm; }
    // One sentence to the helmsman display.
    virtual void sendToHelm(const QString &) {}

Q_SIGNALS:
    void sigPlanToVessel(QString strPath);
    void sigPlanToMain(QString strText);

private:
    bool m_bHelm;
    std::shared_ptr<CPlanningLib> m_ptrLib;
};
