#pragma once

#include <QObject>

class CMapView2D;

// Where every part of the station finds the one 2D map view; null before the map viewer is
// built and in lite mode, where none is built.
class CRaRevAzidManager : public QObject
{
    Q_OBJECT
public:
    static CRaRevAzidManager *instance();

    void setMapView(CMapView2D *poMapView) { m_poMapView = poMapView; }
    CMapView2D *getMapView() const { return m_poMapView; }

private:
    CRaRevAzidManager() = default;

    CMapView2D *m_poMapView = nullptr; // not owned
};
