/*
 * Wraps a read-only text view in a dock and adds messages to it. log() chooses the path by message
 * type: coloured types are escaped and sent as HTML, the rest go in as plain text. appendHtml()
 * takes its text as markup, so foreign text belongs in log().
 */
#include "QtAppFramework/OutputWindow.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPlainTextEdit>

COutputWindow::COutputWindow(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,
                             Qt::DockWidgetAreas eAreas)
    : CAppDockWidget(strTitle, poParent, eFlags, eAreas)
{
    // Runs after the base constructor, so the bottom area holds whatever eAreas asked for.
    setAllowedAreas(Qt::BottomDockWidgetArea);
    setContentsMargins(1, 0, 0, 0);

    auto *poOuter = new QWidget(this);
    auto *poOuterLayout = new QHBoxLayout(poOuter);
    poOuterLayout->setSpacing(0);
    poOuterLayout->setContentsMargins(0, 4, 0, 4);
    auto *poInner = new QWidget(poOuter);
    auto *poInnerLayout = new QHBoxLayout(poInner);
    poInnerLayout->setSpacing(0);
    poInnerLayout->setContentsMargins(4, 4, 4, 4);
    m_poText = new QPlainTextEdit(poInner);
    m_poText->setReadOnly(true);
    m_poText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_poText->setFont(QFont(QStringLiteral("Lato"), 8));
    poInnerLayout->addWidget(m_poText);
    poOuterLayout->addWidget(poInner);
    setWidget(poOuter);
}

// Inserts at the text cursor without starting a new paragraph, unlike the append calls.
void COutputWindow::insertPlainText(QString strText) { m_poText->insertPlainText(strText); }

void COutputWindow::appendPlainText(QString strText) { m_poText->appendPlainText(strText); }

void COutputWindow::appendHtml(QString strText) { m_poText->appendHtml(strText); }

// Messages carry text from devices and peers; they are escaped so that none of it is taken
// as markup.
void COutputWindow::log(QString strMsg, uint nMsgType)
{
    // Type 4 is shown red and type 2 orange. Escaping turns "a<b" into "a&lt;b", which the view
    // shows as "a<b" again.
    if (nMsgType == 4)
        appendHtml(QStringLiteral("<font color=\"#FF0000\">") + strMsg.toHtmlEscaped()
                   + QStringLiteral("</font>"));
    else if (nMsgType == 2)
        appendHtml(QStringLiteral("<font color=\"#FF7F00\">") + strMsg.toHtmlEscaped()
                   + QStringLiteral("</font>"));
    else
        appendPlainText(strMsg);
}
