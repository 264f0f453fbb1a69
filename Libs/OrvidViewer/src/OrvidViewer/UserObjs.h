#pragma once

#include "OrvidViewer/DSXGeoJSON.h"
#include "OrvidViewer/UserObjDB.h"

#include <QColor>
#include <QJsonDocument>
#include <QList>
#include <QObject>

// A list of user map objects written as one GeoJSON file.
class CUserObjs : public QObject
{
public:
    CUserObjs();

    void addObject(const CDSXGeoJSON &oObject);
    // Writes the list as a GeoJSON feature collection; false for an empty list (the file is
    // then left as it was) or a file that could not be written whole.
    bool saveGeoJson(const QString &strPath);
    // The document saveGeoJson writes.
    QJsonDocument toDocument() const;
    bool isChanged() const { return m_bChanged; }
    const QList<CDSXGeoJSON> &objects() const { return m_lstObjects; }

private:
    QColor m_aoDefaultColors[3];
    QList<CDSXGeoJSON> m_lstObjects;
    CUserObjDB m_oDatabase;
    bool m_bChanged = false;
};
