/*
 * Describes grid terrains, legends, graticules and point buffers as settings records wrapped in
 * create and update messages, plus reports that come back about loaded grids. Most requests take
 * their Id from CreateObjectMessage or UpdateObjectMessage, and later updates or added points name
 * the object by that Id. Legend, graticule and point buffer updates carry the whole settings
 * record, not a difference: a LegendSettings filled in for a new Title still says
 * DisplayValueScale 1.0 unless that is set as well. SurveyExtentUpdatedMessage orders its bounds
 * MinX, MinY, MaxX, MaxY, while Extents in the raster family goes MinX, MaxX, MinY, MaxY, so copy
 * them by name.
 */
#pragma once

// Schema family: the survey-grid extension ("Quarn") - grid terrains, colour maps and
// legends, the graticule, point buffers, and the extension's reports on loaded grids.

#include "OrvidClient/SchemaCommonTypes.h"
#include "OrvidClient/SchemaSceneObjects.h"

namespace Vantrel {
namespace Vorn {
namespace Orvid {
namespace Extensions {
namespace Quarn {

// Records.

#define VORN_FIELDS_FloatRange(F)                                                                  \
    F(0, Min, float, 0.0f)                                                                         \
    F(1, Max, float, 0.0f)
// Declared ahead of the other records because StaticColorRange and ColorMapData hold it by value,
// as do the height and property range reports further down, and a member's type must be complete.
// Both ends default to 0.0f and neither is optional, so an unset range and a real range from 0 to
// 0 look the same to a reader. ColorMapData keeps AutoRange as a separate flag beside its Range,
// so the range alone does not tell which mode was asked for. The ends are floats, while the extent
// report uses doubles: a double such as 16777217.0 becomes 16777216.0f when stored here.
VORN_SCHEMA_STRUCT(FloatRange, NoBase, Quarn)

#define VORN_FIELDS_StaticColorRange(F)                                                            \
    F(0, Color, Color, {})                                                                         \
    F(1, Range, FloatRange, {})
VORN_SCHEMA_STRUCT(StaticColorRange, NoBase, Quarn)

// Wrap: 0 clamp, 1 wrap, 2 cut.
#define VORN_FIELDS_ColorMapData(F)                                                                \
    F(0, StartColor, Color, {})                                                                    \
    F(1, EndColor, Color, {})                                                                      \
    F(2, ClockWise, bool, false)                                                                   \
    F(3, AutoRange, bool, false)                                                                   \
    F(4, Range, FloatRange, {})                                                                    \
    F(5, Wrap, int32_t, 0)                                                                         \
    F(6, StaticColorRanges, std::vector<StaticColorRange>, {})
VORN_SCHEMA_STRUCT(ColorMapData, NoBase, Quarn)

#define VORN_FIELDS_GraticuleSettings(F)                                                           \
    F(0, GraticuleType, int32_t, 0)                                                                \
    F(1, LabelFormat, int32_t, 0)                                                                  \
    F(2, ProjectionPath, std::optional<std::string>, {})                                           \
    F(3, LineColor, Color, {})                                                                     \
    F(4, LabelColor, Color, {})                                                                    \
    F(5, LabelBackgroundColor, Color, {})
VORN_SCHEMA_STRUCT(GraticuleSettings, NoBase, Quarn)

#define VORN_FIELDS_LegendSettings(F)                                                              \
    F(0, Title, std::optional<std::string>, {})                                                    \
    F(1, UnitName, std::optional<std::string>, {})                                                 \
    F(2, DisplayValueScale, float, 1.0f)                                                           \
    F(3, NegateValues, bool, false)                                                                \
    F(4, LabelColor, Color, {})                                                                    \
    F(5, LabelBackgroundColor, Color, {})
VORN_SCHEMA_STRUCT(LegendSettings, NoBase, Quarn)

// Capacity is the extension's one int64: a zigzag varint.
#define VORN_FIELDS_PointBufferSettings(F)                                                         \
    F(0, Capacity, int64_t, 1000000)                                                               \
    F(1, PointsPerSubBuffer, int32_t, 100000)                                                      \
    F(2, PointSize, float, 2.0f)                                                                   \
    F(3, ColorMap, ColorMapData, {})                                                               \
    F(4, ColorMapAutoRangeSource, std::optional<uint64_t>, {})                                     \
    F(5, IncludeInRangeCalculation, bool, false)
VORN_SCHEMA_STRUCT(PointBufferSettings, NoBase, Quarn)

// Requests of the station.

#define VORN_FIELDS_CreateGridEngineTerrainMessage(F)                                              \
    F(0, Path, std::string, "")                                                                    \
    F(1, TerrainName, std::optional<std::string>, {})                                              \
    F(2, PropertyName, std::optional<std::string>, {})                                             \
    F(3, ColorMap, ColorMapData, {})                                                               \
    F(4, HeightScale, float, 1.0f)                                                                 \
    F(5, LodBias, float, 0.0f)
VORN_SCHEMA_STRUCT(CreateGridEngineTerrainMessage, CreateObjectMessage, Quarn)

// Its own Id hides the inherited one, which the station leaves at 0 (so it never travels).
#define VORN_FIELDS_UpdateGridEngineTerrainMessage(F)                                              \
    F(0, Id, uint64_t, 0)                                                                          \
    F(1, HeightScale, float, 1.0f)                                                                 \
    F(2, LodBias, float, 0.0f)
VORN_SCHEMA_STRUCT(UpdateGridEngineTerrainMessage, UpdateObjectMessage, Quarn)

#define VORN_FIELDS_SetColorMapRangeMessage(F) F(0, ColorMap, ColorMapData, {})
VORN_SCHEMA_STRUCT(SetColorMapRangeMessage, UpdateObjectMessage, Quarn)

#define VORN_FIELDS_CreateLegendMessage(F)                                                         \
    F(0, SourceId, uint64_t, 0)                                                                    \
    F(1, Settings, LegendSettings, {})
VORN_SCHEMA_STRUCT(CreateLegendMessage, CreateObjectMessage, Quarn)

#define VORN_FIELDS_UpdateLegendMessage(F) F(0, Settings, LegendSettings, {})
VORN_SCHEMA_STRUCT(UpdateLegendMessage, UpdateObjectMessage, Quarn)

// Derives from Message: its own Id and Visible, no transform, layer or material.
#define VORN_FIELDS_CreateGraticuleMessage(F)                                                      \
    F(0, Id, uint64_t, 0)                                                                          \
    F(1, Visible, bool, true)                                                                      \
    F(2, Settings, GraticuleSettings, {})
VORN_SCHEMA_STRUCT(CreateGraticuleMessage, Message, Quarn)

#define VORN_FIELDS_UpdateGraticuleMessage(F) F(0, Settings, GraticuleSettings, {})
VORN_SCHEMA_STRUCT(UpdateGraticuleMessage, UpdateObjectMessage, Quarn)

#define VORN_FIELDS_CreatePointBufferMessage(F) F(0, Settings, PointBufferSettings, {})
VORN_SCHEMA_STRUCT(CreatePointBufferMessage, CreateObjectMessage, Quarn)

#define VORN_FIELDS_UpdatePointBufferMessage(F) F(0, Settings, PointBufferSettings, {})
VORN_SCHEMA_STRUCT(UpdatePointBufferMessage, UpdateObjectMessage, Quarn)

// Three doubles per point: x, y and z.
#define VORN_FIELDS_AddToPointBufferMessage(F) F(0, Positions, std::vector<double>, {})
VORN_SCHEMA_STRUCT(AddToPointBufferMessage, UpdateObjectMessage, Quarn)

// Reports of the extension, each naming the grid terrain by its own Id.

#define VORN_FIELDS_SurveyStaticMetaInfoMessage(F)                                                 \
    F(0, Id, uint64_t, 0)                                                                          \
    F(1, RefX, double, 0.0)                                                                        \
    F(2, RefY, double, 0.0)                                                                        \
    F(5, TerrainNames, std::vector<std::string>, {})                                               \
    F(6, PropertyNames, std::vector<std::string>, {})
VORN_SCHEMA_STRUCT(SurveyStaticMetaInfoMessage, Message, Quarn)

#define VORN_FIELDS_SurveyExtentUpdatedMessage(F)                                                  \
    F(0, Id, uint64_t, 0)                                                                          \
    F(1, MinX, double, 0.0)                                                                        \
    F(2, MinY, double, 0.0)                                                                        \
    F(3, MaxX, double, 0.0)                                                                        \
    F(4, MaxY, double, 0.0)
VORN_SCHEMA_STRUCT(SurveyExtentUpdatedMessage, Message, Quarn)

#define VORN_FIELDS_SurveyZRangeUpdatedMessage(F)                                                  \
    F(0, Id, uint64_t, 0)                                                                          \
    F(1, Range, FloatRange, {})
VORN_SCHEMA_STRUCT(SurveyZRangeUpdatedMessage, Message, Quarn)

#define VORN_FIELDS_SurveyPropertyRangeUpdatedMessage(F)                                           \
    F(0, Id, uint64_t, 0)                                                                          \
    F(1, Range, FloatRange, {})                                                                    \
    F(2, PropertyName, std::string, "")
VORN_SCHEMA_STRUCT(SurveyPropertyRangeUpdatedMessage, Message, Quarn)

// Known to the schema only; ids, types and bases are this program's.

#define VORN_FIELDS_ClearPointBufferMessage(F)
VORN_SCHEMA_STRUCT(ClearPointBufferMessage, UpdateObjectMessage, Quarn)

#define VORN_FIELDS_Constants(F) F(0, HeightPropertyName, std::string, "Height")
VORN_SCHEMA_STRUCT(Constants, NoBase, Quarn)

} // namespace Quarn
} // namespace Extensions
} // namespace Orvid
} // namespace Vorn
} // namespace Vantrel
