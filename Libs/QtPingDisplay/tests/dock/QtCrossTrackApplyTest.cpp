// The cross-track apply step against a recording display: order, on-change rules and the
// colour shift.
#include "QtPingDisplay/QtCrossTrackApply.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {
using namespace crosstrack;

// It has no base class, so the apply step can only reach it through the names and signatures of
// its members, and a renamed call must be renamed here too. The setters only append a line of text
// and never write the fields below, so the getters give the same answer through a whole apply and
// a test sets the fields beforehand.
class CRecordingDisplay
{
public:
    QStringList lstCalls;
    // The getters report these values. Units 1, point size 3, factor 1 and fine 0 equal the load
    // defaults, which is why the default apply makes no call for any of them.
    int nUnits = 1;
    int nPointSize = 3;
    float fFactor = 1.0f;
    int nFine = 0;
    float afRange[2][2] = {{0.0f, 12000.0f}, {-100.0f, 100.0f}};
    float afLimits[2] = {0.0f, 12000.0f};

    void note(const QString &strCall) { lstCalls << strCall; }
    void setAxesVisible(bool b) { note(QStringLiteral("axes %1").arg(b)); }
    void setGridVisible(bool b) { note(QStringLiteral("grid %1").arg(b)); }
    void setLegendVisible(bool b, bool) { note(QStringLiteral("legend %1").arg(b)); }
    void setAcrossSymmetric(bool b, bool) { note(QStringLiteral("symmetric %1").arg(b)); }
    int getAcrossUnits() const { return nUnits; }
    void setAcrossUnits(int n, bool) { note(QStringLiteral("units %1").arg(n)); }
    void setAcrossStyle(bool b) { note(QStringLiteral("style %1").arg(b)); }
    void setColorCoding(int n, bool) { note(QStringLiteral("coding %1").arg(n)); }
    void setDepthValueMode(int n, bool) { note(QStringLiteral("depthvalue %1").arg(n)); }
    int getPointSize() const { return nPointSize; }
    void setPointSize(int n) { note(QStringLiteral("pointsize %1").arg(n)); }
    void setScalingMode(int nAxis, int nMode)
    {
        note(QStringLiteral("mode %1 %2").arg(nAxis).arg(nMode));
    }
    void getScaleRange(int nAxis, float &a, float &b) const
    {
        a = afRange[nAxis][0];
        b = afRange[nAxis][1];
    }
    void setScaleRange(int nAxis, float a, float b)
    {
        // Numbers are written in their short form, so 10 gives "10" and 50.5 gives "50.5". The
        // expected strings in the tests depend on it.
        note(QStringLiteral("range %1 %2 %3").arg(nAxis).arg(a).arg(b));
    }
    // The limits are the same for either axis, unlike the ranges above.
    void getScaleLimits(int, float &a, float &b) const
    {
        a = afLimits[0];
        b = afLimits[1];
    }
    void setScaleLimits(int nAxis, float a, float b)
    {
        note(QStringLiteral("limits %1 %2 %3").arg(nAxis).arg(a).arg(b));
    }
    float getScalingFactor() const { return fFactor; }
    int getScalingFine() const { return nFine; }
    void setScalingFine(int n, bool) { note(QStringLiteral("fine %1").arg(n)); }
    void setScalingFactor(float f, bool) { note(QStringLiteral("factor %1").arg(f)); }
    void setCompress(bool b, bool) { note(QStringLiteral("compress %1").arg(b)); }
    void setDepthTextVisible(bool b) { note(QStringLiteral("depthtext %1").arg(b)); }
    void setDepthAlarms(bool b, int a, int c, int d)
    {
        note(QStringLiteral("alarms %1 %2 %3 %4").arg(b).arg(a).arg(c).arg(d));
    }
    void setForeground(std::uint32_t n)
    {
        // The colour is padded to eight hex digits, so black is recorded as "00000000" and the
        // unused low byte can be seen.
        note(QStringLiteral("fg %1").arg(n, 8, 16, QLatin1Char('0')));
    }
    void setBackground(std::uint32_t n)
    {
        note(QStringLiteral("bg %1").arg(n, 8, 16, QLatin1Char('0')));
    }
    // Margin, grid, amplitude, phase and depth text colours leave out their value, so the tests
    // check only that these calls are made and where they come in the order.
    void setMarginColor(std::uint32_t) { note(QStringLiteral("margin")); }
    void setGridColor(std::uint32_t) { note(QStringLiteral("gridcolour")); }
    void setAmplitudeColor(unsigned h, std::uint32_t) { note(QStringLiteral("ampl %1").arg(h)); }
    void setPhaseColor(unsigned h, std::uint32_t) { note(QStringLiteral("phase %1").arg(h)); }
    void setDepthTextColor(std::uint32_t) { note(QStringLiteral("depthcolour")); }
    void setExtraDetectColor(std::uint32_t n)
    {
        note(QStringLiteral("extra %1").arg(n, 8, 16, QLatin1Char('0')));
    }
};

// Every setting at its load default, as after loading without a file.
struct SLoaded {
    SLoaded()
    {
        // The body runs after the member below has been built, so the table can already be walked
        // here.
        for (const SPingDispSettingDef &oDef : oSet.table())
            oSet.setSavedSetting(oDef.nId, oDef.vLoadDefault);
    }
    CPingDispSettings oSet{kDisplayId, QString::fromLatin1(kGroup), settingsTable(1)};
};

