#pragma once

namespace Qa {
// What the map side is processing; governs which selection tools act.
enum EProcMode {
    Undefined = 0,
    SurveyDisplay = 1,
    PositionProcessing = 2,
    DepthProcessing = 3,
    LineProcessing = 4
};
} // namespace Qa
