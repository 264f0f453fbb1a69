#pragma once

#include "QtAppFramework/AppDockWidget.h"

class QPlainTextEdit;

// A bottom dock with a read-only text view; errors are shown red and warnings orange.
class COutputWindow : public CAppDockWidget
{
    Q_OBJECT
public:
    explicit COutputWindow(const QString &strTitle, QWidget *poParent = nullptr,
                           Qt::WindowFlags eFlags = {},
                           Qt::DockWidgetAreas eAreas = Qt::AllDockWidgetAreas);

    QPlainTextEdit *textView() const { return m_poText; }

public Q_SLOTS:
    void insertPlainText(QString strText);
    void appendPlainText(QString strText);
    void appendHtml(QString strText);
    void log(QString strMsg, uint nMsgType);

private:
    QPlainTextEdit *m_poText;
};
