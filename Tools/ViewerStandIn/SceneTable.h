#pragma once

// The stand-in's copy of the scene the station builds: every object it was told to make,
// with what a top-down picture needs of it (place, turn, parent, layer, colour, geometry),
// kept up to date from the station's messages. Positions are metres, east and north.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SSceneObject {
    enum class EKind { Cube, Line, Mesh, Model, PointBuffer, Label, OverlayLabel, Terrain };
    EKind eKind = EKind::Cube;
    uint64_t nParent = 0; // 0: none
    std::string strLayer;
    bool bVisible = true;
    QPointF oPosition;
    double dYaw = 0.0; // radians, counter-clockwise seen from above
    QPointF oScale{1.0, 1.0};
    QColor oColour{128, 128, 128};
    double dLineWidth = 1.0;
    double dSize = 0.5; // cube edge (m), point size or text size (px)
    // Line and mesh vertices in the object's own frame; a point buffer's points in metres.
    std::vector<QPointF> vecPoints;
    std::vector<float> vecDepths; // a point buffer's z, one per point
    std::vector<int32_t> vecIndices;
    QColor oStartColour{255, 0, 0};
    QColor oEndColour{0, 0, 255};
    std::string strText;
    QRectF oExtent; // a grid terrain's extent
    // The trail of a position history: where the object was, oldest first.
    bool bHistory = false;
    std::vector<QPointF> vecHistory;
    size_t nHistoryLimit = 1000;
    QColor oHistoryColour{192, 192, 192};
    double dHistoryWidth = 2.0;
};

class CSceneTable
{
public:
    // Points a point buffer keeps at most, whatever capacity the station asks for.
    static constexpr size_t kMaxBufferPoints = 200000;

    // Takes one message body by the message's short name; true when the picture changed.
    // A body that does not decode changes nothing.
    bool apply(const std::string &strShort, const std::vector<uint8_t> &vecBody);
    // The extent the stand-in reports for every grid terrain it is asked to load.
    void setSurveyExtent(const QRectF &oExtent) { m_oSurveyExtent = oExtent; }

    const std::map<uint64_t, SSceneObject> &objects() const { return m_mapObjects; }
    // Shown: itself, its layer and every parent up the chain.
    bool isShown(uint64_t nId) const;
    // From the object's frame to metres.
    QTransform worldTransform(uint64_t nId) const;
    // What the shown objects cover, in metres; empty without any.
    QRectF bounds() const;

private:
    bool applyObjectChange(const std::string &strShort, const std::vector<uint8_t> &vecBody);
    bool applyUpdate(const std::string &strShort, const std::vector<uint8_t> &vecBody);
    bool applyQuarn(const std::string &strShort, const std::vector<uint8_t> &vecBody);
    void moveObject(uint64_t nId, const QPointF &oTo);
    void setProperties(SSceneObject &o, const std::map<std::string, std::string> &mapProperties);
    void destroy(uint64_t nId);
    SSceneObject *find(uint64_t nId);

    std::map<uint64_t, SSceneObject> m_mapObjects;
    std::map<std::string, bool> m_mapLayers;
    QRectF m_oSurveyExtent;
};
