#include "Graphics/GfxDockWidget.h"
#include "Graphics/GfxVpViewport.h"
#include "Graphics/GfxWidget.h"

#include "PropertyBrowser/Property.h"
#include "PropertyBrowser/PropertyManager.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {
// A viewport that records the widget's calls and answers refresh as told.
class CRecordingViewport : public CGfxVpViewport
{
public:
    bool isMultiple() const override { return false; }
    void clear(bool) override {}
    void render() override { ++m_nRenders; }
    bool refresh(bool) override
    {
        ++m_nRefreshes;
        return m_bDue;
    }
    void setWindowRegion(int x, int y, int w, int h) override
    {
        CGfxVpViewport::setWindowRegion(x, y, w, h);
        ++m_nRegions;
    }

    bool m_bDue = false;
    int m_nRefreshes = 0;
    int m_nRenders = 0;
    int m_nRegions = 0;
};

// Counts the repaints the widget asks for instead of scheduling them.
class CCountingWidget : public CGfxWidget
{
public:
    int m_nPaintRequests = 0;

protected:
    void requestPaint() override { ++m_nPaintRequests; }
};

TEST(GfxWidget, RefreshProtocol)
{
    // The viewport outlives the widget that shows it, as a display's do.
    CRecordingViewport oViewport;
    CCountingWidget oWidget;
    const QTimer *poTimer = oWidget.getRefreshTimer();
    EXPECT_TRUE(poTimer->isSingleShot());
    EXPECT_FALSE(poTimer->isActive());

    // No viewport: nothing to ask, no repaint unless forced; the timer is re-armed.
    oWidget.onRefresh(false);
    EXPECT_EQ(0, oWidget.m_nPaintRequests);
    EXPECT_TRUE(poTimer->isActive());
    EXPECT_EQ(1000, poTimer->interval());
    oWidget.onRefresh(true);
    EXPECT_EQ(1, oWidget.m_nPaintRequests);

    // Hidden: the viewport is never asked.
    oViewport.m_bDue = true;
    oWidget.setViewport(&oViewport);
    oWidget.onRefresh(false);
    EXPECT_EQ(0, oViewport.m_nRefreshes);
    EXPECT_EQ(1, oWidget.m_nPaintRequests);

    oWidget.show();
    oWidget.onRefresh(false);
    EXPECT_EQ(1, oViewport.m_nRefreshes);
    EXPECT_EQ(2, oWidget.m_nPaintRequests);
    oViewport.m_bDue = false;
    oWidget.onRefresh(false);
    EXPECT_EQ(2, oViewport.m_nRefreshes);
    EXPECT_EQ(2, oWidget.m_nPaintRequests);

    // A new interval applies from the next arming; one pending timeout at a time.
    oWidget.setRefreshInterval(300);
    EXPECT_EQ(1000, poTimer->interval());
    oWidget.onRefresh(false);
    EXPECT_EQ(300, poTimer->interval());
    EXPECT_TRUE(poTimer->isActive());
    oWidget.stopRefreshTimer();
    EXPECT_FALSE(poTimer->isActive());
}

TEST(GfxWidget, TimerDrivesTheRefresh)
{
    CRecordingViewport oViewport;
    CCountingWidget oWidget;
    oViewport.m_bDue = true;
    oWidget.setViewport(&oViewport);
    oWidget.show();
    oWidget.setRefreshInterval(5);
    oWidget.startRefreshTimer(true);
    ASSERT_NE(nullptr, oWidget.getClearTimer());
    EXPECT_EQ(60000, oWidget.getClearTimer()->interval());
    // Each refresh paints; a slow run (sanitizers, a busy machine) paints slowly, and the
    // suite's bound waits for it.
    EXPECT_TRUE(vdsxtest::waitFor([&]() { return oViewport.m_nRefreshes >= 3; }));
    oWidget.stopRefreshTimer();
    EXPECT_EQ(oViewport.m_nRefreshes, oWidget.m_nPaintRequests);
    EXPECT_TRUE(oWidget.getClearTimer()->isActive());
}

