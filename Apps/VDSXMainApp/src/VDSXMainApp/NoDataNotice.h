#pragma once

#include <QLabel>
#include <QPointer>
#include <QRect>

class QDockWidget;

// What a display dock shows while the processing unit is silent: a band across the top of the
// dock, above its content, so that a picture that stopped moving is not taken for the sea floor
// of now. The content moves down while the band shows, so that the band hides nothing of it. One is
// made per dock; it follows the dock's size and goes where the dock goes, also when the dock
// floats.
class CNoDataNotice : public QLabel
{
    Q_OBJECT
public:
    explicit CNoDataNotice(QDockWidget *poDock);

    // "No data since <strSince>" above the dock's content.
    void showSince(const QString &strSince);
    void clear();

protected:
    bool eventFilter(QObject *poWatched, QEvent *poEvent) override;

private:
    void place();

    QDockWidget *m_poDock;
    // The content whose moves this band watches.
    QPointer<QWidget> m_poContent;
    // The content's place as the dock's layout gave it, and as this band moved it.
    QRect m_oNatural;
    QRect m_oShifted;
};
