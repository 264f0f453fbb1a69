/*
 * Builds a page that starts with a single top-level heading in group 16.
 */
#include "VDSXMainApp/PropertiesMapViewer.h"

#include "VDSXMainApp/PropertyRows.h"

namespace {
const int kMapViewerGroup = 16; // the map-viewer group
}

CPropertiesMapViewer::CPropertiesMapViewer(const QString &strName, QObject *poParent)
    : CAppPropertiesNode(strName, poParent)
{
    const SPageRow oOverlay{CPropertiesNode::TypeGroup, kMapViewerGroup, 0, "Overlay",
                            "These settings affect the overlay in the map view."};
    addPageRow(this, "CPropertiesMapViewer", -1, -1, oOverlay);
    collapseAll();
    init();
}

// The type id serves as the setting id within group 16. The name is both label and description and
// is used untranslated, since this call bypasses addPageRow.
void CPropertiesMapViewer::addValtyObjectType(QString typeName, int typeId)
{
    addSubProperty(kMapViewerGroup, 31, CPropertiesNode::TypeBool, kMapViewerGroup, typeId,
                   typeName, typeName);
}
