#pragma once

#include <QDialog>
#include <QStringList>

#include <utility>
#include <vector>

class CProjection;
class QButtonGroup;
class QPlainTextEdit;
class QTableWidget;

// "Edit object": the corner points of one plan line or polygon as a table, viewed and typed
// in geographic or projected coordinates; accept() hands them back as projected metres.
class CEditObjDlg : public QDialog
{
    Q_OBJECT
public:
    using Points = std::vector<std::pair<double, double>>; // east, north in metres

    // A null projection takes the station's.
    explicit CEditObjDlg(int nPoints, CProjection *poProjection = nullptr);
    ~CEditObjDlg() override;

    void fillPoints(const Points &vecPoints, bool bDisplayOnly);
    // Two texts per accepted point, east then north, in metres.
    const QStringList &result() const { return m_lstResult; }
    QString runtimeParams() const;
    void setRuntimeParams(const QString &strText);
    QTableWidget *table() const { return m_poTable; }
    QButtonGroup *coordinateButtons() const { return m_poButtons; }
    int coordinateSystem() const { return m_nCoordSystem; }

public Q_SLOTS:
    void onAddPoint();
    void onDeletePoint(int nRow);
    void onRadio(int nRadio);
    void accept() override;

Q_SIGNALS:
    void clicked(int nRadio);

private:
    using Values = std::vector<std::pair<double, double>>;
    // Fills the rows with the values as shown in the current system.
    void fillValues(const Values &vecValues);
    void setHeaders(const QString &strFirst, const QString &strSecond);
    void fitTable();
    // Whether (east, north) metres could be shown as degrees.
    bool toDegrees(const std::pair<double, double> &oPoint, double &dLat, double &dLon) const;

    CProjection *m_poProjection;
    Points m_vecPoints;
    int m_nPoints;
    QStringList m_lstResult;
    int m_nCoordSystem = 2;
    QTableWidget *m_poTable = nullptr;
    QPlainTextEdit *m_poRuntime = nullptr;
    QButtonGroup *m_poButtons = nullptr;
};
