#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// How a row shows its value when no editor is open; the editors use the same words.
QString propertyValueText(int nType, const QVariant &vValue,
                          const QMap<QString, QVariant> &mapAttributes);
QString flagsText(int nFlags, const QStringList &lstNames);
QStringList cursorShapeNames();
QString sizePolicyName(int nPolicy);
// The size policies an editor offers, in the order of sizePolicyName.
QList<int> sizePolicyValues();
