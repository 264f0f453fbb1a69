#pragma once

#include <QWidget>

class QGroupBox;
class QHBoxLayout;
class QGridLayout;
class QPushButton;
class QSpacerItem;
class QStandardItemModel;
class QTreeView;

// The survey layers of the viewer in a tree, from which the main window picks the colour
// target whose colour map the operator edits.
class CColorMappingPane : public QWidget
{
    Q_OBJECT
public:
    explicit CColorMappingPane(QWidget *poParent = nullptr);

    QTreeView *treeView() const { return m_poTreeView; }

public Q_SLOTS:
    void updateModel();
    void expandAll();
    void collapseAll();
    void onEditColorMap() {}

private:
    QHBoxLayout *m_poHorizontalLayoutForm = nullptr;
    QGroupBox *m_poGroupBox = nullptr;
    QGridLayout *m_poGridLayoutGroupBox = nullptr;
    QTreeView *m_poTreeView = nullptr;
    QSpacerItem *m_poSpacer = nullptr;
    QPushButton *m_poPushButtonColorMap = nullptr;
    // Shown while there is no viewer to build the layer model.
    QStandardItemModel *m_poEmptyModel = nullptr;
};
