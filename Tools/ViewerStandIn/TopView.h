#pragma once

// The stand-in's picture of its scene: a map seen from straight above, centred where the
// camera looks and as many metres high as the camera's viewport, or fitted to the objects
// while no camera was set. Water is the stand-in's one colour; everything the station made
// is drawn over it, the depth tail under the vessel.

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QTransform>

class CSceneTable;
class QPainter;

class CTopView
{
public:
    static constexpr QRgb kWater = 0x3366cc;

    explicit CTopView(const CSceneTable &oTable) : m_roTable(oTable) {}

    // Where the camera looks (metres), the metres the window's height shows and the camera's
    // turn about the vertical (radians, counter-clockwise).
    void setCamera(const QPointF &oCentre, double dViewportHeight, double dYaw);
    QImage render(const QSize &oSize) const;

private:
    QTransform viewTransform(const QSize &oSize) const;
    void paintTerrains(QPainter &oPainter, const QTransform &oView) const;
    void paintTails(QPainter &oPainter, const QTransform &oView, const QSize &oSize) const;
    void paintShapes(QPainter &oPainter, const QTransform &oView) const;
    void paintLabels(QPainter &oPainter, const QTransform &oView) const;

    const CSceneTable &m_roTable;
    bool m_bCameraSet = false;
    QPointF m_oCentre;
    double m_dViewportHeight = 1000.0;
    double m_dYaw = 0.0;
};
