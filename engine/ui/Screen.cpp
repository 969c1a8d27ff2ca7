/*
 * Keeps the screen size in EngineState, 1080 by 1920 until SetSize is called, and holds each side
 * at one or more.
 */
#include "engine/ui/Screen.h"

#include "engine/core/EngineState.h"

namespace engine {
namespace {
struct ScreenSize {
  int width = 1080;
  int height = 1920;
};
ScreenSize& S() { return EngineState::Part<ScreenSize>(); }
}  // namespace

int Screen::Width() { return S().width; }
int Screen::Height() { return S().height; }
void Screen::SetSize(int width, int height) {
  S().width = width < 1 ? 1 : width;
  S().height = height < 1 ? 1 : height;
}

}  // namespace engine
