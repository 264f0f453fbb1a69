/*
 * Draws the objects of a scene table as a top-down picture. render() makes one metres-to-pixels
 * transform from the camera, or from the table's bounds while no camera is set, and hands it to
 * four passes that paint over one another: terrain outlines, point buffers and trails, shapes,
 * labels. Each pass walks the table anew, leaves out what isShown() denies and maps the points
 * itself, so the painter works in plain pixels. Nothing drawn is kept between calls; the camera is
 * the one state.
 */
#include "TopView.h"

#include "SceneTable.h"

#include <QFont>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

using EKind = SSceneObject::EKind;

namespace {

// Smaller than this a cube or a model would not be seen at all.
constexpr double kMinMarkerPixels = 7.0;
// Past this a point lies so far outside that the painter's fixed-point figures would not
// hold it; such a piece is left out.
constexpr double kFarPixels = 1.0e6;

// Each run of vertices the index list names, up to its -1; without indices, all of them
// in order (a polyline) or, for a mesh, each three in turn.
std::vector<QPolygonF> runsOf(const SSceneObject &o, const QTransform &oMap)
{
    std::vector<QPolygonF> vecRuns;
    const auto &vecPoints = o.vecPoints;
    // A mesh of 7 vertices gives the triangles 0-2 and 3-5 and drops the seventh; a line of 5 has
    // a step of 5 and gives one run. The step is at least 1, or a line without vertices would loop
    // for ever.
    if (o.vecIndices.empty()) {
        const size_t nStep = o.eKind == EKind::Mesh ? 3 : std::max<size_t>(vecPoints.size(), 1);
        for (size_t i = 0; i + nStep <= vecPoints.size(); i += nStep) {
            QPolygonF oRun;
            for (size_t k = i; k < i + nStep; ++k)
                oRun << oMap.map(vecPoints[k]);
            vecRuns.push_back(oRun);
        }
        return vecRuns;
    }
    // The indices 0, 1, 2, -1, 2, 3 give a run of three and one of two: the last run needs no -1.
    // An index past the vertices is passed over and its run goes on without it.
    QPolygonF oRun;
    for (const int32_t nIndex : o.vecIndices) {
        if (nIndex < 0) {
            vecRuns.push_back(oRun);
            oRun.clear();
        } else if (static_cast<size_t>(nIndex) < vecPoints.size()) {
            oRun << oMap.map(vecPoints[static_cast<size_t>(nIndex)]);
        }
    }
    if (!oRun.isEmpty())
        vecRuns.push_back(oRun);
    return vecRuns;
}

bool isNear(const QPointF &o)
{
    // A NaN fails both comparisons and so counts as far out.
    return std::abs(o.x()) < kFarPixels && std::abs(o.y()) < kFarPixels;
}

bool isNear(const QPolygonF &oRun)
{
    return std::all_of(oRun.begin(), oRun.end(), [](const QPointF &o) { return isNear(o); });
}

// A polyline without its pieces that lie far out: a trail that began where the vessel was
// placed before its first fix still shows where it has been since.
void drawNearPieces(QPainter &oPainter, const QPolygonF &oLine)
{
    // With A and B near, C far, D and E near, A-B and D-E are drawn; both segments that touch C
    // are left out, and a near point alone between far ones draws nothing.
    QPolygonF oPiece;
    for (const QPointF &o : oLine) {
        if (isNear(o)) {
            oPiece << o;
            continue;
        }
        if (oPiece.size() > 1)
            oPainter.drawPolyline(oPiece);
        oPiece.clear();
    }
    if (oPiece.size() > 1)
        oPainter.drawPolyline(oPiece);
}

QPen penOf(const QColor &oColour, double dWidth)
{
    QPen oPen(oColour, std::clamp(dWidth, 1.0, 20.0));
    oPen.setCosmetic(true);
    return oPen;
}

QColor between(const QColor &oFrom, const QColor &oTo, double t)
{
    return QColor::fromRgbF(oFrom.redF() + (oTo.redF() - oFrom.redF()) * t,
                            oFrom.greenF() + (oTo.greenF() - oFrom.greenF()) * t,
                            oFrom.blueF() + (oTo.blueF() - oFrom.blueF()) * t);
}

} // namespace