// A viewport destroyed before the widget showing it: the widget drops it rather than calling
// into it when it refreshes, paints, or releases its context at the end.
TEST(GfxWidget, ViewportDestroyedFirstIsDropped)
{
    CCountingWidget oWidget;
    auto pViewport = std::make_unique<CRecordingViewport>();
    pViewport->m_bDue = true;
    oWidget.setViewport(pViewport.get());
    oWidget.show();
    oWidget.onRefresh(false);
    EXPECT_EQ(1, pViewport->m_nRefreshes);
    EXPECT_EQ(pViewport.get(), oWidget.getViewport());

    pViewport.reset();
    EXPECT_EQ(nullptr, oWidget.getViewport());
    oWidget.onRefresh(false);
    EXPECT_EQ(1, oWidget.m_nPaintRequests);
    oWidget.repaint();
    // The widget's destructor (its context going) must not reach the viewport either; the
    // sanitizer builds check that.
}

// A display dock with one colour and one number setting in group "Test".
class CTestDock : public CGfxDockWidget
{
    Q_OBJECT
public:
    enum { kColorId = 1, kWidthId = 2 };

    CTestDock() : CGfxDockWidget(QStringLiteral("Test")), m_oManager(this)
    {
        m_nDisplayId = 7;
        m_poColor = m_oManager.addProperty(QMetaType::QColor, QStringLiteral("Line"));
        m_poWidth = m_oManager.addProperty(QMetaType::Int, QStringLiteral("Width"));
        m_mapSettings[{7, kColorId}]
            = SDisplaySetting{QStringLiteral("LineColor"), SDisplaySetting::kColor,
                              QVariant(0xFF0000FFu), m_poColor, false};
        m_mapSettings[{7, kWidthId}] = SDisplaySetting{QStringLiteral("LineWidth"),
                                                       SDisplaySetting::kInt, 1, m_poWidth, false};
    }
    // Reads the dock's keys from its group, as the display docks do on load.
    void load()
    {
        QSettings oFile(getDisplaySettingsPath(), QSettings::IniFormat);
        oFile.beginGroup(QStringLiteral("Test"));
        for (int nId : {kColorId, kWidthId}) {
            const QString strKey = m_mapSettings[{7, nId}].strKey;
            if (oFile.contains(strKey))
                setSavedSetting(nId, oFile.value(strKey));
        }
    }
    void applySettings() override { ++m_nApplied; }
    void createSettingsPage() override {}
    void refreshRateChanged(int nInterval) override { m_lstRates << nInterval; }

    CPropertyManager m_oManager;
    CProperty *m_poColor;
    CProperty *m_poWidth;
    QList<int> m_lstRates;
    int m_nApplied = 0;
    int m_nShown = 0;

public Q_SLOTS:
    void onShowHide() { ++m_nShown; }
};

class GfxDockWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CGfxDockWidget::setDisplaySettingsFileName(QStringLiteral("pingdisp.ini"));
        QDir().mkpath(settingsFolder().path());
        QFile::remove(CGfxDockWidget::getDisplaySettingsPath());
    }
    void TearDown() override
    {
        CGfxDockWidget::setDisplaySettingsFileName(QStringLiteral("pingdisp.ini"));
    }
    static QDir settingsFolder()
    {
        return QFileInfo(CGfxDockWidget::getDisplaySettingsPath()).dir();
    }
    static QByteArray fileBytes(const QString &strPath)
    {
        QFile oFile(strPath);
        return oFile.open(QIODevice::ReadOnly) ? oFile.readAll() : QByteArray("<missing>");
    }
};

TEST_F(GfxDockWidget, RefreshRateMenu)
{
    CTestDock oDock;
    QMenu oMenu;
    oDock.addRefreshRateMenu(&oMenu);
    ASSERT_EQ(1, oMenu.actions().size());
    QMenu *poRates = oMenu.actions()[0]->menu();
    ASSERT_NE(nullptr, poRates);
    EXPECT_EQ(QStringLiteral("Refresh Rate"), poRates->title());
    const QStringList lstTexts = {"1 Hz", "2 Hz", "5 Hz", "10 Hz"};
    const QList<int> lstData = {1000, 500, 200, 100};
    ASSERT_EQ(4, poRates->actions().size());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QAction *poAction = poRates->actions()[i];
        EXPECT_EQ(lstTexts[i], poAction->text());
        EXPECT_EQ(lstData[i], poAction->data().toInt());
        EXPECT_EQ(i == 0, poAction->isChecked());
    }

    // "5 Hz": the widget's interval and the hook, the running timer untouched.
    oDock.startRefreshTimer();
    poRates->actions()[2]->trigger();
    EXPECT_EQ(200, oDock.getGfxWidget()->getRefreshInterval());
    EXPECT_EQ(QList<int>{200}, oDock.m_lstRates);
    EXPECT_EQ(1000, oDock.getGfxWidget()->getRefreshTimer()->interval());
    oDock.stopRefreshTimer();

    // 300 ms set by code matches no entry.
    oDock.getGfxWidget()->setRefreshInterval(300);
    QMenu oSecond;
    oDock.addRefreshRateMenu(&oSecond);
    for (QAction *poAction : oSecond.actions()[0]->menu()->actions())
        EXPECT_FALSE(poAction->isChecked()) << poAction->text().toStdString();

    QMenu oEntries;
    oDock.addContextMenuEntries(&oEntries);
    ASSERT_EQ(1, oEntries.actions().size());
    EXPECT_EQ(QStringLiteral("Settings"), oEntries.actions()[0]->text());
    oEntries.actions()[0]->trigger();
    EXPECT_EQ(1, oDock.m_nShown);
}

