#pragma once

#include <QObject>

#include <memory>

class QRecursiveMutex;

// A hook that the ping-display state machine runs on its input thread after it stored a
// datagram of the id the command is registered for. A command that touches widgets emits a
// signal rather than calling them.
class CRtdCommand : public QObject
{
    Q_OBJECT
public:
    CRtdCommand();
    ~CRtdCommand() override;

    virtual void execute() = 0;

protected:
    // For subclasses that need to serialise their work.
    QRecursiveMutex &mutex() { return *m_pMutex; }

private:
    std::unique_ptr<QRecursiveMutex> m_pMutex;
};
