#pragma once

#include "VDSXRuntime/RuntimeServices.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>
#include <mutex>

class CMXRuntime;
class QThread;

// One signal of the runtime as it was emitted: name, arguments and emitting thread.
struct SRuntimeEvent {
    QString strSignal;
    QVariantList lstArgs;
    QThread *pThread = nullptr;
};

// Runs one runtime on a thread of its own, as the main window does, and records every
// signal it emits. The runtime is created in the calling thread and moved; stop() shuts it
// down, ends the thread and deletes the runtime there, within a bounded wait.
class CRuntimeHarness : public QObject
{
    Q_OBJECT
public:
    CRuntimeHarness(int nMode, const SRuntimeConfig &oConfig, const SRuntimeServices &oServices,
                    QObject *poParent = nullptr);
    ~CRuntimeHarness() override;

    CMXRuntime *runtime() const;
    QThread *runtimeThread() const { return m_poThread; }

    // Runs fn in the runtime thread and waits for it.
    void call(const std::function<void(CMXRuntime &)> &fn);
    // true when the thread ended within the wait.
    bool stop(int nTimeoutMs = 3000);

    QList<SRuntimeEvent> events() const;
    // relayToMapView events as (code, text).
    QList<QPair<int, QString>> relays() const;
    int countOf(const QString &strSignal) const;
    // Waits (running the caller's event loop) until pred() holds. The bound only ends a run
    // that never gets there, so it is wide enough for a whole suite run in parallel.
    bool waitUntil(const std::function<bool()> &pred, int nTimeoutMs = 30000) const;
    bool waitForRelayCount(int nCount, int nTimeoutMs = 30000) const;
    void clearEvents();

private:
    void record(const QString &strSignal, const QVariantList &lstArgs);

    QThread *m_poThread = nullptr;
    QPointer<CMXRuntime> m_pRuntime;
    mutable std::mutex m_oMutex;
    QList<SRuntimeEvent> m_lstEvents;
};
