#pragma once

#include "OrvidClient/OrvidSchema.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class COrvidViewer;
class ColorMap;

namespace Vorn {
namespace Orvid {
namespace QtClient {
class MessageDispatcher;
}
} // namespace Orvid
} // namespace Vorn

// One ship-track file as the grid draws it. The arrays are vectors, so their counts are
// their sizes and can never disagree with what they hold.
struct STrackLine {
    static constexpr int kNameSize = 512;
    char szName[kNameSize] = {}; // zero-terminated
    double dOriginNorth = 0.0;   // metres
    double dOriginEast = 0.0;
    std::vector<float> vecPoints; // x east, y north, z per point, relative to the origin
    std::vector<float> vecCoveragePoints;
    std::vector<int32_t> vecIndices;
    std::vector<int32_t> vecCoverageIndices;
    float afColor1[3] = {0.0f, 0.0f, 0.0f};
    float afColor2[3] = {0.0f, 0.0f, 0.0f};
    int32_t nNumber = 0;
    int32_t nValue = 0;

    int pointCount() const { return int(vecPoints.size() / 3); }
    // Stores the name cut to what the field holds with its terminating zero.
    void setName(const QByteArray &baName);
};

struct STrackLineSet {
    std::vector<STrackLine> vecLines;
    int count() const { return int(vecLines.size()); }
};

// One survey grid shown in the viewer: its grid-engine terrain in the colours of a chosen
// property, the scene's one colour legend, the attribute lists the colour-mapping pane
// offers, and the survey's ship-track lines. GUI thread only.
class COrvidGrid
{
public:
    using MessageDispatcher = Vorn::Orvid::QtClient::MessageDispatcher;
    using ColorMapData = Vantrel::Vorn::Orvid::Extensions::Quarn::ColorMapData;
    using LegendSettings = Vantrel::Vorn::Orvid::Extensions::Quarn::LegendSettings;

    struct SAttribute {
        QString strAggregation;
        QString strName;
        QString strUnit;
        int nScale = 1;
        int nSize = 4;
    };
    struct SLineEntry {
        int nKind = 0; // 0 track, 1 coverage
        uint64_t nId = 0;
        QString strKey;
        int nNumber = 0;
        int nValue = 0;
    };
    // What all grids of the process share: the one legend and the remembered height scale.
    struct SSharedState {
        uint64_t nLegendId = 0;
        uint64_t nLegendSource = 0;
        LegendSettings oSettings = initialSettings();
        float fHeightScale = 0.0f;
        static LegendSettings initialSettings();
    };
    // Where open() learns the operating mode and the helm's grid-path token.
    struct SHelmSource {
        std::function<int()> fnMode;
        std::function<QString()> fnGridPathToken;
    };

    explicit COrvidGrid(std::shared_ptr<MessageDispatcher> ptrDispatcher);
    // A grid that only knows its folder, for callers' tests; it sends nothing.
    COrvidGrid(const QString &strSurveyPath, bool bRealTime);
    virtual ~COrvidGrid();
    COrvidGrid(const COrvidGrid &) = delete;
    COrvidGrid &operator=(const COrvidGrid &) = delete;

    static SSharedState &sharedState();
    // Back to no legend and no remembered scale; for tests.
    static void resetSharedState();
    static void setHelmSource(SHelmSource oSource);

