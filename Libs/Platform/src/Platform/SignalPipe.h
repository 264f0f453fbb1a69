#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT, SIGHUP and SIGQUIT into a Qt signal in the GUI thread through a
// self-pipe. The handlers are installed at once when the object is made, so a request that
// arrives during start-up is kept in the pipe and delivered once the event loop runs.
class CSignalPipe : public QObject
{
    Q_OBJECT
public:
    // Installs the handlers and the pipe; call before anything else of the program runs.
    static bool installHandlers();

    // Watches the pipe from the thread that makes the object (installing first if needed).
    explicit CSignalPipe(QObject *poParent = nullptr);
    ~CSignalPipe() override;

    // True when the pipe and handlers are in place.
    bool isValid() const { return m_poNotifier != nullptr; }
    // True once a termination request has arrived (also before the loop ran, and before any
    // object was made).
    static bool isRequested();

Q_SIGNALS:
    void terminationRequested(int nSignal);

private:
    void onReadable();

    QSocketNotifier *m_poNotifier = nullptr;
};
