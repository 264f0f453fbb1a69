#include "QtAppFramework/GeneralStore.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"
#include "Platform/SafeSave.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A group over three plain values standing for the running program; it counts the
// writes that reach the "program".
class CTestGroup : public CSettingsGroup
{
public:
    explicit CTestGroup(int nGroupId = 2, const QString &strName = QStringLiteral("TestGroup"))
        : CSettingsGroup(nGroupId, strName)
    {
        // The values go in before the settings are declared: readValue indexes this vector for ids
        // 0 to 2, and a read during the declaration would run past the end of an empty one.
        m_avValues = {10, true, QStringLiteral("abc")};
        // Called from this class's own constructor, where virtual calls already reach the
        // overrides below; from the base constructor they would not.
        declareSettings(this, 3);
    }
    void settingName(int nId, const char *&pszName) override
    {
        static const char *const s_apszNames[] = {"Alpha", "GridVisibility", "Gamma"};
        // Ids outside 0 to 2 give a null name, which a caller has to expect; the warning for an
        // unhandled id then shows an empty key.
        pszName = (nId >= 0 && nId < 3) ? s_apszNames[nId] : nullptr;
    }
    void readValue(int nId, QVariant &rValue) override
    {
        if (nId >= 0 && nId < 3)
            rValue = m_avValues[nId];
        else
            warnNotImplemented(nId);
    }
    void writeValue(int nId, QVariant &rValue) override
    {
        // A refused id is warned about and leaves no trace in m_aWrites, so that list holds only
        // writes that changed the program's values.
        if (nId < 0 || nId >= 3)
            return warnNotImplemented(nId);
        m_avValues[nId] = rValue;
        m_aWrites.push_back(nId);
    }
    void afterApply() override { ++m_nAfterApply; }

    std::vector<QVariant> m_avValues;
    // Ids in the order written, repeats included; tests clear it to look at one step alone.
    std::vector<int> m_aWrites;
    int m_nAfterApply = 0;
};

// A group whose ids are 0, 1 and 3: three settings, the last beyond the count.
class CGappedGroup : public CSettingsGroup
{
public:
    // Builds its settings by hand, because a declaration by count could not leave out id 2. Three
    // settings with a highest id of 3 make the count and the id range differ, which is what the
    // group-wide operations are tested against.
    CGappedGroup() : CSettingsGroup(8, QStringLiteral("Gapped"))
    {
        for (int nId : {0, 1, 3}) {
            // The program's value is set before load() reads it through readValue, so the settings
            // start at 0, 100 and 300.
            m_avValues[nId] = nId * 100;
            const char *pszName = nullptr;
            settingName(nId, pszName);
            auto *poSetting
                = new CAppSetting<CGappedGroup>(nId, QString::fromLatin1(pszName), this);
            poSetting->load();
            addSetting(poSetting);
        }
    }
    void settingName(int nId, const char *&pszName) override
    {
        static const char *const s_apszNames[] = {"G0", "G1", "G2", "G3"};
        pszName = (nId >= 0 && nId < 4) ? s_apszNames[nId] : nullptr;
    }
    // The mask keeps the index within the four slots whatever the id; 5, for example, would land
    // on slot 1.
    void readValue(int nId, QVariant &rValue) override { rValue = m_avValues[nId & 3]; }
    void writeValue(int nId, QVariant &rValue) override
    {
        m_avValues[nId & 3] = rValue;
        m_aWrites.push_back(nId);
    }
    QVariant m_avValues[4];
    std::vector<int> m_aWrites;
};

class SettingsModel : public ::testing::Test
{
protected:
    // A group left in the shared instance would still be found under its id by the next test, so
    // the manager goes after each one.
    void TearDown() override { CSettingsManager::releaseInstance(); }
    QString storeFile() const { return m_oDir.filePath(QStringLiteral("store.ini")); }
    // The framework builds a new fixture object for each test, so each has its own empty
    // directory, removed with the object.
    QTemporaryDir m_oDir;
};

} // namespace

