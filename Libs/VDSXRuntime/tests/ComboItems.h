#pragma once

// A combo box's entries in one text for a comparison: "a,*b,c" with the current one marked.

#include <QComboBox>
#include <QStringList>

#include <string>

inline std::string comboItems(QComboBox *poCombo)
{
    QStringList lst;
    for (int i = 0; i < poCombo->count(); ++i)
        lst << (i == poCombo->currentIndex() ? QStringLiteral("*") : QString())
                   + poCombo->itemText(i);
    return lst.join(QLatin1Char(',')).toStdString();
}
