#include "VDSXMainApp/NoDataNotice.h"

#include <QDockWidget>
#include <QEvent>

CNoDataNotice::CNoDataNotice(QDockWidget *poDock) : QLabel(poDock), m_poDock(poDock)
{
    setObjectName(QStringLiteral("noDataNotice"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    // Readable over any chart colour and any palette mode.
    setStyleSheet(QStringLiteral("QLabel#noDataNotice { background-color: rgba(160, 0, 0, 210); "
                                 "color: white; font-weight: bold; padding: 4px; }"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    poDock->installEventFilter(this);
}

void CNoDataNotice::showSince(const QString &strSince)
{
    setText(tr("No data since %1").arg(strSince));
    place();
    show();
    raise();
}

void CNoDataNotice::clear()
{
    hide();
    setText(QString());
}

// The dock's layout has placed the content when its events reach this filter: the band then
// follows it.
bool CNoDataNotice::eventFilter(QObject *poWatched, QEvent *poEvent)
{
    if (isHidden())
        return QLabel::eventFilter(poWatched, poEvent);
    const QEvent::Type eType = poEvent->type();
    const bool bDock
        = poWatched == m_poDock
          && (eType == QEvent::Resize || eType == QEvent::LayoutRequest || eType == QEvent::Show);
    // The dock's layout also places the content without an event of the dock's own.
    const bool bContent = poWatched && poWatched == m_poContent.data()
                          && (eType == QEvent::Move || eType == QEvent::Resize);
    if (bDock || bContent) {
        place();
        raise();
    }
    return QLabel::eventFilter(poWatched, poEvent);
}

// Across the top of the dock's content, below the title bar, as high as the text needs, over
// the content: the content keeps its size, since a display that is resized starts its picture
// again (the seabed image, the waterfall), and the picture of before the silence is what the
// surveyor looks back at while the unit is silent and once it sends again.
void CNoDataNotice::place()
{
    QWidget *poContent = m_poDock->widget();
    if (!poContent) {
        setGeometry(m_poDock->rect());
        return;
    }
    if (m_poContent != poContent) {
        m_poContent = poContent;
        poContent->installEventFilter(this);
    }
    const QRect oArea = poContent->geometry();
    const int nHint = heightForWidth(oArea.width());
    const int nHeight = qMin(oArea.height() / 2, nHint > 0 ? nHint : sizeHint().height());
    setGeometry(oArea.left(), oArea.top(), oArea.width(), nHeight);
}