    uint64_t open(const QString &strSurveyPath, const QString &strTerrainName, bool bMoveCamera);
    void createTerrain(int nSlot);
    void refreshTerrain(int nSlot);
    // The grid's colour map for that target (0 height or depth); null for other targets.
    virtual ColorMap *getColorMap(int nTarget, int nCategory, int nIndex);
    // Applies the map to that target (0 height or depth, 1, 2) and re-colours the grid.
    virtual void setColorMap(ColorMap *poMap, int nCategory, int nTarget, int nIndex);
    void applyColorMap(int nSlot);
    void updatePropertyRange(float fMin, float fMax, const QString &strProperty);
    void getValueRange(float &fMin, float &fMax) const;
    void setScale(int nScaleType, int nLevel);
    void setTerrainKind(const QString &strKind);
    void setTerrainStatistic(const QString &strStatistic);
    void buildAttributeLists();
    QList<SAttribute> gridAttributes() const { return m_lstGridAttributes; }
    QList<SAttribute> pointAttributes() const { return m_lstPointAttributes; }
    ColorMapData lastColorMapData() const { return m_oLastColorMapData; }
    void setActive(bool bActive);
    bool isActive() const { return m_bActive; }
    void setCenter(double dX, double dY);
    // False until the viewer reported the survey's extent.
    bool getCenter(double &dX, double &dY) const;
    QString surveyPath() const { return m_strSurveyPath; }
    QString terrainName() const { return m_strTerrainName; }
    QString propertyName() const { return m_strPropertyName; }
    bool moveCamera() const { return m_bMoveCamera; }
    // Opened as the real-time grid of the survey being logged.
    bool isRealTime() const { return m_bRealTime; }
    void setRealTime(bool bRealTime) { m_bRealTime = bRealTime; }
    void setTrackLines(const STrackLineSet &oSet);
    int setTrackLineColor(const QColor &oColor);
    int setTrackLineWidth(int nWidth);
    QColor trackLineColor() const { return m_oTrackLineColor; }
    int trackLineWidth() const { return m_nTrackLineWidth; }
    void setTracksVisible(bool bVisible);
    void setCoverageVisible(bool bVisible);
    QString getTrackLine(uint64_t nId, int &nNumber, int &nValue) const;
    uint64_t findTrackLine(const QString &strText) const;
    const std::vector<SLineEntry> &trackLines() const { return m_vecTrackLines; }
    const std::vector<SLineEntry> &coverageLines() const { return m_vecCoverageLines; }
    void setLegendColor(const QColor &oColor);
    static void updateLegendColors();
    void removeTerrain();
    void removeFromViewer();
    // The viewer object id of the grid's terrain; 0 until one was made.
    virtual uint64_t getTerrainId() const;
    // Re-sends the grid's legend with the viewer object's graticule colours.
    virtual void refreshLegendColors();
    // Display names of the scalar properties of the grid and of its process points.
    virtual QStringList scalarPropertyNames() const;
    virtual QStringList processPointPropertyNames() const;
    // The grid legend's object id; 0 when there is none.
    virtual uint64_t legendId() const;
    // What the viewer is sent for a map of this grid; bHeight: for depths shown as heights.
    ColorMapData colorMapData(const ColorMap &oMap, bool bHeight, bool bAutoRange) const;

private:
    template <class T>
    void send(const T &oMessage);
    void sendTerrain();
    void sendLegend(int nSlot);
    uint64_t sendTrackLine(const STrackLine &oLine);
    void sendCoverageLine(const STrackLine &oLine);
    ColorMap *slotMap(int nSlot) const;
    void applyRangeToSlot(int nSlot, float fMin, float fMax);
    void removeViewerObject(uint64_t nId);
    void gridColours(QColor &oFirst, QColor &oSecond) const;

    std::shared_ptr<MessageDispatcher> m_ptrDispatcher;
    bool m_bTerrainCreated = false;
    uint64_t m_nTerrainId = 0;
    COrvidViewer *m_poViewer = nullptr;
    QString m_strSurveyPath;
    QString m_strTerrainName;
    QString m_strPropertyName;
    QString m_strSurveyName;
    bool m_bMoveCamera = false;
    bool m_bActive = false;
    double m_dCenterX = 0.0;
    double m_dCenterY = 0.0;
    bool m_bCenterKnown = false;
    bool m_bTerrainRemoved = false;
    int m_nCurrentSlot = -1;
    QString m_strTerrainKind = QStringLiteral("z");
    QString m_strTerrainStatistic = QStringLiteral("Min");
    QList<SAttribute> m_lstGridAttributes;
    QList<SAttribute> m_lstPointAttributes;
    std::vector<SLineEntry> m_vecTrackLines;
    std::vector<SLineEntry> m_vecCoverageLines;
    // Lines drawn again for a file that already has an entry: removed with the grid.
    std::vector<uint64_t> m_vecUnlistedLines;
    QColor m_oTrackLineColor;
    int m_nTrackLineWidth = 2;
    std::unique_ptr<ColorMap> m_ptrCurrentMap;
    std::vector<std::unique_ptr<ColorMap>> m_vecSlots;
    std::unique_ptr<ColorMap> m_ptrTarget1Map;
    std::unique_ptr<ColorMap> m_ptrTarget2Map;
    int m_anCategory[3] = {0, 0, 0};
    int m_anIndex[3] = {0, 0, 0};
    float m_fValueMin = 0.0f;
    float m_fValueMax = 0.0f;
    ColorMapData m_oLastColorMapData = initialColorMapData();
    bool m_bRealTime = false;

    static ColorMapData initialColorMapData();
};
