/*
 * Takes a snapshot of the main window's dock corners and dock options, or fixed fallbacks without
 * a window, and serves it as settings. The window is read only in the constructor; later reads and
 * writes touch just the stored array.
 */
#include "QtAppFramework/SettingsLayout.h"

#include <QMainWindow>

CSettingsLayout::CSettingsLayout(int nId, const QString &strName, QMainWindow *poMainWindow,
                                 QObject *poParent)
    : CSettingsGroup(nId, strName, poParent), m_poMainWindow(poMainWindow)
{
    // This entry is a fixed 0, since writeValue refuses its id.
    m_avValues[LayoutGroup] = 0;
    if (m_poMainWindow) {
        m_avValues[LayoutTopLeftCorner] = int(m_poMainWindow->corner(Qt::TopLeftCorner));
        m_avValues[LayoutTopRightCorner] = int(m_poMainWindow->corner(Qt::TopRightCorner));
        m_avValues[LayoutBottomRightCorner] = int(m_poMainWindow->corner(Qt::BottomRightCorner));
        m_avValues[LayoutBottomLeftCorner] = int(m_poMainWindow->corner(Qt::BottomLeftCorner));
        m_avValues[LayoutDockOptions] = int(m_poMainWindow->dockOptions());
    } else {
        m_avValues[LayoutTopLeftCorner] = int(Qt::LeftDockWidgetArea);
        m_avValues[LayoutTopRightCorner] = int(Qt::RightDockWidgetArea);
        m_avValues[LayoutBottomRightCorner] = int(Qt::BottomDockWidgetArea);
        m_avValues[LayoutBottomLeftCorner] = int(Qt::BottomDockWidgetArea);
        m_avValues[LayoutDockOptions]
            = int(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks
                  | QMainWindow::AllowTabbedDocks);
    }
    // Has to come after the values are filled, because declaring a setting also loads it from this
    // group.
    declareSettings(this, SettingCount);
}

void CSettingsLayout::settingName(int nId, const char *&pszName)
{
    // The order must match ESetting, as the id is the index; id 6 equals SettingCount and yields
    // null.
    static const char *const s_apszNames[SettingCount] = {"LayoutGroup",
                                                          "LayoutTopLeftCorner",
                                                          "LayoutTopRightCorner",
                                                          "LayoutBottomRightCorner",
                                                          "LayoutBottomLeftCorner",
                                                          "LayoutDockOptions"};
    pszName = (nId >= 0 && nId < SettingCount) ? s_apszNames[nId] : nullptr;
}

void CSettingsLayout::readValue(int nId, QVariant &rValue)
{
    if (nId >= 0 && nId < SettingCount)
        rValue = m_avValues[nId];
}

void CSettingsLayout::writeValue(int nId, QVariant &rValue)
{
    // Without a main window writes are dropped and the fallbacks stay. The pointer is only tested
    // here, not used.
    if (!m_poMainWindow || nId <= LayoutGroup || nId >= SettingCount)
        return;
    // Stored as a plain int: the text "4" becomes 4, and text that is no number becomes 0.
    m_avValues[nId] = rValue.toInt();
}
