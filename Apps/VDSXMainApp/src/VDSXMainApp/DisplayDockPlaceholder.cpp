/*
 * Builds the family description that a placeholder dock passes to its base class, so a dock is
 * told apart by its display id and group alone.
 */
#include "VDSXMainApp/DisplayDockPlaceholder.h"

namespace {
// Sets the id and group only; the group text is read as Latin-1.
CPingDisplayDock::SFamily placeholderFamily(int nDisplayId, const char *pszGroup)
{
    CPingDisplayDock::SFamily oFamily;
    oFamily.nDisplayId = nDisplayId;
    oFamily.strGroup = QString::fromLatin1(pszGroup);
    return oFamily;
}
} // namespace

CPlaceholderDisplayDock::CPlaceholderDisplayDock(const QString &strTitle, QWidget *poParent,
                                                 Qt::WindowFlags eFlags, Qt::DockWidgetAreas eAreas,
                                                 int nDisplayId, const char *pszGroup)
    : CPingDisplayDock(strTitle, poParent, eFlags, eAreas, placeholderFamily(nDisplayId, pszGroup))
{}
