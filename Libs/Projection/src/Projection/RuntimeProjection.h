#pragma once

#include "Projection/ProjFile.h"

#include <QString>

#include <cstddef>
#include <string>

namespace DSXProj {

// The real-time side's projection: one object per owner (the runtime link, the ping-display
// state machine), which re-reads a projection file only when its content changed, so owners
// may hand it the same path at every survey or projection message. All objects share one
// PROJ lock of their own, apart from the map side's. The path, texts and hash are the
// owner's: it calls readProjFile and initTransform from one thread.
class CProjection
{
public:
    // Over the configuration folder's default file.
    CProjection();
    // Over strFolder (ending with '/'): its default file and its "proj4" resource folder.
    explicit CProjection(const QString &strFolder);
    // Over strFolder's resources with strFile read and its transform built; the folder's
    // default file is neither read nor written. For a file to be tried before it is taken.
    CProjection(const QString &strFolder, const QString &strFile);
    virtual ~CProjection();
    CProjection(const CProjection &) = delete;
    CProjection &operator=(const CProjection &) = delete;

    // True when the file was read: its hash differs from the last one read (or the stored
    // hash is 0). A file that cannot be opened keeps the texts but counts as a change once.
    bool readProjFile(const QString &strPath);
    // 0, or -1 when PROJ refuses the texts (there is then no transform).
    int initTransform();

    // Degrees to target units (centimetres): 0, or -1 when there is no transform (outputs
    // untouched) or an output is not finite. bLock takes the class lock; without it the
    // caller makes sure no initTransform of this object runs at the same time.
    int forward(double dLat, double dLon, double &dNorthing, double &dEasting, bool bLock = true);
    // n positions at once under one lock, each as forward() would give it; pnResults (may be
    // null) gets each one's 0 or -1. Returns how many gave 0.
    std::size_t forward(std::size_t nCount, const double *pdLat, const double *pdLon,
                        double *pdNorthing, double *pdEasting, int *pnResults, bool bLock = true);
    int inverse(double dNorthing, double dEasting, double &dLat, double &dLon);

    // Trades file, texts, hash and transform with oOther, made over the same folder, in one
    // step under the class lock: a forward on another thread sees the one or the other.
    void swap(CProjection &oOther);

    // Low 32 bits of the 64-bit FNV-1a hash of the file read as text; -1 when unreadable.
    static int fileHash(const QString &strPath);

    QString filePath() const { return m_strFilePath; }
    void setFilePath(const QString &strPath) { m_strFilePath = strPath; }
    bool isReady() const { return m_bReady; }
    // The unit the transform puts positions in, as PROJ states it (a factor of 0 and no name
    // when there is no transform); owners expect centimetres.
    const projfile::SUnit &targetUnit() const { return m_oUnit; }
    int storedHash() const { return m_nFileHash; }
    const std::string &sourceCrs() const { return m_oTexts.strSource; }
    const std::string &targetCrs() const { return m_oTexts.strTarget; }
    QString defaultFilePath() const;
    const QString &folder() const { return m_strFolder; }

    // What the default file of this class holds on its third line.
    static const char *const kDefaultTarget;

private:
    int forwardOne(double dLat, double dLon, double &dNorthing, double &dEasting);

    const QString m_strFolder;
    PJ_CONTEXT *m_pContext = nullptr;
    PJ *m_pTransform = nullptr;
    QString m_strFilePath;
    bool m_bReady = false;
    projfile::SProjTexts m_oTexts;
    int m_nFileHash = 0;
    projfile::SUnit m_oUnit;
};

} // namespace DSXProj
