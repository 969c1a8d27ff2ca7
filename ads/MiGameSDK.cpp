#include "ads/MiGameSDK.h"

#include "engine/core/EngineState.h"

MiGameSDK& MiGameSDK::Instance() { return engine::EngineState::Part<MiGameSDK>(); }
