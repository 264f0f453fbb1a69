#pragma once

// Stand-ins for the map views and survey panes until their library lands: the survey
// manager without surveys, the map viewer as an empty central widget with the signals and
// slots the main window connects, and the survey and map-viewer settings groups without
// settings.

#include "OrvidViewer/OrvidViewer.h"
#include "QtAppFramework/SettingsGroup.h"

#include <QObject>
#include <QPointer>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class CQaSurveyManager : public QObject
{
    Q_OBJECT
public:
    static CQaSurveyManager *instance(QObject *poParent = nullptr, int = 0, int = 0, bool = false);
    static void destroyInstance();
    // Makes instance() return the given manager, which destroyInstance() then deletes; tests
    // install a recording one before the window is built.
    static void setInstance(CQaSurveyManager *poManager);

    virtual void closeAllSurveys() {}
    virtual QStringList getLoadedSurveys() const { return QStringList(); }
    QString getCurrentSurvey() const { return QString(); }
    QString getSurveyName() const { return QString(); }
    void surveyLoadGrid(const QString &, bool) {}
    void setRealTimeMode(bool bOn) { m_bRealTime = bOn; }
    bool isRealTimeMode() const { return m_bRealTime; }

    // The projection files' hash (low 32 bits of 64-bit FNV-1a, read as text); -1 when it
    // cannot be read.
    static int fileHash(const QString &strPath);
    // Hash of the projection file set up last; 0 before the first.
    int storedHash() const { return m_nStoredHash; }
    // Sets up the projection of a survey folder; true on failure (the file unreadable).
    virtual bool initProjection(const QString &strFile, const QString &strName,
                                const QString &strFolder);

Q_SIGNALS:
    void signalSurveyOpenCompleted(QString strDatagram);
    void newProjection(QString strFile);

protected:
    using QObject::QObject;

private:
    bool m_bRealTime = false;
    int m_nStoredHash = 0;
};

class CHandleTracks
{
public:
    virtual ~CHandleTracks() = default;
    static CHandleTracks *instance();
    static void destroyInstance() {}
    // Makes instance() return the given object (not owned); null returns to the stand-in.
    static void setInstance(CHandleTracks *poTracks);
    // Adds the survey's track lines to the lines pane; returns their names.
    virtual QStringList addTracks(const QString &strSurvey) { return QStringList(); }
};

class CSettingsSurvey : public CSettingsGroup
{
    Q_OBJECT
public:
    CSettingsSurvey(int nId, const QString &strName, QObject *poParent = nullptr)
        : CSettingsGroup(nId, strName, poParent)
    {}
    void settingName(int, const char *&pszName) override { pszName = nullptr; }
    void readValue(int, QVariant &) override {}
    void writeValue(int, QVariant &) override {}
Q_SIGNALS:
    void gridChanged();
};
