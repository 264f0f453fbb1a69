#pragma once

#include <QImage>
#include <QMap>
#include <QObject>
#include <QString>

// Writes queued images as JPG files, one per process() call, the smallest name first.
class CFileWriter : public QObject
{
    Q_OBJECT
public:
    explicit CFileWriter(QObject *poParent = nullptr) : QObject(poParent) {}

signals:
    void finished();

public slots:
    void addImage(QString strFullFileName, QImage oImage);
    void process();
    void setImageQuality(int i) { m_nQuality = i; }

private:
    QMap<QString, QImage> m_aImages;
    int m_nQuality = 70;
};
