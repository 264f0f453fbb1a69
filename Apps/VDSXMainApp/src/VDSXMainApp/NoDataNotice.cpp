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

bool CNoDataNotice::eventFilter(QObject *poWatched, QEvent *poEvent)
{
    if (poWatched == m_poDock && !isHidden()
        && (poEvent->type() == QEvent::Resize || poEvent->type() == QEvent::LayoutRequest
            || poEvent->type() == QEvent::Show)) {
        place();
        raise();
    }
    return QLabel::eventFilter(poWatched, poEvent);
}

// Across the top of the content, below the title bar, as high as the text needs.
void CNoDataNotice::place()
{
    const QWidget *poContent = m_poDock->widget();
    const QRect oArea = poContent ? poContent->geometry() : m_poDock->rect();
    const int nHeight
        = qMin(oArea.height(), heightForWidth(oArea.width()) > 0 ? heightForWidth(oArea.width())
                                                                 : sizeHint().height());
    setGeometry(oArea.left(), oArea.top(), oArea.width(), nHeight);
}