TEST_F(SettingsModel, DeclaredSettingsHoldProgramValuesAndForwardChanges)
{
    CTestGroup oGroup;
    ASSERT_EQ(oGroup.settings().size(), 3u);
    CSetting *poAlpha = oGroup.findSetting(0);
    ASSERT_NE(poAlpha, nullptr);
    EXPECT_EQ(poAlpha->getName(), QStringLiteral("Alpha"));
    EXPECT_EQ(poAlpha->value(), QVariant(10));
    EXPECT_EQ(poAlpha->appliedValue(), QVariant(10));
    EXPECT_FALSE(poAlpha->isModified());
    EXPECT_FALSE(poAlpha->isAppliedModified());
    EXPECT_EQ(oGroup.findSetting(7), nullptr);

    QSignalSpy oSpy(&oGroup, &CSettingsGroup::settingValueChanged);
    // The last argument asks for the value to be applied at once: the program's value follows
    // without applyAll, and one signal carries the group id and the setting.
    oGroup.setValue(0, 42, true);
    ASSERT_EQ(oSpy.count(), 1);
    EXPECT_EQ(oSpy[0][0].toInt(), 2);
    EXPECT_EQ(oSpy[0][1].value<CSetting *>(), poAlpha);
    EXPECT_EQ(oGroup.m_avValues[0], QVariant(42));
}

TEST_F(SettingsModel, ApplyWithoutForceTouchesOnlyModifiedSettings)
{
    CTestGroup oGroup;
    QSignalSpy oSpy(&oGroup, &CSettingsGroup::settingValueChanged);
    // Without the apply flag the new value stays in the setting as an edit, and the program sees
    // nothing until applyAll.
    oGroup.setValue(2, QStringLiteral("xyz"), false);
    EXPECT_TRUE(oGroup.findSetting(2)->isModified());
    EXPECT_TRUE(oGroup.m_aWrites.empty());

    oGroup.applyAll(false);
    EXPECT_EQ(oGroup.m_aWrites, std::vector<int>({2}));
    EXPECT_EQ(oGroup.m_nAfterApply, 1);
    EXPECT_EQ(oSpy.count(), 1);
    EXPECT_FALSE(oGroup.findSetting(2)->isModified());
    EXPECT_EQ(oGroup.findSetting(2)->appliedValue(), QVariant(QStringLiteral("xyz")));

    // Forced: every setter runs, but nothing changed, so no signal.
    oGroup.m_aWrites.clear();
    oGroup.applyAll(true);
    EXPECT_EQ(oGroup.m_aWrites, std::vector<int>({0, 1, 2}));
    EXPECT_EQ(oSpy.count(), 1);
}

TEST_F(SettingsModel, RevertRestoresAppliedValueSilently)
{
    CTestGroup oGroup;
    QSignalSpy oSpy(&oGroup, &CSettingsGroup::settingValueChanged);
    oGroup.setValue(0, 99, false);
    oGroup.revertAll();
    EXPECT_EQ(oGroup.findSetting(0)->value(), QVariant(10));
    EXPECT_FALSE(oGroup.findSetting(0)->isModified());
    EXPECT_EQ(oSpy.count(), 0);
    // An apply after the revert shows that the modified mark is gone too: a setting still marked
    // would be written here.
    oGroup.applyAll(false);
    EXPECT_TRUE(oGroup.m_aWrites.empty());
}

TEST_F(SettingsModel, ReloadReadsTheRunningProgramAndSignalsOnlyOnChange)
{
    CTestGroup oGroup;
    QSignalSpy oSpy(&oGroup, &CSettingsGroup::settingValueChanged);
    QVariant vValue;
    // The last argument asks for a fresh read from the program. The value is still 10, so the read
    // gives no signal.
    oGroup.getValue(0, vValue, true);
    EXPECT_EQ(vValue, QVariant(10));
    EXPECT_EQ(oSpy.count(), 0);

    // The program changes behind the setting's back. Without a reload the setting still answers
    // 10; with one it answers 11 and signals the difference once.
    oGroup.m_avValues[0] = 11;
    oGroup.getValue(0, vValue, false);
    EXPECT_EQ(vValue, QVariant(10));
    oGroup.getValue(0, vValue, true);
    EXPECT_EQ(vValue, QVariant(11));
    EXPECT_EQ(oSpy.count(), 1);

    // An id without a setting leaves the caller's variant as it was, so a default put there
    // beforehand survives.
    QVariant vUntouched(QStringLiteral("keep"));
    oGroup.getValue(5, vUntouched, true);
    EXPECT_EQ(vUntouched, QVariant(QStringLiteral("keep")));
}

