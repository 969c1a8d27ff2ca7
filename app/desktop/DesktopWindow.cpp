/*
 * Owns the SDL window, its OpenGL context, the off-screen targets and the audio back end, and
 * translates window events into engine input. Render draws the scene and the UI into a target of
 * the window's pixel size and resolves it into `fbo_`; Present copies that texture to the window,
 * and the pixel readers use the same resolved frame. ResizeTargets keeps `area_`, the part of the
 * frame the game occupies, in step with the window, and pointer positions are mapped through it.
 * Keys and controller buttons go through the bindings to DoAction, which counts what holds each
 * engine key down. GL work needs the context that Open makes current.
 */
#include "app/desktop/DesktopWindow.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "app/desktop/SceneRenderer.h"
#include "app/desktop/Shortcuts.h"
#include "app/desktop/SdlAudio.h"
#include "app/desktop/UiRenderer.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/App.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Screen.h"

namespace stepfight::desktop {

namespace {

// Variables that are set but empty count as unset. This lets Open fail with a plain message before
// SDL is started.
bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // An explicit driver (e.g. "offscreen", "kmsdrm") is left to SDL to judge.
  return (x && *x) || (w && *w) || (driver && *driver);
}

// Leaves the new renderbuffer bound. A sample count of 0 or 1 gives plain storage; the caller
// attaches the buffer and has to delete it.
GLuint MakeRenderbuffer(GLenum format, int samples, glm::ivec2 size) {
  GLuint rb = 0;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  if (samples > 1) {
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, size.x, size.y);
  } else {
    glRenderbufferStorage(GL_RENDERBUFFER, format, size.x, size.y);
  }
  return rb;
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const WindowOptions& options, std::string* error) {
  DriverAllocations quiet;
  auto fail = [&](std::string why) -> std::unique_ptr<DesktopWindow> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (!HasDisplay()) return fail("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // mouse clicks are not touches; touches are
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail(std::string("video: ") + SDL_GetError());
  // From here an early return destroys `w`, and its destructor cleans up whatever has been created
  // so far.
  std::unique_ptr<DesktopWindow> w(new DesktopWindow());
  // Controllers plugged in now arrive as "added" events like those plugged in later.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    engine::log::Info(std::string("window: no game controllers: ") + SDL_GetError());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // drawing goes to our own targets
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(options.width, 1), std::max(options.height, 1), flags);
  if (!w->window_) return fail(std::string("window: ") + SDL_GetError());
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) return fail(std::string("OpenGL 3.3 core context: ") + SDL_GetError());
  SDL_GL_MakeCurrent(w->window_, w->context_);
  // A refused vsync is only logged, because the frame loop also paces itself with a delay.
  if (options.vsync && SDL_GL_SetSwapInterval(1) != 0) {
    engine::log::Info("window: the driver refuses vsync; frames are paced by the target frame rate");
  } else if (!options.vsync) {
    SDL_GL_SetSwapInterval(0);
  }
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // A request for 8 samples on a driver that allows 4 gives 4; a request of 1 or less turns
  // multisampling off.
  w->wantSamples_ = options.msaa > 1 ? std::min(options.msaa, static_cast<int>(maxSamples)) : 0;
  // Both renderers are built while the new context is current. Whatever they throw as a
  // std::exception becomes the error text of a failed open.
  try {
    w->scene_ = std::make_unique<SceneRenderer>();
    w->ui_ = std::make_unique<UiRenderer>();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  // Must come before ApplyToEngine, which passes on the screen size worked out here.
  w->ResizeTargets();
  if (options.audio) w->audio_ = SdlAudio::OpenInBackground(options.dummyAudio);
  w->ApplyToEngine();
  const char* driver = SDL_GetCurrentVideoDriver();
  engine::log::Info(std::string("window: ") + (driver ? driver : "?") + ", " +
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " +
                    std::to_string(w->DrawableSize().x) + "x" + std::to_string(w->DrawableSize().y) + ", MSAA " +
                    std::to_string(w->wantSamples_) + " (from the second frame)");
  return w;
}

