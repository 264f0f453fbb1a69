#include "VDSXMainApp/PropertiesMapViewer.h"

#include "VDSXMainApp/PropertyRows.h"

namespace {
const int G = 16; // the map-viewer group
}

CPropertiesMapViewer::CPropertiesMapViewer(const QString &strName, QObject *poParent)
    : CAppPropertiesNode(strName, poParent)
{
    const SPageRow oOverlay{CPropertiesNode::TypeGroup, G, 0, "Overlay",
                            "These settings affect the overlay in the map view."};
    addPageRow(this, "CPropertiesMapViewer", -1, -1, oOverlay);
    collapseAll();
    init();
}

void CPropertiesMapViewer::addValtyObjectType(QString typeName, int typeId)
{
    addSubProperty(G, 31, CPropertiesNode::TypeBool, G, typeId, typeName, typeName);
}
