#pragma once

// Stand-ins for the operator dialogs and option pages until they land: the export dialog with
// the fields the main window fills and reads, the storage-locations, disk, combine-sounders
// and external-sensors dialogs, and two option pages without rows.

#include "QtAppFramework/AppPropertiesNode.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

class CPropertiesApplication : public CAppPropertiesNode
{
    Q_OBJECT
public:
    explicit CPropertiesApplication(const QString &strName, QObject *poParent = nullptr)
        : CAppPropertiesNode(strName, poParent)
    {}
};

class CPropertiesSurvey : public CAppPropertiesNode
{
    Q_OBJECT
public:
    explicit CPropertiesSurvey(const QString &strName, QObject *poParent = nullptr)
        : CAppPropertiesNode(strName, poParent)
    {}
};

class CExportDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CExportDlg(QWidget *poParent = nullptr);
    QLineEdit *rawPathEdit() const { return m_poRawPath; }
    QLineEdit *outputFolderEdit() const { return m_poOutput; }
    QCheckBox *projectionBox() const { return m_poProjection; }
    QCheckBox *negativeBox() const { return m_poNegative; }

private:
    QLineEdit *m_poRawPath;
    QLineEdit *m_poOutput;
    QCheckBox *m_poProjection;
    QCheckBox *m_poNegative;
};

class CStorLocDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CStorLocDlg(QWidget *poParent = nullptr, Qt::WindowFlags eFlags = {})
        : QDialog(poParent, eFlags)
    {
        setWindowTitle(QStringLiteral("Storage locations"));
    }
};

// The storage-location (disk) dialog of the first run: raw and grid data drives.
class CDiskDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CDiskDlg(QWidget *poParent = nullptr);
};

// Chooses the two sounders to combine; OK or Apply reports them as "first,second".
class CCombSounderDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CCombSounderDlg(QWidget *poParent = nullptr);
    // The names the two choices offer.
    void setSounders(const QStringList &lstSounders);

Q_SIGNALS:
    void applyClicked(QString &strPair);

private:
    void emitApply();

    QComboBox *m_poFirst;
    QComboBox *m_poSecond;
};

// The external-sensors dialog; it keeps its own settings.
class CExtSensDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CExtSensDlg(QWidget *poParent = nullptr) : QDialog(poParent)
    {
        setWindowTitle(QStringLiteral("External Sensor Setup"));
    }
};
