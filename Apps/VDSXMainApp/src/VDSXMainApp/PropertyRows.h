#pragma once

#include "QtAppFramework/AppPropertiesNode.h"

// The row types in the tables' short form.
const int kBool = CPropertiesNode::TypeBool;
const int kText = CPropertiesNode::TypeString;
const int kInt = CPropertiesNode::TypeInt;
const int kEnum = CPropertiesNode::TypeEnum;
const int kColour = CPropertiesNode::TypeColor;
const int kHeading = CPropertiesNode::TypeGroup;

// One row of an options page: a heading (type group) or a setting row under the last heading
// above it; an integer row may carry limits.
struct SPageRow {
    int nType;
    int nGroupId;
    int nSettingId;
    const char *pszLabel;
    const char *pszDescription;
    const SEnumName *paNames = nullptr;
    int nNames = 0;
    bool bLimits = false;
    int nMinimum = 0;
    int nMaximum = 0;
};

// Adds the rows in order, labels and descriptions translated in the page's context. A row
// whose heading could not be created is skipped; before the first heading of the table rows
// go under the given one (none: on top). Returns false when a heading could not be created.
bool addPageRows(CAppPropertiesNode *poPage, const char *pszContext, const SPageRow *paRows,
                 int nRows, int nParentGroup = -1, int nParentSetting = -1);
// One row under the heading (nParentGroup, nParentSetting); null when that row is missing.
CProperty *addPageRow(CAppPropertiesNode *poPage, const char *pszContext, int nParentGroup,
                      int nParentSetting, const SPageRow &rRow);
// Gives the settings manager the limits of the table's integer rows, so that a value the
// settings store holds beyond what the page offers is taken within it (before the first load).
void limitStoredValues(const SPageRow *paRows, int nRows);
