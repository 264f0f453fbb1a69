#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>

// Draws one image row per "#MRZ" datagram: the seabed-image samples of every sounding at
// its across distance, in grey, the row moving up with each datagram. The image and the
// pixels-per-metre scales of the previous job come in and go back out.
class CSeabed : public QObject
{
    Q_OBJECT
public:
    CSeabed(QList<QByteArray> aDatagrams, QImage oImage, QObject *poParent = nullptr);

    void setHeight(int nHeight, int nRowOffset = 0)
    {
        m_nHeight = nHeight;
        m_nRowOffset = nRowOffset;
    }
    int portScale() const { return m_nPortScale; }
    int starboardScale() const { return m_nStbdScale; }
    const QImage &image() const { return m_oImage; }

signals:
    void signalSeabedImage(QImage seabedImage);
    void seabedScaling(int, int);
    void finished();
    void error(QString err);

public slots:
    void setSeabedScalingX(int nPort, int nStbd)
    {
        m_nPortScale = nPort;
        m_nStbdScale = nStbd;
    }
    void setWidth(int i) { m_nWidth = i; }
    void process();

private:
    void drawRow(const QByteArray &oDgm, int nRow);
    void updateScales(const QByteArray &oDgm);
    int columnOf(float fAcross) const;

    QList<QByteArray> m_aDatagrams;
    QImage m_oImage;
    int m_nPortScale = 0;
    int m_nStbdScale = 0;
    int m_nWidth = 1000;
    int m_nHeight = 0;
    int m_nRowOffset = 0;
};