TEST_F(SettingsModel, ReplacingASettingFreesTheFormerOne)
{
    CTestGroup oGroup;
    // QPointer turns null when its object is destroyed, so the check right after addSetting shows
    // that the former setting is deleted at once and not at a later turn of the event loop.
    QPointer<CSetting> poFormer = oGroup.findSetting(1);
    auto *poNew = new CAppSetting<CTestGroup>(1, QStringLiteral("Other"), &oGroup);
    oGroup.addSetting(poNew);
    EXPECT_TRUE(poFormer.isNull());
    EXPECT_EQ(oGroup.findSetting(1), poNew);
    oGroup.addSetting(poNew); // the same object again stays
    EXPECT_EQ(oGroup.findSetting(1), poNew);
    // A null setting is ignored, and the replacement took over id 1, so the count is still three.
    oGroup.addSetting(nullptr);
    EXPECT_EQ(oGroup.settings().size(), 3u);
}

TEST_F(SettingsModel, StoreRoundTripLoadsAsEditsAndSkipsGridKeys)
{
    auto *poGroup = new CTestGroup;
    CSettingsManager *poManager = CSettingsManager::instance();
    poManager->addGroup(poGroup);
    poManager->setValue(2, 0, 77);
    poManager->setValue(2, 1, false);
    {
        // The inner scope ends this store before a second one opens the same file.
        CGeneralStore oStore(storeFile());
        poManager->save(&oStore);
    }
    CSettingsManager::releaseInstance();

    // The new group starts from the program's defaults again (10, true, "abc"), so anything
    // different afterwards came from the file.
    poGroup = new CTestGroup;
    poManager = CSettingsManager::instance();
    poManager->addGroup(poGroup);
    QSignalSpy oSpy(poGroup, &CSettingsGroup::settingValueChanged);
    CGeneralStore oStore(storeFile());
    poManager->load(&oStore);

    CSetting *poAlpha = poGroup->findSetting(0);
    EXPECT_EQ(poAlpha->value().toInt(), 77);
    EXPECT_TRUE(poAlpha->isModified());
    EXPECT_EQ(poAlpha->appliedValue(), QVariant(10));
    // "GridVisibility" was saved but is not loaded; "Gamma" was saved unchanged and is loaded.
    EXPECT_EQ(poGroup->findSetting(1)->value(), QVariant(true));
    EXPECT_FALSE(poGroup->findSetting(1)->isModified());
    // The stored "abc" equals what the program holds, yet the setting counts as modified: loading
    // marks it without comparing.
    EXPECT_TRUE(poGroup->findSetting(2)->isModified());
    QVariant vStoredGrid;
    oStore.beginGroup(QStringLiteral("TestGroup"));
    oStore.value(QStringLiteral("GridVisibility"), vStoredGrid);
    oStore.endGroup();
    EXPECT_FALSE(vStoredGrid.toBool());
    EXPECT_TRUE(poGroup->m_aWrites.empty());
    EXPECT_EQ(oSpy.count(), 0);

    // Both loaded settings are written, ids 0 and 2, but the signal depends on the applied value
    // changing: 10 to 77 for Alpha, nothing for Gamma.
    poManager->applyAll(false);
    EXPECT_EQ(poGroup->m_aWrites, std::vector<int>({0, 2}));
    EXPECT_EQ(poGroup->m_avValues[0].toInt(), 77);
    EXPECT_EQ(oSpy.count(), 1); // only Alpha's applied value changed
}

// A store edited by hand, damaged or copied from elsewhere holds anything: an integer setting
// with limits takes a value beyond them at the nearer end and reaches the program so; one
// within them, and a setting without limits, as stored.
TEST_F(SettingsModel, StoredValuesBeyondTheLimitsReachTheProgramAtTheNearerEnd)
{
    struct SRow {
        const char *pszName;
        const char *pszStored;
        int nTaken;
    } const aRows[] = {
        {"far above", "2000000000", 100},
        {"past an int", "99999999999", 100},
        {"below", "-5", 5},
        {"no number", "lots", 5},
        {"within", "42", 42},
        {"at the top", "100", 100},
    };
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.pszName);
        {
            QFile oFile(storeFile());
            ASSERT_TRUE(oFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Written as plain text, past the store class, so that values it would not produce
            // itself can be tried. The section is the group's name and the key the setting's name.
            oFile.write(QByteArray("[TestGroup]\nAlpha=") + r.pszStored + "\nGamma=lots\n");
        }
        auto *poGroup = new CTestGroup;
        CSettingsManager *poManager = CSettingsManager::instance();
        poManager->addGroup(poGroup);
        // The limits have to be in place before the apply. With 5 to 100, a stored -5 arrives as
        // 5, and 99999999999, too large for an int, arrives as 100 and does not wrap round.
        poManager->setLimits(2, 0, 5, 100);
        CGeneralStore oStore(storeFile());
        poManager->load(&oStore);
        poManager->applyAll(false);
        EXPECT_EQ(r.nTaken, poGroup->m_avValues[0].toInt());
        // Gamma has no limits, so the same text that ends at 5 for Alpha passes through unchanged.
        EXPECT_EQ(QVariant(QStringLiteral("lots")), poGroup->m_avValues[2]);
        // Released in each round: looking up an id gives the first group added, so the next
        // round's group 2 would otherwise stand behind this one.
        CSettingsManager::releaseInstance();
    }
}

