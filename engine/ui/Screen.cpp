/*
 * Keeps the screen's pixel size in the engine state instead of a global variable, starting at 1080
 * by 1920 until SetSize is called.
 */
#include "engine/ui/Screen.h"

#include "engine/core/EngineState.h"

namespace engine {
namespace {
struct ScreenSize {
  int width = 1080;
  int height = 1920;
};
ScreenSize& Dimensions() { return EngineState::Part<ScreenSize>(); }
}  // namespace

int Screen::Width() { return Dimensions().width; }
int Screen::Height() { return Dimensions().height; }
void Screen::SetSize(int width, int height) {
  Dimensions().width = width < 1 ? 1 : width;
  Dimensions().height = height < 1 ? 1 : height;
}

}  // namespace engine
