#include "Platform/ServiceQuery.h"

#include "Platform/HelperProcess.h"
#include "Platform/ServiceStatus.h"

#include <QCoreApplication>
#include <QThread>

CServiceQuery::CServiceQuery(QObject *poParent) : QObject(poParent)
{
    m_oBound.setSingleShot(true);
    connect(&m_oBound, &QTimer::timeout, this, &CServiceQuery::onTimeout);
}

CServiceQuery::~CServiceQuery() { letGo(); }

bool CServiceQuery::ask(const QString &strServiceName, int nTimeoutMs)
{
    if (m_bOpen)
        return false;
    m_bOpen = true;
    QString strProgram;
    QStringList lstArguments;
    if (!platform::serviceQueryCommand(strServiceName, strProgram, lstArguments)) {
        // Answered from the loop like every other question, so that callers have one path.
        QMetaObject::invokeMethod(
            this, [this] { answer(false); }, Qt::QueuedConnection);
        return true;
    }
    m_poProcess = new CHelperProcess(this);
    m_poProcess->forwardErrorOutput();
    connect(m_poProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &CServiceQuery::onFinished);
    connect(m_poProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError eError) {
        if (eError == QProcess::FailedToStart)
            answer(false);
    });
    m_oBound.start(qMax(0, nTimeoutMs));
    m_poProcess->start(strProgram, lstArguments);
    return true;
}

void CServiceQuery::onFinished()
{
    const bool bRunning
        = m_poProcess->exitStatus() == QProcess::NormalExit && m_poProcess->exitCode() == 0;
    answer(bRunning);
}

void CServiceQuery::onTimeout() { answer(false); }

void CServiceQuery::answer(bool bRunning)
{
    if (!m_bOpen)
        return;
    m_oBound.stop();
    letGo();
    m_bOpen = false;
    Q_EMIT answered(bRunning);
}

void CServiceQuery::letGo()
{
    if (!m_poProcess)
        return;
    CHelperProcess *poProcess = m_poProcess;
    m_poProcess = nullptr;
    poProcess->disconnect(this);
    if (poProcess->state() == QProcess::NotRunning) {
        poProcess->deleteLater();
        return;
    }
    // Deleting a running QProcess waits for its end; a command stuck in the kernel may take
    // long to go even when killed, so it is reaped when it ended, out of the caller's way.
    // Till then the application (or the thread, in another one) holds it: when that ends
    // first, its end takes the process along instead of leaving it behind.
    QCoreApplication *poApp = QCoreApplication::instance();
    if (poApp && poApp->thread() == poProcess->thread()) {
        poProcess->setParent(poApp);
    } else {
        poProcess->setParent(nullptr);
        QObject::connect(poProcess->thread(), &QThread::finished, poProcess, &QObject::deleteLater);
    }
    QObject::connect(poProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                     poProcess, &QObject::deleteLater);
    poProcess->kill();
}
