/*
 * Shows an image with two coverage lines that the user can drag with the left mouse button. Angles
 * are in radians from straight down, negative to port and positive to starboard, while coverages
 * are whole degrees. A press picks the side, moves change its angle and request a repaint, and the
 * release reports both coverages. Painting goes through an off-screen canvas that is redrawn at
 * each paint event.
 */
#include "QtPingDisplay/PaintWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegreesPerRadian = 57.29578f;

QPen linePen(Qt::GlobalColor eColour, int nWidth)
{
    return QPen(QBrush(eColour), nWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

CPaintWidget::CPaintWidget(QWidget *poParent)
    : QLabel(poParent), m_poTipLabel(new QLabel(nullptr, Qt::ToolTip)), m_canvas(size())
{
    m_canvas.fill(Qt::transparent);
}

// The tip label has no parent: it floats over everything as a tool tip.
CPaintWidget::~CPaintWidget() { delete m_poTipLabel; }

bool CPaintWidget::angleAt(const QPoint &oPos, float &fAngle) const
{
    const int dx = oPos.x() - m_canvas.width() / 2;
    // Measured from the top centre: 30 right and 40 down gives a distance of 50 and asin(0.6),
    // about 0.64 radians.
    const double d = std::sqrt(double(dx) * dx + double(oPos.y()) * oPos.y());
    // At the apex there is no direction at all.
    if (!(d > 0.0))
        return false;
    fAngle = std::asin(float(dx) / float(d));
    return true;
}

QPoint CPaintWidget::pointAtAngle(float fAngle) const
{
    const int nHalf = m_canvas.width() / 2;
    const double H = m_canvas.height();
    // R is the distance from the top centre to a bottom corner, so a line reaches the canvas edge
    // at any downward angle. On an 800 x 300 canvas R is 500, and angle 0 ends at (400, 500),
    // clipped below.
    const int R = int(std::sqrt(H * H + double(nHalf) * nHalf));
    return QPoint(int(std::sin(fAngle) * float(R) + float(nHalf)),
                  int(std::cos(fAngle) * float(R)));
}

void CPaintWidget::initializeCoverage(int nPort, int nStarb)
{
    setPortCoverage(nPort);
    setStarbCoverage(nStarb);
}

void CPaintWidget::setPortCoverage(int nDegrees)
{
    m_nPortCoverage = nDegrees;
    // Port coverage is given as a positive number but lies at a negative angle: 60 degrees becomes
    // about -1.05.
    m_fPortAngle = -float(nDegrees) * kPi / 180.0f;
    m_portLine = QLine(apex(), pointAtAngle(m_fPortAngle));
    update();
}

void CPaintWidget::setStarbCoverage(int nDegrees)
{
    m_nStarbCoverage = nDegrees;
    m_fStarbAngle = float(nDegrees) * kPi / 180.0f;
    m_starbLine = QLine(apex(), pointAtAngle(m_fStarbAngle));
    update();
}

void CPaintWidget::setEnableShowCoverage(bool bShow)
{
    m_bShowCoverage = bShow;
    update();
}

// Requests no repaint; the image appears with the next paint event.
void CPaintWidget::setWaterImage(QImage oImage) { m_waterImage = QPixmap::fromImage(oImage); }

void CPaintWidget::renderCanvas()
{
    m_canvas.fill(Qt::transparent);
    QPainter oPainter(&m_canvas);
    if (!m_waterImage.isNull())
        oPainter.drawPixmap(
            0, 0,
            m_waterImage.scaled(m_canvas.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Worked out again at each paint, because the end points depend on a canvas size that may have
    // changed.
    m_portLine = QLine(apex(), pointAtAngle(m_fPortAngle));
    m_starbLine = QLine(apex(), pointAtAngle(m_fStarbAngle));
    if (!m_bShowCoverage)
        return;
    const struct {
        const QLine &oLine;
        Qt::GlobalColor eColour;
    } aLines[] = {{m_portLine, Qt::red}, {m_starbLine, Qt::green}};
    for (const auto &o : aLines) {
        // The wider black line goes first and leaves a dark edge on both sides of the coloured
        // one.
        oPainter.setPen(linePen(Qt::black, 5));
        oPainter.drawLine(o.oLine);
        oPainter.setPen(linePen(o.eColour, 3));
        oPainter.drawLine(o.oLine);
    }
}

void CPaintWidget::paintEvent(QPaintEvent *)
{
    renderCanvas();
    QPainter oPainter(this);
    oPainter.drawPixmap(0, 0, m_canvas);
}

void CPaintWidget::resizeEvent(QResizeEvent *poEvent)
{
    QLabel::resizeEvent(poEvent);
    // The new pixmap starts with undefined contents; renderCanvas() clears it before it is shown.
    m_canvas = QPixmap(width(), height());
    update();
}

void CPaintWidget::mousePressEvent(QMouseEvent *poEvent)
{
    if (poEvent->button() != Qt::LeftButton || !m_bShowCoverage)
        return;
    // 1 is port, 2 is starboard and 0 means no drag; the exact middle counts as port.
    m_nDragSide = poEvent->pos().x() > m_canvas.width() / 2 ? 2 : 1;
    update();
}

void CPaintWidget::mouseMoveEvent(QMouseEvent *poEvent)
{
    if (m_nDragSide == 0)
        return;
    float fAngle = 0.0f;
    // The apex gives no direction: the lines stay where they are.
    if (!angleAt(poEvent->pos(), fAngle))
        return;
    if (m_nDragSide == 1) {
        // Neither line can be dragged past the other. The conversion to degrees drops the
        // fraction: -0.5 radians is 28.6 and gives 28.
        m_fPortAngle = std::min(m_fStarbAngle, fAngle);
        m_nPortCoverage = int(m_fPortAngle * -kDegreesPerRadian);
    } else {
        m_fStarbAngle = std::max(m_fPortAngle, fAngle);
        m_nStarbCoverage = int(m_fStarbAngle * kDegreesPerRadian);
    }
    update();
    updateDragTip(poEvent->globalPos(), fAngle);
}

void CPaintWidget::updateDragTip(const QPoint &oGlobal, float fAngle)
{
    const float fDegrees = fAngle * 180.0f / kPi;
    const QString strText = m_nDragSide == 1
                                ? tr("Port coverage:") + QString::number(-fDegrees, 'f', 0)
                                : tr("Starboard coverage:") + QString::number(fDegrees, 'f', 0);
    m_poTipLabel->move(oGlobal + QPoint(0, 15));
    m_poTipLabel->setText(strText);
    if (m_poTipLabel->isHidden())
        m_poTipLabel->show();
}

void CPaintWidget::mouseReleaseEvent(QMouseEvent *)
{
    // Reported once per drag, and only if a press had started one.
    if (m_nDragSide != 0)
        Q_EMIT signalUserSetCoverage(m_nPortCoverage, m_nStarbCoverage);
    m_poTipLabel->hide();
    m_nDragSide = 0;
    update();
}
