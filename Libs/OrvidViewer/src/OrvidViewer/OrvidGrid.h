#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class ColorMap;

// One survey grid loaded in the viewer.
class COrvidGrid
{
public:
    COrvidGrid(const QString &strSurveyPath, bool bRealTime);
    virtual ~COrvidGrid();
    COrvidGrid(const COrvidGrid &) = delete;
    COrvidGrid &operator=(const COrvidGrid &) = delete;

    QString surveyPath() const { return m_strSurveyPath; }
    bool isRealTime() const { return m_bRealTime; }
    // The grid's colour map for that target (0 height or depth); null when there is none.
    virtual ColorMap *getColorMap(int nLayerKind, int nColouring, int nScalar);
    // The viewer object id of the grid's terrain; 0 until the viewer made it.
    virtual uint64_t getTerrainId() const;
    // Applies the map to that target and re-colours the grid.
    virtual void setColorMap(ColorMap *poMap, int nColouring, int nLayerKind, int nScalar);
    // Re-sends the grid's legend with the viewer object's graticule colours.
    virtual void refreshLegendColors();
    // Display names of the scalar properties of the grid and of its process points.
    virtual QStringList scalarPropertyNames() const;
    virtual QStringList processPointPropertyNames() const;
    // The grid legend's object id; 0 when there is none.
    virtual uint64_t legendId() const;

private:
    QString m_strSurveyPath;
    bool m_bRealTime;
};
