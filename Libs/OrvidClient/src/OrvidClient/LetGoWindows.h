#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QtGlobal>

#include <deque>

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
// wrapped.
class CLetGoWindows : public QAbstractNativeEventFilter
{
public:
    static constexpr int kMaxWindows = 8;

    static CLetGoWindows &instance();

    void letGo(quint32 nWindow);
    bool isLetGo(quint32 nWindow) const;
    int count() const { return int(m_deqWindows.size()); }

    bool nativeEventFilter(const QByteArray &baType, void *pMessage, long *pnResult) override;

private:
    CLetGoWindows() = default;
    void forget(quint32 nWindow);

    std::deque<quint32> m_deqWindows; // oldest first
};

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