DesktopWindow::~DesktopWindow() {
  DriverAllocations quiet;
  // The engine's back end forwards to `audio_` through a raw pointer, so it is taken away before
  // the audio object goes.
  if (audio_) engine::audio::AudioDevice::SetBackend(nullptr);
  audio_.reset();
  if (context_) {
    // GL objects can only be deleted with their context current, so the renderers and targets go
    // before the context does. Names that are still 0 are ignored by the delete calls.
    SDL_GL_MakeCurrent(window_, context_);
    ui_.reset();
    scene_.reset();
    GLuint fbos[2] = {msFbo_, fbo_};
    glDeleteFramebuffers(2, fbos);
    GLuint rbs[3] = {msColor_, msDepth_, depth_};
    glDeleteRenderbuffers(3, rbs);
    glDeleteTextures(1, &color_);
    SDL_GL_DeleteContext(context_);
  }
  for (auto& [id, pad] : controllers_) SDL_GameControllerClose(pad);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER);
}

// Size in pixels, which on a high-density display is larger than WindowSize's. Both are at least 1
// by 1, so the scale factors in ToScreen and ToWindow never divide by zero.
glm::ivec2 DesktopWindow::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {std::max(w, 1), std::max(h, 1)};
}

glm::ivec2 DesktopWindow::WindowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {std::max(w, 1), std::max(h, 1)};
}

void DesktopWindow::SetWindowSize(int width, int height) {
  DriverAllocations quiet;
  SDL_SetWindowSize(window_, std::max(width, 1), std::max(height, 1));
  // The targets follow at once, without waiting for the resize event to be pumped.
  ResizeTargets();
}

