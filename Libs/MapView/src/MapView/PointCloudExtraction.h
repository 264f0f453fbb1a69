#pragma once

#include "OrvidClient/OrvidSchema.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CProjection;
class CHelperProcess;
class QIODevice;
class QTimer;

// The waits of an extraction. The defaults are the station's; tests use short ones.
struct SExtractionTimings {
    int nPollMs = 3000;             // between looks at the generator
    int nMaxPolls = 600;            // a generator still running after this many is given up
    int nIndexerTimeoutMs = 600000; // the coverage indexer's run
};

// What an extraction calls outside itself. Empty members take the station's own.
struct SExtractionParts {
    std::function<QString()> fnSurveyName;
    std::function<QString()> fnCurrentSurvey;
    std::function<QString()> fnRawDataRoot;
    std::function<CProjection *()> fnProjection;
    // A folder dialog: title, start folder; the chosen folder, empty on Cancel.
    std::function<QString(const QString &, const QString &)> fnChooseFolder;
    // Hands one file's points (east m, north m, value per point) to the viewer.
    std::function<void(const std::vector<double> &, bool)> fnShowPoints;
    QString strWorkFolder; // empty: the temporary folder's "VTPoint"
};

// What a reading of point lines passed over, kept over the files of one extraction.
struct SPointTally {
    qint64 nSkipped = 0; // lines that gave no point: too long, not numbers, not projectable
    qint64 nBytes = 0;   // bytes read
    bool bCut = false;   // the reading stopped at the byte bound with more in the file
};

// Turns a polygon selected in the 3D view into a point cloud shown there: finds the raw files
// whose coverage meets the polygon's bounding rectangle, has the point-cloud generator crop
// them to it, waits for the generator, and reads its CSV points into the viewer. One
// extraction runs at a time.
class CPointCloudExtraction : public QObject
{
    Q_OBJECT
public:
    static const char *const kLoadingText;
    static const char *const kNoPointsText;
    static const int kDefaultMaxPoints = 10000000;
    // The bytes of point files read and projected between two turns of the event loop: some
    // tens of milliseconds of the window's thread.
    static constexpr qint64 kSliceBytes = 1024 * 1024;
    static constexpr int kMaxPointLineBytes = 256;

    // The line a reading stopped within, kept for the reading's next slice of the same file.
    struct SOpenLine {
        std::array<char, kMaxPointLineBytes> acBytes{};
        qint64 nLength = 0;
        bool bLong = false; // longer than a point line: its rest is passed over
        bool bOpen = false; // bytes of a line whose end has not come yet
    };

    explicit CPointCloudExtraction(SExtractionParts oParts = {},
                                   const SExtractionTimings &oTimings = {},
                                   QObject *poParent = nullptr);
    ~CPointCloudExtraction() override;

    // Starts an extraction; false when it ended at once (refused, cancelled or failed).
    bool getPointsFromGrid(const std::vector<Vantrel::Vorn::Orvid::PositionData> &vecPolygon);
    // Looks at the generator and, once it has ended, starts reading its output: in slices of
    // kSliceBytes, the event loop turning between them, each file's points shown when it is read.
    void gePointData();
    bool isRunning() const { return m_bRunning; }
    QString workFolder() const { return m_strWorkFolder; }
    QString outputFolder() const { return m_strWorkFolder + QStringLiteral("/output"); }

    // Whether the segment (x0, y0)-(x1, y1) lies within or meets the rectangle {minX, minY,
    // maxX, maxY} (all centimetres).
    static bool segmentSelects(const std::array<double, 4> &adRect, double dX0, double dY0,
                               double dX1, double dY1);
    // Whether a coverage file's JSON selects its raw file: 1 selected, 0 not, -1 not a JSON
    // object, -2 an empty object. Coordinates that are not two numbers are skipped.
    static int coverageSelects(const QByteArray &baJson, CProjection *poProjection,
                               const std::array<double, 4> &adRect, bool *pbExamined = nullptr);
    // Reads "lat,lon,value" lines while the counter is at most the limit, appending east m,
    // north m, value. Lines of fewer fields, fields that are not finite numbers, lines longer
    // than kMaxPointLineBytes and failed projections give no point and are counted in the
    // tally. The bytes read, over all readings with the same tally, stop at byteBound(nLimit):
    // a damaged file (one line of gigabytes) is not read to its end on the caller's thread.
    static void readPointLines(QIODevice &oDevice, CProjection *poProjection, qint64 nLimit,
                               qint64 &nCounter, std::vector<double> &vecPoints,
                               SPointTally *poTally = nullptr);
    // readPointLines in slices: reads at most nSliceBytes more of the device, the line it stops
    // within kept in oLine. True when the device's reading is done (its end, the limit or the
    // byte bound), its last line counted; false when the slice's bytes ran out before.
    static bool readPointSlice(QIODevice &oDevice, CProjection *poProjection, qint64 nLimit,
                               qint64 &nCounter, std::vector<double> &vecPoints,
                               SPointTally &oTally, SOpenLine &oLine, qint64 nSliceBytes);
    static qint64 byteBound(qint64 nLimit);
    // The point limit: MAXPOINTS when it is within 1000000 to 20000000, else the default.
    static qint64 pointLimit();

Q_SIGNALS:
    void sigSetStatusText(QString strText, int nDly);
    // The extraction ended; true when the generator's output was read.
    void extractionFinished(bool bRead);

private:
    QString rawFolder();
    void end(bool bRead);
    void clearFiles(const QString &strFolder);
    void startIndexer();
    // The wait cursor, once for the run (end() takes it back).
    void waitCursor();
    // Ends a running indexer at once (its run is given up).
    void stopIndexer();
    // The extraction once the coverage index is there: the files, the crop, the generator.
    bool extractFromCoverage();
    // Ends the run that cannot go on: strLog to the log, strStatus to the status line.
    bool fail(const QString &strLog, const QString &strStatus);
    // The status line after the points were read, when some lines gave none.
    void tellSkipped(const SPointTally &oTally);
    // One slice of the reading under way; the next one is queued behind what waits in the
    // event loop, or the run ends.
    void readSlice();
    // Opens the reading's next file; false when none is left.
    bool openNextFile();

    SExtractionParts m_oParts;
    SExtractionTimings m_oTimings;
    QString m_strWorkFolder;
    bool m_bRunning = false;
    bool m_bCursorSet = false;
    qint64 m_nGeneratorPid = -1;
    int m_nPolls = 0;
    // The run under way: its raw folder and selected rectangle (cm) and corners (m).
    QString m_strRaw;
    std::array<double, 4> m_adRectCm{};
    std::array<std::array<double, 2>, 4> m_aadCorners{};
    CHelperProcess *m_poIndexer = nullptr;
    QTimer *m_poIndexerBound = nullptr;
    // The reading of the generator's output under way, null when none; a slice queued for an
    // earlier reading (ended meanwhile) finds another number and does nothing.
    struct SReading;
    std::unique_ptr<SReading> m_ptrReading;
    quint64 m_nReading = 0;
};
