#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CProjection;

namespace Vorn {
namespace Orvid {
namespace QtClient {
class MessageDispatcher;
}
} // namespace Orvid
} // namespace Vorn

// The station's planning component: the survey plan's lines and polygons, their selection,
// the active line, and job files (".asciiplan", a text format of our own). Every object is
// drawn in the viewer's "Planning" layer through the dispatcher. It tells the bridge about
// line activations with "ACTIVATE:<line>" (-1: none) on sigNotifyGUI.
//
// Viewer ids: plan object p is drawn under id p; its vertices are picked under p + 100000
// (first), p + 200000 (last), p + 500000 (the line as a whole) and 1000 * p + 400000 + k
// (vertex k), so p stays below 1000.
//
// Job file: a first line "VDSXPLAN 1", then per object a line "LINE <id> <name>" or
// "POLYGON <id> <name>", one line "<east> <north>" per vertex (metres), an optional
// "RT <text>" line, and "END".
class CPlanningLib : public QObject
{
    Q_OBJECT
public:
    struct SPlanObject {
        int nId = 0;
        bool bPolygon = false;
        QString strName;
        std::vector<double> vecPoints; // east, north pairs in metres
        QString strRuntimeParams;
    };

    explicit CPlanningLib(QObject *poParent = nullptr);
    ~CPlanningLib() override;
    CPlanningLib(const CPlanningLib &) = delete;
    CPlanningLib &operator=(const CPlanningLib &) = delete;

    virtual void openSockets(int nHelm);
    virtual void setDispatcher(std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> ptr);
    // A request text for the component (a planning-page action or a new projection path).
    virtual void Planning_request(const QString &strRequest);
    virtual void newLineArrived(const QString &strText);
    virtual void newPolygonArrived(const QString &strText);
    virtual void exportPlan();

    virtual void resetSelections();
    virtual void selectPlanObject(int nId);
    virtual bool isSelected(int nId) const;
    virtual int getNumSelected(int nKind) const;
    // -1 no plan object, 0 a line, 5 a polygon; a vertex id gives its object's kind.
    virtual int isPlanObject(uint64_t nId) const;
    // The plan object a viewer id (object or vertex) belongs to; 0 when none.
    static int planObjectOf(uint64_t nId);

    virtual bool getPoints(int nId, std::vector<double> &vecPoints, QString &strName) const;
    // Points as east, north, 0 triples in metres; id 0 takes the next free one. Returns it.
    virtual int newVornLine(const std::vector<double> &vecTriples, int nId);
    virtual int newVornPolygon(const std::vector<double> &vecTriples, int nId);
    // Moves the vertex that viewer id names to (east, north) metres; false when none.
    bool moveVertex(uint64_t nVertexId, double dEast, double dNorth);

    virtual void setColor(int nIndex, const QColor &oColor);

    // Job files.
    bool saveJob(const QString &strPath) const;
    bool openJob(const QString &strPath);
    void clearJob();

    const std::map<int, SPlanObject> &objects() const { return m_mapObjects; }

    // Set by the viewer object and the bridge; not owned.
    CProjection *m_poProjection = nullptr;
    // The active line's id, negative when no line runs.
    int m_nActiveLineId = -1;
    // The active line's heading in hundredths of a degree.
    int m_nActiveLineHeading = 0;

Q_SIGNALS:
    void sigNotifyGUI(QString strMessage);

protected:
    std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> m_ptrDispatcher;

private:
    int addObject(const std::vector<double> &vecTriples, int nId, bool bPolygon);
    int nextFreeId() const;
    void draw(const SPlanObject &oObject);
    void undraw(int nId);
    void activate(int nId);
    void deactivate();
    void deleteSelection();
    void updateHeading();
    void handleRequest(const QString &strRequest);

    std::map<int, SPlanObject> m_mapObjects;
    std::vector<int> m_vecSelected;
    QColor m_aoColors[8];
};
