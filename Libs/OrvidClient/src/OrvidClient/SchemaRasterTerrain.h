/*
 * Carries raster sources, terrains and the ocean from the station to the viewer, and brings back
 * raster details and terrain query results. A terrain refers to its rasters by 64-bit id:
 * TerrainData has one optional ElevationSource and a list of TextureSources, so the rasters are
 * objects with their own Ids and not data inside the terrain message. CreateTerrainFromJsonMessage
 * takes one text instead of those records. OceanData can point to a terrain in the same way,
 * through an optional TerrainId. Each terrain query has a QueryId, and its response holds the full
 * query, so a reply can be matched to its request and its Positions read from the reply alone.
 */
#pragma once

// Schema family: raster, terrain and ocean - raster sources, terrains built from them or
// from a JSON text, the ocean surface, and the viewer's raster and terrain replies.

#include "OrvidClient/SchemaCommonTypes.h"
#include "OrvidClient/SchemaSceneObjects.h"

namespace Vantrel {
namespace Vorn {
namespace Orvid {

// Requests of the station.

// The struct's name has no "Message" suffix; its wire type name is exactly this.
#define VORN_FIELDS_CreateRasterSource(F) F(0, SourceDefinition, std::optional<std::string>, {})
// The inherited part supplies Id, Name, placement and the other object fields; this level adds
// just the definition text. Its id 0 does not clash with id 0, Id, in CreateObjectMessage, since
// ids count per inheritance level. SourceDefinition is optional, so a missing definition differs
// from an empty one, whereas TerrainDefinition in CreateTerrainFromJsonMessage is a plain string
// and cannot show that difference. The inherited Id has the same 64-bit type as ElevationSource
// and the elements of TextureSources, which is how a terrain names a raster. Renaming the struct
// changes the type name on the wire, so both ends would have to change together.
VORN_SCHEMA_STRUCT(CreateRasterSource, CreateObjectMessage, Core)

#define VORN_FIELDS_TerrainData(F)                                                                 \
    F(0, ElevationSource, std::optional<uint64_t>, {})                                             \
    F(1, TextureSources, std::vector<uint64_t>, {})                                                \
    F(2, ColorFunction, std::optional<std::string>, {})
VORN_SCHEMA_STRUCT(TerrainData, NoBase, Core)

// The field names are the schema's own, lower-case initials included; there is no id 5.
#define VORN_FIELDS_TerrainProperties(F)                                                           \
    F(0, tileSize, uint32_t, 255)                                                                  \
    F(1, heightFactor, float, 1.0f)                                                                \
    F(2, imageryOffset, int32_t, 1)                                                                \
    F(3, imageryFactor, float, 1.0f)                                                               \
    F(4, mode, int32_t, 0)                                                                         \
    F(6, colormapStart, std::optional<float>, {})                                                  \
    F(7, colormapEnd, std::optional<float>, {})                                                    \
    F(8, colormapPath, std::optional<std::string>, {})                                             \
    F(9, NearPlaneLimit, std::optional<float>, {})
VORN_SCHEMA_STRUCT(TerrainProperties, NoBase, Core)

#define VORN_FIELDS_CreateTerrainMessage(F)                                                        \
    F(0, TerrainData, TerrainData, {})                                                             \
    F(1, TerrainProperties, TerrainProperties, {})
VORN_SCHEMA_STRUCT(CreateTerrainMessage, CreateObjectMessage, Core)

#define VORN_FIELDS_CreateTerrainFromJsonMessage(F) F(0, TerrainDefinition, std::string, "")
VORN_SCHEMA_STRUCT(CreateTerrainFromJsonMessage, CreateObjectMessage, Core)

#define VORN_FIELDS_OceanData(F)                                                                   \
    F(0, TerrainId, std::optional<uint64_t>, {})                                                   \
    F(1, DeepColor, std::optional<Color>, {})                                                      \
    F(2, RoughColor, std::optional<Color>, {})                                                     \
    F(3, ShallowColor, std::optional<Color>, {})                                                   \
    F(4, WaveHeight, double, 0.9)                                                                  \
    F(5, WavePeriod, double, 5.0)                                                                  \
    F(6, WaveDirection, double, 1.57)                                                              \
    F(7, Roughness, double, 0.0)                                                                   \
    F(8, NearPlaneLimit, std::optional<float>, {})
VORN_SCHEMA_STRUCT(OceanData, NoBase, Core)

#define VORN_FIELDS_CreateOceanMessage(F) F(0, OceanData, OceanData, {})
VORN_SCHEMA_STRUCT(CreateOceanMessage, CreateObjectMessage, Core)

// Replies of the viewer and the records they carry.

#define VORN_FIELDS_Extents(F)                                                                     \
    F(0, MinX, double, 0.0)                                                                        \
    F(1, MaxX, double, 0.0)                                                                        \
    F(2, MinY, double, 0.0)                                                                        \
    F(3, MaxY, double, 0.0)
VORN_SCHEMA_STRUCT(Extents, NoBase, Core)

#define VORN_FIELDS_TilingInfo(F)                                                                  \
    F(0, DX, double, 0.0)                                                                          \
    F(1, DY, double, 0.0)                                                                          \
    F(2, TileWidth, int32_t, 0)                                                                    \
    F(3, TileHeight, int32_t, 0)                                                                   \
    F(4, Levels, std::optional<int32_t>, {})
VORN_SCHEMA_STRUCT(TilingInfo, NoBase, Core)

#define VORN_FIELDS_CommonRasterData(F)                                                            \
    F(0, Extents, std::optional<Extents>, {})                                                      \
    F(1, TilingInfo, std::optional<TilingInfo>, {})                                                \
    F(2, CacheKey, std::string, "")                                                                \
    F(3, CacheSize, uint32_t, 268435456u)                                                          \
    F(4, NoData, std::optional<float>, {})                                                         \
    F(5, NumThreads, std::optional<int32_t>, {})                                                   \
    F(6, TextureFormat, std::string, "")
VORN_SCHEMA_STRUCT(CommonRasterData, NoBase, Core)

#define VORN_FIELDS_RasterCreatedMessage(F) F(0, CommonData, CommonRasterData, {})
VORN_SCHEMA_STRUCT(RasterCreatedMessage, ObjectCreatedMessage, Core)

#define VORN_FIELDS_QueryTerrainColorsMessage(F)                                                   \
    F(0, TerrainId, uint64_t, 0)                                                                   \
    F(1, QueryId, uint32_t, 0)                                                                     \
    F(2, Positions, std::vector<double>, {})                                                       \
    F(3, Level, std::optional<int32_t>, {})                                                        \
    F(4, ImageryLayer, int32_t, 0)
VORN_SCHEMA_STRUCT(QueryTerrainColorsMessage, QueryMessage, Core)

#define VORN_FIELDS_QueryTerrainColorsResponseMessage(F)                                           \
    F(0, Query, QueryTerrainColorsMessage, {})                                                     \
    F(1, Results, std::vector<uint8_t>, {})                                                        \
    F(2, ResultLevel, int32_t, 0)
VORN_SCHEMA_STRUCT(QueryTerrainColorsResponseMessage, ResponseMessage, Core)

#define VORN_FIELDS_QueryTerrainElevationsMessage(F)                                               \
    F(0, TerrainId, uint64_t, 0)                                                                   \
    F(1, QueryId, uint32_t, 0)                                                                     \
    F(2, Positions, std::vector<double>, {})                                                       \
    F(3, Level, std::optional<int32_t>, {})
VORN_SCHEMA_STRUCT(QueryTerrainElevationsMessage, QueryMessage, Core)

#define VORN_FIELDS_QueryTerrainElevationsResponseMessage(F)                                       \
    F(0, Query, QueryTerrainElevationsMessage, {})                                                 \
    F(1, Results, std::vector<double>, {})                                                         \
    F(2, ResultLevel, int32_t, 0)
VORN_SCHEMA_STRUCT(QueryTerrainElevationsResponseMessage, ResponseMessage, Core)

// Known to the schema only (names and defaults); ids, types and bases are this program's.

#define VORN_FIELDS_BitmapRasterData(F)                                                            \
    F(0, Path, std::string, "")                                                                    \
    F(1, SpatialReference, std::string, "")
VORN_SCHEMA_STRUCT(BitmapRasterData, NoBase, Core)

#define VORN_FIELDS_WMSRasterData(F)                                                               \
    F(0, Server, std::string, "")                                                                  \
    F(1, Layer, std::string, "")                                                                   \
    F(2, Styles, std::string, "")                                                                  \
    F(3, MimeType, std::string, "")                                                                \
    F(4, Username, std::string, "")                                                                \
    F(5, Password, std::string, "")
VORN_SCHEMA_STRUCT(WMSRasterData, NoBase, Core)

#define VORN_FIELDS_WMTSRasterData(F)                                                              \
    F(0, Server, std::string, "")                                                                  \
    F(1, Layer, std::string, "")                                                                   \
    F(2, Style, std::string, "")                                                                   \
    F(3, MimeType, std::string, "")                                                                \
    F(4, TileMatrixSet, std::string, "")
VORN_SCHEMA_STRUCT(WMTSRasterData, NoBase, Core)

#define VORN_FIELDS_CreateRasterBaseMessage(F) F(0, CommonData, CommonRasterData, {})
VORN_SCHEMA_STRUCT(CreateRasterBaseMessage, CreateObjectMessage, Core)

#define VORN_FIELDS_CreateFloatBitmapRasterMessage(F) F(0, Data, BitmapRasterData, {})
VORN_SCHEMA_STRUCT(CreateFloatBitmapRasterMessage, CreateRasterBaseMessage, Core)

#define VORN_FIELDS_CreateRGBABitmapRasterMessage(F) F(0, Data, BitmapRasterData, {})
VORN_SCHEMA_STRUCT(CreateRGBABitmapRasterMessage, CreateRasterBaseMessage, Core)

#define VORN_FIELDS_CreateWMSRasterMessage(F) F(0, Data, WMSRasterData, {})
VORN_SCHEMA_STRUCT(CreateWMSRasterMessage, CreateRasterBaseMessage, Core)

#define VORN_FIELDS_CreateWMTSRasterMessage(F) F(0, Data, WMTSRasterData, {})
VORN_SCHEMA_STRUCT(CreateWMTSRasterMessage, CreateRasterBaseMessage, Core)

#define VORN_FIELDS_UpdateOceanMessage(F) F(0, OceanData, OceanData, {})
VORN_SCHEMA_STRUCT(UpdateOceanMessage, UpdateObjectMessage, Core)

#define VORN_FIELDS_UpdateTerrainMessage(F) F(0, TerrainProperties, TerrainProperties, {})
VORN_SCHEMA_STRUCT(UpdateTerrainMessage, UpdateObjectMessage, Core)

} // namespace Orvid
} // namespace Vorn
} // namespace Vantrel