TEST_F(SettingsModel, GroupWideOperationsSkipIdsBeyondTheCountButStoreDoesNot)
{
    auto *poGroup = new CGappedGroup;
    CSettingsManager *poManager = CSettingsManager::instance();
    poManager->addGroup(poGroup);
    poGroup->applyAll(true);
    // Group-wide loops run over ids below the number of settings, here 0 to 2. Id 2 has no setting
    // and is passed over; id 3 is never reached.
    EXPECT_EQ(poGroup->m_aWrites, std::vector<int>({0, 1}));

    CGeneralStore oStore(storeFile());
    poManager->save(&oStore);
    QVariant vSaved;
    oStore.beginGroup(QStringLiteral("Gapped"));
    oStore.value(QStringLiteral("G3"), vSaved);
    EXPECT_EQ(vSaved.toInt(), 300);
    // A number different from the program's 300, so that the load below can be told from a value
    // that was there already.
    oStore.setValue(QStringLiteral("G3"), 333);
    oStore.endGroup();

    poManager->load(&oStore);
    EXPECT_EQ(poGroup->findSetting(3)->value().toInt(), 333);
    poGroup->revertAll();
    // revertAll stops at the count as well, so the loaded 333 stays; a revert of id 3 would have
    // brought back 300.
    EXPECT_EQ(poGroup->findSetting(3)->value().toInt(), 333);
}

TEST_F(SettingsModel, ManagerRegistrationAndUnknownAddresses)
{
    CSettingsManager *poManager = CSettingsManager::instance();
    EXPECT_EQ(CSettingsManager::instance(), poManager);
    auto *poFirst = new CTestGroup(4, QStringLiteral("First"));
    auto *poSecond = new CTestGroup(4, QStringLiteral("Second"));
    poManager->addGroup(poFirst);
    // Adding the same group again changes nothing, but a different group with a taken id is kept:
    // the list holds two, and getGroup(4) gives the one added first.
    poManager->addGroup(poFirst);
    poManager->addGroup(poSecond);
    poManager->addGroup(nullptr);
    EXPECT_EQ(poManager->groups().size(), 2);
    EXPECT_EQ(poManager->getGroup(4), poFirst);
    EXPECT_EQ(poManager->getGroup(1), nullptr);

    QVariant vValue(5);
    poManager->getValue(1, 0, vValue);
    EXPECT_EQ(vValue, QVariant(5));
    // Neither an unknown group (1) nor an unknown setting in a known group (9 in 4) leads to a
    // write, and a null store is ignored in both directions.
    poManager->setValue(1, 0, 6, true);
    poManager->setValue(4, 9, 6, true);
    poManager->load(nullptr);
    poManager->save(nullptr);
    EXPECT_TRUE(poFirst->m_aWrites.empty());

    delete poSecond; // a group deleted elsewhere leaves the manager
    EXPECT_EQ(poManager->groups().size(), 1);
}

TEST_F(SettingsModel, UnhandledIdIsReportedWithGroupAndKey)
{
    // Static because the handler has to be a plain function pointer, which a lambda with captures
    // cannot become. It is cleared first since it outlives a single run of the test.
    static QStringList s_oMessages;
    s_oMessages.clear();
    const QtMessageHandler pfnOld = qInstallMessageHandler(
        [](QtMsgType eType, const QMessageLogContext &, const QString &strMsg) {
            if (eType == QtWarningMsg)
                s_oMessages << strMsg;
        });
    CTestGroup oGroup;
    QVariant vValue;
    oGroup.readValue(2, vValue);
    // Id 2 is handled and gives no message. Id 4 gives one with the group as 2=TestGroup and the
    // key after "4=" empty, as settingName has no name for it.
    oGroup.readValue(4, vValue);
    // The former handler comes back before the check, so a failure is not reported with the
    // recording handler still in place.
    qInstallMessageHandler(pfnOld);
    EXPECT_EQ(s_oMessages, QStringList({QStringLiteral("Not Implemented: 2=TestGroup 4=")}));
}

