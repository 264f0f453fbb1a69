#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>

// Draws one image column per "#MWC" datagram: the samples of the beam nearest a chosen
// angle, top down, coloured by amplitude. The image of the previous job comes in and goes
// back out with the new columns.
class CNadir : public QObject
{
    Q_OBJECT
public:
    CNadir(QList<QByteArray> aDatagrams, QImage oImage, QObject *poParent = nullptr);

    void setLimits(float fLow, float fHigh)
    {
        m_fLow = fLow;
        m_fHigh = fHigh;
    }
    void setBeamAngle(float f) { m_fBeamAngle = f; }
    // w > 0: a null image becomes w x 1000 and drawing starts at nStartColumn.
    void setFixedWidth(int w, int nStartColumn = 0)
    {
        m_nFixedWidth = w;
        m_nStartColumn = nStartColumn;
    }
    const QImage &image() const { return m_oImage; }

signals:
    void signalNadirImage(QImage nadir);
    void finished();
    void error(QString err);

public slots:
    void process();

private:
    void drawColumn(const QByteArray &oDgm, int nColumn, int &nLargest);

    QList<QByteArray> m_aDatagrams;
    QImage m_oImage;
    float m_fLow = -64.0f;
    float m_fHigh = 64.0f;
    float m_fBeamAngle = 0.0f;
    int m_nStartColumn = 0;
    int m_nFixedWidth = 0;
};
