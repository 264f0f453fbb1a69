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
    QWidget *poContent = m_poDock->widget();
    if (poContent && poContent->geometry() == m_oShifted)
        poContent->setGeometry(m_oNatural);
    m_oShifted = m_oNatural = QRect();
}

// The dock's layout has placed the content when its events reach this filter: the band then
// takes its strip from it.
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

// Across the top of the dock's content, below the title bar, as high as the text needs; the
// content moves down by as much, so that the band hides none of it (the axis titles at the top
// of a display, for one).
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
    // The place the dock's layout gave the content, unless this band has moved it since.
    if (poContent->geometry() != m_oShifted || m_oShifted.isNull())
        m_oNatural = poContent->geometry();
    const int nHint = heightForWidth(m_oNatural.width());
    const int nHeight = qMin(m_oNatural.height() / 2, nHint > 0 ? nHint : sizeHint().height());
    setGeometry(m_oNatural.left(), m_oNatural.top(), m_oNatural.width(), nHeight);
    m_oShifted = m_oNatural.adjusted(0, nHeight, 0, 0);
    poContent->setGeometry(m_oShifted);
}
