#pragma once

#include <QLabel>
#include <QPointer>

class QDockWidget;

// What a display dock shows while the processing unit is silent: a band over the top of the
// dock's content, so that a picture that stopped moving is not taken for the sea floor of now.
// The content keeps its place and size under it, and with them its picture. One is made per
// dock; it follows the dock's size and goes where the dock goes, also when the dock floats.
class CNoDataNotice : public QLabel
{
    Q_OBJECT
public:
    explicit CNoDataNotice(QDockWidget *poDock);

    // "No data since <strSince>" over the top of the dock's content.
    void showSince(const QString &strSince);
    void clear();

protected:
    bool eventFilter(QObject *poWatched, QEvent *poEvent) override;

private:
    void place();

    QDockWidget *m_poDock;
    // The content whose moves this band watches.
    QPointer<QWidget> m_poContent;
};
