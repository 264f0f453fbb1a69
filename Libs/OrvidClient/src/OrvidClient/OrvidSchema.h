#pragma once

// Every schema struct of the viewer protocol, with its codec.

#include "OrvidClient/SchemaCodec.h"
#include "OrvidClient/SchemaCommonTypes.h"
#include "OrvidClient/SchemaCore.h"
#include "OrvidClient/SchemaHeader.h"
#include "OrvidClient/SchemaInteraction.h"
#include "OrvidClient/SchemaLabels.h"
#include "OrvidClient/SchemaNavigation.h"
#include "OrvidClient/SchemaQuarn.h"
#include "OrvidClient/SchemaQueries.h"
#include "OrvidClient/SchemaRasterTerrain.h"
#include "OrvidClient/SchemaSceneObjects.h"
#include "OrvidClient/SchemaViewer.h"
