#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace Vorn {
namespace Orvid {
namespace QtClient {
class MessageDispatcher;
}
} // namespace Orvid
} // namespace Vorn

class ColorMap;

// The vessels of the viewer's scene: the own vessel "#INIT#" and the others by name, with
// their depth tails. Until the vessel content lands, the model only remembers the own
// vessel's position and draws nothing.
class CShipModel
{
public:
    explicit CShipModel(std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> ptrDispatcher);
    virtual ~CShipModel();
    CShipModel(const CShipModel &) = delete;
    CShipModel &operator=(const CShipModel &) = delete;

    // Easting and northing in centimetres, heading in 1/100 degree.
    virtual void updatePosition(int nX, int nY, int nHeading, const QString &strName);
    virtual void getPosition(int &nX, int &nY);
    virtual void setTailColorByGrid(bool bByGrid);
    virtual void setTailColorMap(ColorMap *poMap, int nColouring);
    virtual void setTailVisible(int nMode, bool bFlag);
    // Consecutive (easting, northing, -depth) triples in metres for the named sounder's tail.
    virtual void pushDepthTail(const std::vector<double> &vecPoints, const QString &strName);
    virtual void onShipPosition(const QByteArray &baDatagram);

    // The depth-tail display mode (0 draws no tail); any thread may read it.
    int tailMode() const { return m_nTailMode.load(); }

protected:
    std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> m_ptrDispatcher;
    std::atomic<int> m_nTailMode{0};
    int m_nX = 0;
    int m_nY = 0;
};
