/*
 * Turns constant row tables into property rows and passes their integer ranges to the settings
 * manager. addPageRows walks a table and keeps track of the current heading; addPageRow translates
 * and creates a single row, then sets its limits through setLimits. limitStoredValues reads the
 * same tables but touches no page.
 */
#include "VDSXMainApp/PropertyRows.h"

#include "PropertyBrowser/Property.h"
#include "QtAppFramework/SettingsManager.h"

#include <QCoreApplication>

namespace {
// A null row is accepted, so addPageRow can pass on its result unchecked.
void setLimits(CProperty *poRow, const SPageRow &rRow)
{
    if (!poRow || !rRow.bLimits)
        return;
    poRow->setAttribute(QStringLiteral("minimum"), rRow.nMinimum);
    poRow->setAttribute(QStringLiteral("maximum"), rRow.nMaximum);
}
} // namespace

CProperty *addPageRow(CAppPropertiesNode *poPage, const char *pszContext, int nParentGroup,
                      int nParentSetting, const SPageRow &rRow)
{
    // The tables hold plain literals, so translation happens each time a row is created and uses
    // the translators installed at that moment.
    const QString strLabel = QCoreApplication::translate(pszContext, rRow.pszLabel);
    const QString strDescription = QCoreApplication::translate(pszContext, rRow.pszDescription);
    // Any negative parent group means top level; the parent setting is then ignored.
    CProperty *poRow
        = nParentGroup < 0
              ? poPage->addProperty(rRow.nType, rRow.nGroupId, rRow.nSettingId, strLabel,
                                    strDescription, rRow.paNames, rRow.nNames)
              : poPage->addSubProperty(nParentGroup, nParentSetting, rRow.nType, rRow.nGroupId,
                                       rRow.nSettingId, strLabel, strDescription, rRow.paNames,
                                       rRow.nNames);
    setLimits(poRow, rRow);
    return poRow;
}

bool addPageRows(CAppPropertiesNode *poPage, const char *pszContext, const SPageRow *paRows,
                 int nRows, int nParentGroup, int nParentSetting)
{
    // bHeadingMissing describes the current heading only and is renewed at the next one, whereas
    // bAllHeadings stays false after the first failure. With headings A (failed) and B (made), the
    // rows of A are skipped, those of B are added, and the result is false.
    bool bHeadingMissing = false;
    bool bAllHeadings = true;
    for (int i = 0; i < nRows; ++i) {
        const SPageRow &rRow = paRows[i];
        if (rRow.nType == CPropertiesNode::TypeGroup) {
            // Headings go to the top level even when the caller named a parent, so tables cannot
            // nest them.
            bHeadingMissing = !addPageRow(poPage, pszContext, -1, -1, rRow);
            bAllHeadings = bAllHeadings && !bHeadingMissing;
            nParentGroup = rRow.nGroupId;
            nParentSetting = rRow.nSettingId;
            continue;
        }
        if (!bHeadingMissing)
            addPageRow(poPage, pszContext, nParentGroup, nParentSetting, rRow);
    }
    return bAllHeadings;
}

// Rows of other types are passed over even if they carry limits, whereas setLimits checks only
// bLimits.
void limitStoredValues(const SPageRow *paRows, int nRows)
{
    CSettingsManager *poManager = CSettingsManager::instance();
    for (int i = 0; i < nRows; ++i) {
        const SPageRow &rRow = paRows[i];
        if (rRow.nType == kInt && rRow.bLimits)
            poManager->setLimits(rRow.nGroupId, rRow.nSettingId, rRow.nMinimum, rRow.nMaximum);
    }
}