TEST(CrossTrackApply, DefaultsReachTheDisplayInTheDocksOrder)
{
    SLoaded oLoaded;
    CPingDispSettings &oSet = oLoaded.oSet;
    CRecordingDisplay oDisplay;
    applySettings(oSet, oDisplay);
    // The whole list is compared, so an extra call fails as well as a missing or misplaced one.
    // Units, point size and scaling factor are absent because the display already has those
    // values, and no range or limits appear because both axes are on mode 0. The across mode goes
    // out before the depth mode.
    EXPECT_EQ(oDisplay.lstCalls,
              (QStringList{"axes 1",      "grid 1",        "legend 0",     "symmetric 0",
                           "style 1",     "coding 0",      "depthvalue 0", "mode 1 0",
                           "mode 0 0",    "compress 1",    "depthtext 1",  "alarms 0 0 1000 0",
                           "fg d8d8d800", "bg 00000000",   "margin",       "gridcolour",
                           "ampl 0",      "phase 0",       "ampl 1",       "phase 1",
                           "depthcolour", "extra ff7f0000"}));
}

TEST(CrossTrackApply, OnChangeRules)
{
    struct SCase {
        const char *szName;
        int nId;
        QVariant vValue;
        QString strExpected; // a call that must appear; empty: see strAbsent
        QString strAbsent;   // a call prefix that must not appear
    };
    // The stored choice is not the display's mode number: choice 1 becomes mode 2 and choice 2
    // becomes mode 3. Entry 8 has the same factor as the .25 the display shows but a different
    // fine flag, 1 against 0, so it is applied again. Values outside a setting's choices, such as
    // units 2, style 2 or depth mode 3, lead to no call at all.
    const SCase aCases[] = {
        {"25% after x .25 reapplies", eScalingFactor, 8, "fine 1", {}},
        {"x 1 unchanged does nothing", eScalingFactor, 2, {}, "factor"},
        {"factor index 12 does nothing", eScalingFactor, 12, {}, "factor"},
        {"Fixed Delta uses limits", eScalingModeDepth, 2, "mode 0 3", "range 0"},
        {"Fixed uses the range", eScalingModeDepth, 1, "mode 0 2", "limits"},
        {"depth mode 3 applies nothing", eScalingModeDepth, 3, {}, "mode 0"},
        {"units unchanged not set", eAcrossUnits, 1, {}, "units"},
        {"units changed set", eAcrossUnits, 0, "units 0", {}},
        {"units 2 ignored", eAcrossUnits, 2, {}, "units"},
        {"points style", eAcrossStyle, 1, "style 0", {}},
        {"style 2 ignored", eAcrossStyle, 2, {}, "style"},
        {"point size unchanged", ePointSize, 3, {}, "pointsize"},
        {"point size changed", ePointSize, 5, "pointsize 5", {}},
        {"across fixed", eScalingModeAcross, 1, "mode 1 2", {}},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        SLoaded oLoaded;
        CPingDispSettings &oSet = oLoaded.oSet;
        oSet.setSavedSetting(oCase.nId, oCase.vValue);
        CRecordingDisplay oDisplay;
        // With .25 on the display the stored default "x 1" counts as a change, so other rows may
        // record factor calls too; each row looks only at its own strings. For index 12 it matters
        // that the display differs, since the missing call then comes from the bad index and not
        // from equal values.
        oDisplay.fFactor = 0.25f; // the display shows "x .25"
        if (oCase.nId == eScalingFactor && oCase.vValue.toInt() == 2)
            oDisplay.fFactor = 1.0f;
        // Every row gets a valid pair, 10 to 50, so a missing range or limits call is due to the
        // mode and not to the numbers.
        oSet.setSavedSetting(eScaleMinDepth, 10.0);
        oSet.setSavedSetting(eScaleMaxDepth, 50.0);
        applySettings(oSet, oDisplay);
        if (!oCase.strExpected.isEmpty()) {
            // The expected string must equal a whole recorded call, while the absent one below is
            // only the beginning of a call. "range 0" thus rules out any range on the depth axis,
            // whatever its numbers.
            EXPECT_TRUE(oDisplay.lstCalls.contains(oCase.strExpected))
                << oDisplay.lstCalls.join('|').toStdString();
        }
        if (!oCase.strAbsent.isEmpty()) {
            for (const QString &strCall : oDisplay.lstCalls)
                EXPECT_FALSE(strCall.startsWith(oCase.strAbsent)) << strCall.toStdString();
        }
    }
}

TEST(CrossTrackApply, FixedDeltaHandsTheStoredPairAsLimits)
{
    SLoaded oLoaded;
    CPingDispSettings &oSet = oLoaded.oSet;
    oSet.setSavedSetting(eScalingModeDepth, 2);
    // The pair is stored as text, the form in which values come out of an INI file, and must still
    // reach the display as numbers.
    oSet.setSavedSetting(eScaleMinDepth, QStringLiteral("10"));
    oSet.setSavedSetting(eScaleMaxDepth, QStringLiteral("50.5"));
    CRecordingDisplay oDisplay;
    applySettings(oSet, oDisplay);
    // Axis 0 is depth. The two numbers go out in the order minimum, maximum.
    EXPECT_TRUE(oDisplay.lstCalls.contains(QStringLiteral("limits 0 10 50.5")));
}

} // namespace