TEST_F(SettingsModel, NativeStoreLivesUnderTheUserConfiguration)
{
    {
        CGeneralStore oStore;
        EXPECT_TRUE(oStore.fileName().startsWith(vdsxtest::sandboxDir()))
            << oStore.fileName().toStdString();
        QVariant vAbsent(1);
        // Unlike a group's getValue, the store overwrites the caller's variant: an absent key
        // makes it invalid and the 1 is lost.
        oStore.value(QStringLiteral("Nothing/Here"), vAbsent);
        EXPECT_FALSE(vAbsent.isValid());
        oStore.beginGroup(QStringLiteral("Layout"));
        oStore.setValue(QStringLiteral("Key"), 12);
        oStore.endGroup();
        // Only the checked save writes the store; the end of the store does not.
        EXPECT_TRUE(oStore.sync());
    }
    // Opened with explicit arguments, this store finds what the default one wrote. A key written
    // inside a group is read outside it by its path, "Layout/Key".
    CGeneralStore oStore(-1, -1, QStringLiteral("Vantrel Zevozezi AS"), QString());
    QVariant vValue;
    oStore.value(QStringLiteral("Layout/Key"), vValue);
    EXPECT_EQ(vValue.toInt(), 12);
}

TEST(SettingsColour, PackedRgbtIsOpaqueAndIgnoresTheLowByte)
{
    // The bytes 12, 34 and 56 become red, green and blue; the last byte, 78, is dropped and does
    // not turn into an alpha value.
    const QColor oColour = colorVariantFromRgbt(0x12345678u).value<QColor>();
    EXPECT_EQ(oColour, QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(oColour.alpha(), 255);
}

// Save Preferences on a full disk: the store written whole and checked where the values
// change, or the old file kept and the failure told. Neither the next turn of the event loop
// nor the end of the store writes it unchecked (that emptied it, with no error).
TEST_F(SettingsModel, SavingToAFullDiskKeepsTheOldStoreAndTellsIt)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const QString strStore = oDisk.path() + QStringLiteral("/store.ini");
    CSettingsManager *poManager = CSettingsManager::instance();
    poManager->addGroup(new CTestGroup);
    // Two pages: under the size the toolkit writes unbuffered.
    const auto save = [&](char cValue) {
        poManager->setValue(2, 2, QString(6000, QLatin1Char(cValue)));
        {
            CGeneralStore oStore(strStore);
            poManager->save(&oStore);
            // Gives a write put off to the event loop its chance while the store is alive; the
            // call after the scope does the same for anything posted as the store ends.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        QCoreApplication::sendPostedEvents();
    };
    // The file needs two pages, so neither none nor one free page can hold a new copy.
    for (const int nFree : {0, 1}) {
        SCOPED_TRACE("free pages " + std::to_string(nFree));
        oDisk.releaseFill();
        // A value the file does not hold yet: only a save that writes the file clears its
        // earlier failure.
        const char cOld = char('o' + nFree);
        // Gives 'o' in the first round and 'p' in the second.
        save(cOld);
        ASSERT_FALSE(CSafeSave::unsavedFiles().contains(strStore));
        const QByteArray oOld = vdsxtest::readBytes(strStore);
        ASSERT_TRUE(oOld.contains(QByteArray(6000, cOld)));
        ASSERT_TRUE(oDisk.leaveFreePages(nFree));
        save('n');
        // Read while the disk is still full, so that it shows what the failed save left behind.
        const QByteArray oOnDisk = vdsxtest::readBytes(strStore);
        oDisk.releaseFill();
        // Compared inside EXPECT_TRUE so that a failure prints the size and not thousands of
        // bytes.
        EXPECT_TRUE(oOnDisk == oOld) << oOnDisk.size() << " bytes";
        EXPECT_TRUE(CSafeSave::unsavedFiles().contains(strStore));
    }
    // With room again, saving the same value once more writes the file and takes it off the list
    // of unsaved files.
    save('n');
    EXPECT_TRUE(vdsxtest::readBytes(strStore).contains(QByteArray(6000, 'n')));
    EXPECT_FALSE(CSafeSave::unsavedFiles().contains(strStore));
}
