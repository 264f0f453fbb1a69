// The survey grids' side of the window: what follows the survey manager's current survey.

#include "VDSXMainApp/MainWindow.h"

#include "VDSXRuntime/MXRuntime.h"

void CMainWindow::followCurrentSurvey(const QString &strFolder)
{
    // The link keeps the folder under its own lock; the call is safe from this thread.
    if (auto *poLink = dynamic_cast<CMXRuntime *>(m_poRuntime))
        poLink->setCurrentSurvey(strFolder);
}
