#pragma once

#include <QImage>
#include <QLabel>
#include <QLine>
#include <QPixmap>

// The alternative water-column dock's picture: the last water-column image, scaled into
// the widget at the top, and the port and starboard coverage limits as two lines from the
// top centre that the operator drags. Angles are radians, 0 straight down, negative to
// port; coverages are whole degrees, each positive toward its own side. GUI thread only.
class CPaintWidget : public QLabel
{
    Q_OBJECT
public:
    explicit CPaintWidget(QWidget *poParent = nullptr);
    ~CPaintWidget() override;

    // The angle of a widget point seen from the apex; false at the apex itself.
    bool angleAt(const QPoint &oPos, float &fAngle) const;
    // Where a line of that angle ends: on the circle through the canvas's bottom corners.
    QPoint pointAtAngle(float fAngle) const;
    void renderCanvas();

    const QLine &portLine() const { return m_portLine; }
    const QLine &starbLine() const { return m_starbLine; }
    int portCoverage() const { return m_nPortCoverage; }
    int starbCoverage() const { return m_nStarbCoverage; }
    bool isShowingCoverage() const { return m_bShowCoverage; }
    int dragSide() const { return m_nDragSide; }
    QLabel *tipLabel() const { return m_poTipLabel; }
    const QPixmap &canvas() const { return m_canvas; }

Q_SIGNALS:
    void signalUserSetCoverage(int nPort, int nStarboard);

public Q_SLOTS:
    void initializeCoverage(int nPort, int nStarb);
    void setPortCoverage(int nDegrees);
    void setStarbCoverage(int nDegrees);
    void setEnableShowCoverage(bool bShow);
    void setWaterImage(QImage oImage);
    void debugTrigger() { initializeCoverage(20, 20); }

protected:
    void paintEvent(QPaintEvent *poEvent) override;
    void resizeEvent(QResizeEvent *poEvent) override;
    void mousePressEvent(QMouseEvent *poEvent) override;
    void mouseMoveEvent(QMouseEvent *poEvent) override;
    void mouseReleaseEvent(QMouseEvent *poEvent) override;

private:
    QPoint apex() const { return QPoint(m_canvas.width() / 2, 0); }
    void updateDragTip(const QPoint &oGlobal, float fAngle);

    QLine m_portLine;
    QLine m_starbLine;
    int m_nDragSide = 0;
    bool m_bShowCoverage = false;
    QLabel *m_poTipLabel = nullptr;
    QPixmap m_waterImage;
    QPixmap m_canvas;
    float m_fPortAngle = 0.0f;
    float m_fStarbAngle = 0.0f;
    int m_nPortCoverage = 0;
    int m_nStarbCoverage = 0;
};