void CTopView::setCamera(const QPointF &oCentre, double dViewportHeight, double dYaw)
{
    m_bCameraSet = true;
    m_oCentre = oCentre;
    // viewTransform() divides by this height, so zero or less becomes 1000.
    m_dViewportHeight = dViewportHeight > 0.0 ? dViewportHeight : 1000.0;
    m_dYaw = dYaw;
}

QTransform CTopView::viewTransform(const QSize &oSize) const
{
    QPointF oCentre = m_oCentre;
    double dHeight = m_dViewportHeight;
    double dYaw = m_dYaw;
    if (!m_bCameraSet) {
        const QRectF oBounds = m_roTable.bounds();
        const double dAspect = double(oSize.height()) / std::max(oSize.width(), 1);
        oCentre = oBounds.center();
        // Room for the larger need, plus a fifth: bounds 1000 m wide and 200 m high in an image of
        // 800x400 need 500 m of height for their width, so 600 m are shown. A scene without extent
        // gets 100 m.
        dHeight = std::max(100.0, 1.2 * std::max(oBounds.height(), oBounds.width() * dAspect));
        dYaw = 0.0;
    }
    const double dScale = std::max(oSize.height(), 1) / dHeight;
    // The step added last acts first on a point: shift to the centre, turn, scale, shift to the
    // middle of the image. With 800x600 pixels, 1200 m and the centre (500,1000), the point
    // (600,1000) becomes (100,0), (50,0) and then (450,300).
    QTransform oView;
    oView.translate(oSize.width() / 2.0, oSize.height() / 2.0);
    oView.scale(dScale, -dScale); // north is up
    oView.rotateRadians(-dYaw);
    oView.translate(-oCentre.x(), -oCentre.y());
    return oView;
}

QImage CTopView::render(const QSize &oSize) const
{
    QImage oImage(oSize, QImage::Format_RGB32);
    oImage.fill(kWater);
    QPainter oPainter(&oImage);
    oPainter.setRenderHint(QPainter::Antialiasing, false);
    const QTransform oView = viewTransform(oSize);
    paintTerrains(oPainter, oView);
    paintTails(oPainter, oView, oSize);
    paintShapes(oPainter, oView);
    paintLabels(oPainter, oView);
    return oImage;
}

void CTopView::paintTerrains(QPainter &oPainter, const QTransform &oView) const
{
    for (const auto &[nId, o] : m_roTable.objects()) {
        if (o.eKind != EKind::Terrain || !m_roTable.isShown(nId))
            continue;
        const QPolygonF oOutline = oView.map(QPolygonF(o.oExtent));
        if (!isNear(oOutline))
            continue;
        oPainter.setPen(penOf(o.oColour.lighter(150), 2.0));
        oPainter.setBrush(Qt::NoBrush);
        oPainter.drawPolygon(oOutline);
    }
}

void CTopView::paintTails(QPainter &oPainter, const QTransform &oView, const QSize &oSize) const
{
    const QRectF oWindow(QPointF(0.0, 0.0), QSizeF(oSize));
    for (const auto &[nId, o] : m_roTable.objects()) {
        if (o.eKind != EKind::PointBuffer || !m_roTable.isShown(nId) || o.vecPoints.empty())
            continue;
        // Coloured by depth over the range the buffer holds, as an automatic colour map.
        const auto [itMin, itMax] = std::minmax_element(o.vecDepths.begin(), o.vecDepths.end());
        // Relies on one depth for each point: the test for empty points above is then what makes
        // both iterators valid.
        const double dSpan = double(*itMax) - double(*itMin);
        const double dHalf = o.dSize / 2.0;
        for (size_t i = 0; i < o.vecPoints.size(); ++i) {
            const QPointF oAt = oView.map(o.vecPoints[i]);
            if (!oWindow.adjusted(-dHalf, -dHalf, dHalf, dHalf).contains(oAt))
                continue;
            // With depths from -60 to -20 a point at -50 gets 0.25, a quarter of the way from
            // start to end colour; equal depths all get the start colour.
            const double t = dSpan > 0.0 ? (double(o.vecDepths[i]) - *itMin) / dSpan : 0.0;
            oPainter.fillRect(QRectF(oAt.x() - dHalf, oAt.y() - dHalf, o.dSize, o.dSize),
                              between(o.oStartColour, o.oEndColour, t));
        }
    }
    for (const auto &[nId, o] : m_roTable.objects()) {
        if (o.vecHistory.size() < 2 || !m_roTable.isShown(nId))
            continue;
        const QPolygonF oTrail
            = oView.map(QPolygonF(QVector<QPointF>(o.vecHistory.begin(), o.vecHistory.end())));
        oPainter.setPen(penOf(o.oHistoryColour, o.dHistoryWidth));
        drawNearPieces(oPainter, oTrail);
    }
}

