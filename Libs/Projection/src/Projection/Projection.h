#pragma once

#include "Projection/ProjFile.h"

#include <QString>

#include <string>

// The map side's projection service: one process-wide object that turns WGS 84 latitude and
// longitude in degrees into the projection in force (northing and easting in centimetres)
// and back. Every PROJ call of every object of this class, and the path and texts, go under
// one lock of this unit, so any thread may convert while the GUI thread switches files.
class CProjection
{
public:
    // The station's object, made on the first call over the configuration folder.
    static CProjection *instance();

    // An object over strFolder (ending with '/'): its default file and its "proj4" resource
    // folder are there. Call init() before use.
    explicit CProjection(const QString &strFolder);
    virtual ~CProjection();
    CProjection(const CProjection &) = delete;
    CProjection &operator=(const CProjection &) = delete;

    // The inverse of the station's object, for callers that take a plain function.
    static int stationInverse(double dNorthing, double dEasting, double &dLat, double &dLon);

    // Writes the default file when it is missing, reads it and builds the transform;
    // 0, or -1 when the transform cannot be built.
    int init();

    void setFilePath(const QString &strPath);
    QString filePath() const;
    // Takes the source and target texts from the file; a file that cannot be opened leaves
    // the texts as they were.
    void readProjFile(const QString &strPath);
    // 0, or -1 when PROJ refuses the texts (there is then no transform).
    int initTransform();

    // 0, or -1 when there is no transform (outputs untouched) or an output is not finite.
    int forward(double dLat, double dLon, double &dNorthing, double &dEasting);
    int inverse(double dNorthing, double dEasting, double &dLat, double &dLon);

    // "3395" for Mercator targets, "326zz"/"327zz" for UTM, else empty.
    QString getEpsgCode() const;

    // Writes "dsx_projv6.txt" beside a survey's older description ("dsx_proj.txt"); false,
    // with nothing written, when the description cannot be read or the file not written.
    static bool convertSurveyProjFile(const QString &strPath);

    bool isReady() const;
    std::string sourceCrs() const;
    std::string targetCrs() const;
    // The default file of this object.
    QString defaultFilePath() const;

    // What the default file of this class holds on its third line.
    static const char *const kDefaultTarget;

private:
    int transform(int nDirection, double dX, double dY, double &dOutX, double &dOutY);

    const QString m_strFolder;
    PJ_CONTEXT *m_pContext = nullptr;
    PJ *m_pTransform = nullptr;
    QString m_strFilePath;
    bool m_bReady = false;
    projfile::SProjTexts m_oTexts;
};