bool DesktopWindow::Fullscreen() const {
  return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void DesktopWindow::SetFullscreen(bool on) {
  DriverAllocations quiet;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    engine::log::Warning(std::string("window: fullscreen switch refused: ") + SDL_GetError());
  ResizeTargets();
}

// An empty value goes back to the area that FitGameArea picks for the window.
void DesktopWindow::FixScreenSize(std::optional<glm::ivec2> points) {
  fixedScreen_ = points;
  ResizeTargets();
}

// Can be called again after the engine's state has been rebuilt: it passes on the current screen
// size and installs a fresh forwarder. Without audio only the size is set.
void DesktopWindow::ApplyToEngine() {
  engine::Screen::SetSize(area_.screen.x, area_.screen.y);
  if (!audio_) return;
  // The engine keeps the back end; the window keeps a view of it for its owner.
  struct Forward : engine::audio::AudioBackend {
    // Not owned. The destructor of the window removes the forwarder before it frees the audio
    // object.
    SdlAudio* a;
    explicit Forward(SdlAudio* s) : a(s) {}
    void Start(std::uint64_t v, const std::shared_ptr<const engine::AudioClip>& c, float vol, bool loop) override {
      a->Start(v, c, vol, loop);
    }
    void Stop(std::uint64_t v) override { a->Stop(v); }
    void SetVolume(std::uint64_t v, float vol) override { a->SetVolume(v, vol); }
    void SetLoop(std::uint64_t v, bool loop) override { a->SetLoop(v, loop); }
  };
  engine::audio::AudioDevice::SetBackend(std::make_unique<Forward>(audio_.get()));
}

// Runs at every Render as well as on resize events, so the usual call has to end at the size check
// below. The area and the engine's screen size are refreshed even then, since FixScreenSize can
// change them while the window keeps its size.
void DesktopWindow::ResizeTargets() {
  const glm::ivec2 size = DrawableSize();
  area_ = fixedScreen_ ? FitScreenArea(size, *fixedScreen_) : FitGameArea(size);
  engine::Screen::SetSize(area_.screen.x, area_.screen.y);
  // The first frame is drawn without multisampling: the software rasteriser's resolve costs
  // it a third of its time (its shaders are built on first use); the next frames have it.
  const bool multisampled = wantSamples_ > 1 && shown_;
  // After the first Present `shown_` is true while `msFbo_` is still 0, so the next call gets past
  // this line and builds the multisampled target although the size is the same.
  if (size == targetSize_ && fbo_ && (msFbo_ != 0) == multisampled) return;
  targetSize_ = size;
  GLuint fbos[2] = {msFbo_, fbo_};
  glDeleteFramebuffers(2, fbos);
  GLuint rbs[3] = {msColor_, msDepth_, depth_};
  glDeleteRenderbuffers(3, rbs);
  glDeleteTextures(1, &color_);
  msFbo_ = msColor_ = msDepth_ = 0;
  // The resolved frame.
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // A texture: Present draws it to the window.
  glGenTextures(1, &color_);
  glBindTexture(GL_TEXTURE_2D, color_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
  depth_ = MakeRenderbuffer(GL_DEPTH_COMPONENT24, 0, size);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  samples_ = 0;
  if (multisampled) {
    glGenFramebuffers(1, &msFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
    msColor_ = MakeRenderbuffer(GL_RGBA8, wantSamples_, size);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor_);
    msDepth_ = MakeRenderbuffer(GL_DEPTH_COMPONENT24, wantSamples_, size);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
      samples_ = wantSamples_;
    } else {
      engine::log::Info("window: no multisampled target; drawing without MSAA");
      // Giving up for good matters here: with the wish left in place, the check above would fail
      // on each frame and rebuild the targets every time.
      wantSamples_ = 0;
      glDeleteFramebuffers(1, &msFbo_);
      GLuint ms[2] = {msColor_, msDepth_};
      glDeleteRenderbuffers(2, ms);
      msFbo_ = msColor_ = msDepth_ = 0;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Takes window coordinates with y down and gives game screen coordinates, passing through frame
// pixels with y up. In a 540x960 window with 1080x1920 pixels, (270, 240) becomes frame pixel
// (540, 1440), which `area_` then maps to the screen.
glm::vec2 DesktopWindow::ToScreen(float x, float y) const {
  const glm::ivec2 win = WindowSize();
  const glm::ivec2 px = DrawableSize();
  const float sx = static_cast<float>(px.x) / static_cast<float>(win.x);
  const float sy = static_cast<float>(px.y) / static_cast<float>(win.y);
  return area_.ToScreen({x * sx, static_cast<float>(px.y) - y * sy});
}

// The inverse of ToScreen: the same steps backwards, with the flip of y before the scaling.
glm::vec2 DesktopWindow::ToWindow(glm::vec2 screen) const {
  const glm::ivec2 win = WindowSize();
  const glm::ivec2 px = DrawableSize();
  const glm::vec2 frame = area_.ToFrame(screen);
  return {frame.x * static_cast<float>(win.x) / static_cast<float>(px.x),
          (static_cast<float>(px.y) - frame.y) * static_cast<float>(win.y) / static_cast<float>(px.y)};
}

void DesktopWindow::Render() {
  if (!drawing_) return;
  DriverAllocations quiet;
  ResizeTargets();
  // Draws into the multisampled target when there is one, otherwise straight into the resolved
  // frame.
  glBindFramebuffer(GL_FRAMEBUFFER, msFbo_ ? msFbo_ : fbo_);
  if (samples_ > 1) glEnable(GL_MULTISAMPLE);
  // Skipped when the game's area fills the frame, as there are no bars to paint then.
  if (area_.size != targetSize_) {
    // The bars beside the game's area.
    glViewport(0, 0, targetSize_.x, targetSize_.y);
    glClearColor(0.06f, 0.06f, 0.08f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  sceneCalls_ = scene_->Draw(area_.size.x, area_.size.y, ShakeOffset(), area_.origin);
  // The UI stays inside the area too (a label running over its edge is cut, not drawn on a bar).
  glScissor(area_.origin.x, area_.origin.y, area_.size.x, area_.size.y);
  glEnable(GL_SCISSOR_TEST);
  uiCalls_ = drawingUi_ ? ui_->Draw(area_) : 0;
  // The veil is drawn over the finished UI and its draw calls are counted with the UI's.
  if (focusLost_) uiCalls_ += ui_->DrawVeil(area_, "PAUSED");
  glDisable(GL_SCISSOR_TEST);
  // The resolve step: it averages the samples into `fbo_`, the frame that Present and ReadPixels
  // take. Source and destination rectangles have to match for a multisampled blit.
  if (msFbo_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    glBlitFramebuffer(0, 0, targetSize_.x, targetSize_.y, 0, 0, targetSize_.x, targetSize_.y, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void DesktopWindow::Present() {
  DriverAllocations quiet;
  // Drawn with the UI's own program: the software rasteriser builds shaders for a first blit,
  // which cost the first frame a sixth of its time.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ui_->DrawFrame(color_, DrawableSize());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  SDL_GL_SwapWindow(window_);
  // Allows multisampling from the next ResizeTargets on.
  shown_ = true;
}

// Gives the last resolved frame as tightly packed RGBA, top row first, bars included. The size is
// that of the targets, which can differ from the window's current size until they are rebuilt.
std::vector<std::uint8_t> DesktopWindow::ReadPixels(int* width, int* height) const {
  DriverAllocations quiet;
  const int w = targetSize_.x, h = targetSize_.y;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL rows run bottom to top.
  std::vector<std::uint8_t> out(rows.size());
  const std::size_t stride = static_cast<std::size_t>(w) * 4;
  for (int y = 0; y < h; ++y) {
    // Flips the rows: with a height of 3, output row 0 comes from GL row 2 and row 2 from GL row
    // 0.
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(h - 1 - y) * stride),
                static_cast<std::ptrdiff_t>(stride), out.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * stride));
  }
  // The frame is opaque; keep the file so even where blending left alpha below 1.
  for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  if (width) *width = w;
  if (height) *height = h;
  return out;
}

std::vector<std::uint8_t> DesktopWindow::ReadScreenPixels(int* width, int* height) const {
  int w = 0, h = 0;
  const std::vector<std::uint8_t> frame = ReadPixels(&w, &h);
  // Rows run top to bottom: the area's top row is frame row h - (origin.y + size.y).
  const GameArea a = area_;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(a.size.x) * static_cast<std::size_t>(a.size.y) * 4);
  const std::size_t stride = static_cast<std::size_t>(w) * 4, row = static_cast<std::size_t>(a.size.x) * 4;
  // The area's origin counts from the bottom. In a frame 1000 high, an area starting at 30 and 960
  // high has its top row at 1000 - 990 = 10.
  const int top = h - (a.origin.y + a.size.y);
  for (int y = 0; y < a.size.y; ++y) {
    const std::size_t from = static_cast<std::size_t>(top + y) * stride + static_cast<std::size_t>(a.origin.x) * 4;
    std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(from), static_cast<std::ptrdiff_t>(row),
                out.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row));
  }
  if (width) *width = a.size.x;
  if (height) *height = a.size.y;
  return out;
}

bool DesktopWindow::SaveScreenshot(const std::string& file) const {
  int w = 0, h = 0;
  std::vector<std::uint8_t> px = ReadPixels(&w, &h);
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(file).parent_path();
  // A directory that cannot be created is not reported here; the write below then fails and logs
  // the file.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (!stbi_write_png(file.c_str(), w, h, 4, px.data(), w * 4)) {
    engine::log::Error("screenshot: cannot write " + file);
    return false;
  }
  engine::log::Info("screenshot: " + file + " (" + std::to_string(w) + "x" + std::to_string(h) + ")");
  return true;
}

void DesktopWindow::Shake(std::int64_t milliseconds) {
  if (milliseconds <= 0 || reducedMotion_) return;
  const float ms = static_cast<float>(std::min<std::int64_t>(milliseconds, 2000));
  shakeLength_ = std::clamp(ms / 1000.f, 0.08f, 0.5f);
  shakeLeft_ = shakeLength_;
  shakeAmplitude_ = std::clamp(0.04f + ms / 1000.f * 0.4f, 0.04f, 0.25f);
}

void DesktopWindow::AdvanceShake(float seconds) {
  shakeLeft_ = std::max(0.f, shakeLeft_ - seconds);
}

// The amplitude fades in a straight line: halfway through a shake of amplitude 0.08 it is 0.04.
// The two sines run at different rates, so the motion does not stay on one line, and z is left
// alone.
glm::vec3 DesktopWindow::ShakeOffset() const {
  if (shakeLeft_ <= 0.f || shakeLength_ <= 0.f) return glm::vec3(0.f);
  const float fade = shakeLeft_ / shakeLength_;
  const float a = shakeAmplitude_ * fade;
  const float t = shakeLength_ - shakeLeft_;  // time into this shake
  return {a * std::sin(t * 83.f + 0.7f), a * std::sin(t * 61.f + 1.3f), 0.f};
}

namespace {
// Keyboard inputs are told apart by their key code, controller buttons by joystick and button.
constexpr std::int64_t kButtonSources = std::int64_t{1} << 40;
// SDL key codes fit in 32 bits, so adding 2^40 keeps buttons clear of them. Each pad has a block
// of 64 numbers: button 3 of pad 2 is 2^40 + 131.
std::int64_t ButtonSource(SDL_JoystickID pad, int button) {
  return kButtonSources + static_cast<std::int64_t>(pad) * 64 + button;
}
}  // namespace

void DesktopWindow::HandleKey(const SDL_KeyboardEvent& key, bool down) {
  // Only the first press counts; the repeats SDL sends for a held key would toggle fullscreen over
  // and over.
  if (key.repeat) return;
  if (const std::optional<Action> action = bindings_.ForKey(key.keysym.sym))
    DoAction(*action, down, static_cast<std::int64_t>(key.keysym.sym));
}

// `source` names the physical key or button, so that several inputs bound to one action act as a
// single engine key. Fullscreen and screenshot act on the press alone and hold nothing.
void DesktopWindow::DoAction(Action action, bool down, std::int64_t source) {
  using engine::Key;
  Key k;
  switch (action) {
    case Action::Jump: k = Key::Left; break;
    case Action::Fight: k = Key::Right; break;
    case Action::Confirm: k = Key::Enter; break;
    case Action::Back: k = Key::Escape; break;
    case Action::Pause:
      // The game's own pause: its pause page opens, or resumes when it is up (Shortcut::Pause,
      // at the next frame's start, so that the press is in the frame's input like any key).
      if (down && focusLost_) return;
      k = Key::Pause;
      break;
    case Action::Fullscreen:
      if (down) SetFullscreen(!Fullscreen());
      return;
    case Action::Screenshot:
      if (down) {
        std::string file;
        // The counter moves on past names that already exist, so screenshots from an earlier
        // session are kept.
        do {
          file = screenshotFolder_ + "/stepfight-" + std::to_string(++screenshots_) + ".png";
        } while (std::filesystem::exists(file));
        SaveScreenshot(file);
      }
      return;
    default: return;
  }
  std::set<std::int64_t>& by = held_[static_cast<int>(k)];
  if (down) {
    // With Left and A both bound to jump, pressing A while Left is down feeds nothing, and the
    // key-up comes only when the second of them is let go.
    if (!by.insert(source).second || by.size() > 1) return;
    engine::Input::FeedKeyDown(k);
  } else if (by.erase(source) && by.empty()) {
    engine::Input::FeedKeyUp(k);
  }
}

// Lets go of the sources in [from, to), with `to` itself left out. An engine key gets its key-up
// only if this removed its last holder.
void DesktopWindow::ReleaseSources(std::int64_t from, std::int64_t to) {
  for (auto& [key, by] : held_) {
    const bool was = !by.empty();
    std::erase_if(by, [&](std::int64_t s) { return s >= from && s < to; });
    if (was && by.empty()) engine::Input::FeedKeyUp(static_cast<engine::Key>(key));
  }
}

void DesktopWindow::SetFocusLost(bool lost, engine::App* app) {
  if (focusLost_ == lost) return;
  focusLost_ = lost;
  // Releases made while another window has the focus may not arrive here, so held keys are let go
  // now instead of staying stuck. This comes before the pause, so the key-ups are fed first.
  if (lost) ReleaseSources(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
  if (app) app->Pause(lost);
}

// Empties the whole queue, even after a quit event, and returns false once the window is to close.
// `app` may be null, in which case focus changes are recorded without pausing an app.
bool DesktopWindow::PumpEvents(engine::App* app) {
  DriverAllocations quiet;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: quit_ = true; break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED: ResizeTargets(); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: SetFocusLost(true, app); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: SetFocusLost(false, app); break;
          case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
          default: break;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) {
          const glm::vec2 p = ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
          const bool down = e.type == SDL_MOUSEBUTTONDOWN;
          if (down) engine::Input::FeedPointerDown(p); else engine::Input::FeedPointerUp(p);
          // A mouse stands in for the first finger, unless real touches drive the pointer.
          if (e.button.which != SDL_TOUCH_MOUSEID) {
            mouseHeld_ = down;
            engine::Input::FeedTouch(0, down ? engine::TouchPhase::Began : engine::TouchPhase::Ended, p);
          }
        }
        break;
      case SDL_MOUSEMOTION: {
        const glm::vec2 p = ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        engine::Input::FeedPointerMove(p);
        if (mouseHeld_ && e.motion.which != SDL_TOUCH_MOUSEID) engine::Input::FeedTouch(0, engine::TouchPhase::Moved, p);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const glm::ivec2 win = WindowSize();
        // Finger positions run from 0 to 1 across the window, so they are scaled to window
        // coordinates before ToScreen.
        const glm::vec2 p = ToScreen(e.tfinger.x * static_cast<float>(win.x), e.tfinger.y * static_cast<float>(win.y));
        const engine::TouchPhase phase = e.type == SDL_FINGERDOWN   ? engine::TouchPhase::Began
                                         : e.type == SDL_FINGERUP ? engine::TouchPhase::Ended
                                                                  : engine::TouchPhase::Moved;
        // The mask fits SDL's 64-bit finger id into a non-negative int.
        engine::Input::FeedTouch(static_cast<int>(e.tfinger.fingerId & 0x7fffffff), phase, p);
        break;
      }
      case SDL_TEXTINPUT: engine::ui::EventSystem::FeedText(e.text.text); break;
      case SDL_KEYDOWN:
        // Fed before HandleKey, which drops key repeats, so holding backspace goes on deleting
        // text.
        if (e.key.keysym.sym == SDLK_BACKSPACE) engine::ui::EventSystem::FeedBackspace();
        HandleKey(e.key, true);
        break;
      case SDL_KEYUP: HandleKey(e.key, false); break;
      case SDL_CONTROLLERDEVICEADDED:
        // For an added device `which` is a device index, while removal and button events carry the
        // instance id. The map is therefore keyed by the id read from the opened pad.
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
          const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
          if (controllers_.emplace(id, pad).second) {
            const char* name = SDL_GameControllerName(pad);
            engine::log::Info(std::string("controller: ") + (name ? name : "?") + " connected");
          } else {
            SDL_GameControllerClose(pad);  // already open: SDL counts the references
          }
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
          // The range runs up to the first number of the next pad, which covers this pad's block
          // of 64. Buttons held when it is unplugged would otherwise keep their keys down.
          ReleaseSources(ButtonSource(it->first, 0), ButtonSource(it->first + 1, 0));
          SDL_GameControllerClose(it->second);
          controllers_.erase(it);
          engine::log::Info("controller: disconnected");
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (const std::optional<Action> action =
                bindings_.ForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button))) {
          const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
          DoAction(*action, down, ButtonSource(e.cbutton.which, e.cbutton.button));
        }
        break;
      default: break;
    }
  }
  return !quit_;
}

}  // namespace stepfight::desktop