void CTopView::paintShapes(QPainter &oPainter, const QTransform &oView) const
{
    // Lines first, then the filled shapes, then the markers on top of them.
    for (const EKind eKind : {EKind::Line, EKind::Mesh, EKind::Cube, EKind::Model}) {
        for (const auto &[nId, o] : m_roTable.objects()) {
            if (o.eKind != eKind || !m_roTable.isShown(nId))
                continue;
            // Qt applies the left factor first: object to metres, then metres to pixels.
            const QTransform oMap = m_roTable.worldTransform(nId) * oView;
            oPainter.setPen(penOf(o.oColour, o.dLineWidth));
            if (eKind == EKind::Line || eKind == EKind::Mesh) {
                // A mesh lets through a little of what lies under it, the tail above all.
                QColor oFill = o.oColour;
                oFill.setAlphaF(0.35 * o.oColour.alphaF());
                oPainter.setBrush(eKind == EKind::Mesh ? QBrush(oFill) : QBrush(Qt::NoBrush));
                for (const QPolygonF &oRun : runsOf(o, oMap)) {
                    // A line can lose its far pieces; a polygon cut that way would change shape,
                    // so it is left out as a whole.
                    if (eKind == EKind::Line)
                        drawNearPieces(oPainter, oRun);
                    else if (isNear(oRun))
                        oPainter.drawPolygon(oRun);
                }
                continue;
            }
            const QPointF oAt = oMap.map(QPointF(0.0, 0.0));
            if (!isNear(oAt))
                continue;
            // The hypotenuse is how many pixels one unit of the object's x axis covers: at 0.5 a
            // cube of 40 m gets 20 pixels, one of 0.5 m the least size.
            const double dEdge
                = std::max(kMinMarkerPixels, o.dSize * std::hypot(oMap.m11(), oMap.m12()));
            // Built from place and angle alone, since the edge is already in pixels and must not
            // be scaled again.
            QTransform oMarker;
            oMarker.translate(oAt.x(), oAt.y());
            oMarker.rotateRadians(std::atan2(oMap.m12(), oMap.m11()));
            const QRectF oSquare(-dEdge / 2.0, -dEdge / 2.0, dEdge, dEdge);
            oPainter.setBrush(eKind == EKind::Cube ? QBrush(o.oColour) : QBrush(Qt::NoBrush));
            if (eKind == EKind::Cube) {
                oPainter.drawPolygon(oMarker.map(QPolygonF(oSquare)));
            } else {
                oPainter.drawLine(oMarker.map(QLineF(oSquare.topLeft(), oSquare.bottomRight())));
                oPainter.drawLine(oMarker.map(QLineF(oSquare.bottomLeft(), oSquare.topRight())));
            }
        }
    }
}

void CTopView::paintLabels(QPainter &oPainter, const QTransform &oView) const
{
    for (const auto &[nId, o] : m_roTable.objects()) {
        if ((o.eKind != EKind::Label && o.eKind != EKind::OverlayLabel) || o.strText.empty()
            || !m_roTable.isShown(nId))
            continue;
        // An overlay label's position is taken as image pixels; the camera does not move it.
        const QPointF oAt = o.eKind == EKind::OverlayLabel
                                ? o.oPosition
                                : (m_roTable.worldTransform(nId) * oView).map(QPointF(0.0, 0.0));
        if (!isNear(oAt))
            continue;
        QFont oFont = oPainter.font();
        oFont.setPixelSize(static_cast<int>(o.dSize));
        oPainter.setFont(oFont);
        oPainter.setPen(o.oColour);
        oPainter.drawText(oAt, QString::fromStdString(o.strText));
    }
}
