#pragma once

#include "OrvidClient/ObjectIdAllocator.h"

// The ids of every object the station creates in the viewer's scene, for the whole process:
// from 100 upwards, the id released last handed out first.
Vorn::Orvid::QtClient::ObjectIdAllocator &objectIdAllocator();
