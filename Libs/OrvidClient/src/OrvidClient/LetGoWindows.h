#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <deque>
#include <functional>
#include <map>

namespace Vorn {
namespace Orvid {
namespace QtClient {

// A viewer window goes with its process, and a viewer that died or was ended for a restart
// has taken it before its wrapper goes; Qt still unmaps it as the wrapper goes, which the
// server refuses. Refusals that name a window whose wrapper was let go are expected; every
// other error is Qt's to report. GUI thread only.
//
// The server tells of such a refusal within one exchange of the wrapper's end, long before
// the operator could have agreed to another restart: only the last few windows let go can
// still be named, and older ones are forgotten. The server may give the next viewer's window
// the id of the one let go (the next client gets the freed ids): the id stays among them, as
// the wrapper's requests about the old window may still be on their way when the new one is
// wrapped; a refusal naming it is the new window's news only once the server no longer has
// it.
//
// A window still wrapped may go at any moment too: its process dies, or is ended for a
// restart, and the station learns of it later, by the process's pipe or its exit status. The
// server's stream of events is the one that tells it in order: the first refusal naming a
// watched window is the news that it has gone. That refusal is quiet, the window is let go,
// and its owner is told after the event, so that its wrapper asks nothing more of it.
class CLetGoWindows : public QAbstractNativeEventFilter
{
public:
    static constexpr int kMaxWindows = 8;

    static CLetGoWindows &instance();

    void letGo(quint32 nWindow);
    bool isLetGo(quint32 nWindow) const;
    int count() const { return int(m_deqWindows.size()); }
    // fnGone runs once, queued on poOwner's thread, unless poOwner has gone by then; letting
    // the window go ends the watch.
    void watch(quint32 nWindow, QObject *poOwner, std::function<void()> fnGone);

    bool nativeEventFilter(const QByteArray &baType, void *pMessage, long *pnResult) override;

private:
    struct SWatch {
        QPointer<QObject> poOwner;
        std::function<void()> fnGone;
    };

    CLetGoWindows() = default;
    void remember(quint32 nWindow);
    void forget(quint32 nWindow);
    void install();

    std::deque<quint32> m_deqWindows; // oldest first
    std::map<quint32, SWatch> m_mapWatched;
};

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
