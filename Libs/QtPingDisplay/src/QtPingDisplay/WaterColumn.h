#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVector>

enum FILE_WRITE { FILE_WRITE_NONE = 0, FILE_WRITE_PNG = 1, FILE_WRITE_JPG = 2 };

// Draws the water column of one joined "#MWC" ping as a fan under the transducer: each
// beam's samples along its angle, coloured by amplitude, gaps between neighbouring beams
// closed, bottom detections in white, mirrored so that port is on the left. One job, one
// object: made by the generator, moved to its own thread, deleted after finished().
class CWaterColumn : public QObject
{
    Q_OBJECT
public:
    explicit CWaterColumn(QByteArray oDatagram, QObject *poParent = nullptr);

    // The image the job drew; null when it stopped early.
    const QImage &image() const { return m_oImage; }
    // File name of a written image: folder, base name and the ping time in milliseconds,
    // zero-padded to 16 digits.
    static QString fileName(const QString &strFolder, const QString &strBase, qint64 nTimeMs,
                            const char *szSuffix);

signals:
    void signalWaterColumnImage(QImage nadir);
    void finished();
    void error(QString err);

public slots:
    void process();
    void setImageSize(QSize s) { m_oSize = s; }
    void setLimits(float fMin, float fMax)
    {
        m_fLow = fMin;
        m_fHigh = fMax;
    }
    void setTargetFolder(QString s) { m_strFolder = s; }
    void setFileBaseName(QString s) { m_strBaseName = s; }
    void setFileWrite(FILE_WRITE b) { m_eFileWrite = b; }
    void setImageQuality(int i) { m_nQuality = i; }

private:
    struct SPoint {
        int x = 0;
        int y = 0;
    };
    // False (and the reason logged) when the ping cannot be drawn.
    // The depth of the fan's deepest beam in metres, at least fAtLeast.
    static double fanDepth(const QList<QByteArray> &aBeams, double m, double fAtLeast);
    bool draw();
    void fillHoles();
    void writeFile(qint64 nTimeMs);

    QByteArray m_oDatagram;
    QImage m_oImage;
    int m_nSpare1 = 0;
    int m_nSpare2 = 0;
    float m_fLow = -64.0f;
    float m_fHigh = 64.0f;
    QSize m_oSize{800, 200};
    // Leftmost and rightmost x drawn per row; -1 where the row has none.
    QVector<int> m_aRowLeft;
    QVector<int> m_aRowRight;
    FILE_WRITE m_eFileWrite = FILE_WRITE_NONE;
    int m_nQuality = 70;
    QString m_strFolder;
    QString m_strBaseName;
    // Bottom detections of the last drawing, marked after the hole filling.
    QVector<SPoint> m_aDetections;
};