TEST_F(GfxDockWidget, SaveWithoutWriteLeavesTheFile)
{
    const QString strPath = CGfxDockWidget::getDisplaySettingsPath();
    {
        QSettings oFile(strPath, QSettings::IniFormat);
        oFile.setValue(QStringLiteral("Test/LineWidth"), 9);
    }
    const QByteArray aBefore = fileBytes(strPath);
    CTestDock oDock;
    oDock.m_poWidth->setValue(4);
    oDock.saveSettings(QStringLiteral("Test"), false);
    EXPECT_EQ(aBefore, fileBytes(strPath));
    EXPECT_EQ(4, oDock.getSavedSetting(CTestDock::kWidthId).toInt());
}

TEST_F(GfxDockWidget, ColourRoundTrip)
{
    CTestDock oDock;
    oDock.m_poColor->setValue(QColor(Qt::red));
    oDock.m_poWidth->setValue(3);
    oDock.saveSettings(QStringLiteral("Test"), true);
    EXPECT_EQ(0xFFFF0000u, oDock.getSavedSetting(CTestDock::kColorId).toUInt());

    oDock.m_poColor->setValue(QColor(Qt::blue));
    oDock.applySavedSettings();
    EXPECT_EQ(QColor(Qt::red), oDock.m_poColor->value().value<QColor>());

    // Cancel puts the entry's value back into an edited editor.
    oDock.m_poWidth->setValue(8);
    oDock.revertEditors(QStringLiteral("Test"));
    EXPECT_EQ(3, oDock.m_poWidth->value().toInt());

    // Another dock reads the file back.
    CTestDock oLoaded;
    oLoaded.load();
    oLoaded.applySavedSettings();
    EXPECT_EQ(0xFFFF0000u, oLoaded.getSavedSetting(CTestDock::kColorId).toUInt());
    EXPECT_EQ(QColor(Qt::red), oLoaded.m_poColor->value().value<QColor>());
    EXPECT_EQ(3, oLoaded.m_poWidth->value().toInt());
}

TEST_F(GfxDockWidget, LayoutFileNameSwap)
{
    const QString strDefault = CGfxDockWidget::getDisplaySettingsPath();
    EXPECT_EQ(QStringLiteral("pingdisp.ini"), QFileInfo(strDefault).fileName());
    EXPECT_EQ(QDir(qEnvironmentVariable("ProgramData")).filePath("Vantrel Zevozezi/vdsx"),
              settingsFolder().path());
    CGfxDockWidget::setDisplaySettingsLayout(QStringLiteral("survey"));
    EXPECT_EQ(QStringLiteral("survey_ping.ini"), CGfxDockWidget::getDisplaySettingsFileName());
    QFile::remove(CGfxDockWidget::getDisplaySettingsPath());
    CTestDock oDock;
    oDock.m_poWidth->setValue(6);
    oDock.saveSettings(QStringLiteral("Test"), true);
    EXPECT_TRUE(QFile::exists(settingsFolder().filePath("survey_ping.ini")));
    EXPECT_FALSE(QFile::exists(strDefault));
    QSettings oFile(CGfxDockWidget::getDisplaySettingsPath(), QSettings::IniFormat);
    EXPECT_EQ(6, oFile.value(QStringLiteral("Test/LineWidth")).toInt());
}
} // namespace

#include "GfxDockWidgetTest.moc"
