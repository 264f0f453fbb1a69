#pragma once

#include <QString>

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

private:
    QString m_strSurveyPath;
    bool m_bRealTime;
};
