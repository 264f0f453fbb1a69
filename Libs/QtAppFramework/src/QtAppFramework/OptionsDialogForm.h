#pragma once

#include <QString>

class QDialog;
class QDialogButtonBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

// The information panel under a page: the selected row's title and description.
struct SDescriptionFrame {
    QFrame *m_poFrameDescription = nullptr;
    QVBoxLayout *m_frameLayout = nullptr;
    QVBoxLayout *m_poVerticalLayoutDescription = nullptr;
    QLabel *m_poLabelTitle = nullptr;
    QLabel *m_poLabelDescription = nullptr;

    void setupUi(QWidget *poParent);
    void setInfo(const QString &strTitle, const QString &strDescription);
};

// The options dialog's form: page titles on the left, the page and its information panel on
// the right, OK and Cancel below.
struct SOptionsDialogForm : SDescriptionFrame {
    QGridLayout *gridLayout = nullptr;
    QHBoxLayout *m_poHorizontalLayout = nullptr;
    QTreeWidget *m_poTreeWidget = nullptr;
    QVBoxLayout *m_poVerticalLayout = nullptr;
    QStackedWidget *m_poStackedWidget = nullptr;
    QWidget *page = nullptr;
    QWidget *page_2 = nullptr;
    QDialogButtonBox *m_poButtonBox = nullptr;

    void setupUi(QDialog *poDialog);
};

// The control pane's form: pages as tabs above the information panel.
struct SControlPaneForm : SDescriptionFrame {
    QHBoxLayout *m_poHorizontalLayoutForm = nullptr;
    QWidget *m_poGroupBox = nullptr;
    QHBoxLayout *m_poHorizontalLayoutGroupBox = nullptr;
    QVBoxLayout *m_poVerticalLayoutMain = nullptr;
    QTabWidget *m_poTabWidget = nullptr;

    void setupUi(QFrame *poPane);
};
