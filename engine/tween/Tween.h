#pragma once
// Tweens: a value driven from its current state to an end value over a duration, with an
// ease, a delay and a completion callback; advanced by TweenSystem on scaled game time.
//
//   engine::Tweens::Move(node, {0, 0, 5}, 0.3f).SetEase(engine::Ease::OutQuad).OnComplete([] { ... });
//   engine::Tweens::Kill(node);                       // stop every tween of the node
//   engine::Tweens::Fill(image, 0.5f, 0.2f);          // any T with FillAmount()/SetFillAmount(float)
//   engine::Tweens::To<float>(&owner, getter, setter, end, duration);   // any other property
//
// A tween whose target object is destroyed ends quietly (no callback). Killing tweens and
// starting new ones from inside a completion callback is safe; a tween started during the
// tween pass first advances in the next pass.
#include <concepts>
#include <functional>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/InlineFunction.h"
#include "engine/core/Ref.h"
#include "engine/tween/Ease.h"

namespace engine {

class Node;

namespace detail {
// Completion callbacks up to this size (a few Refs and values) are kept without allocating.
inline constexpr std::size_t kCallbackBytes = 64;

// A tween's state.
struct TweenData {
  const void* target = nullptr;            // identity for Kill(target); may be null
  std::shared_ptr<detail::Life> life;      // liveness of the target (the block, not the object)
  bool hasTarget = false;
  float duration = 0.f;
  float delay = 0.f;
  float elapsed = 0.f;                     // time spent past the delay
  float waited = 0.f;                      // time spent in the delay
  Ease ease = Ease::Linear;
  bool unscaled = false;
  bool started = false;
  bool done = false;                       // completed or killed
  bool completed = false;
  // Drives the property: with `start` it reads the start value, otherwise it writes eased
  // progress `t` (0..1, may overshoot). Room for a getter, a setter and two values inline.
  InlineFunction<void(bool start, float t), 112> drive;
  InlineFunction<void(), kCallbackBytes> onComplete;

  bool TargetAlive() const;
};
}  // namespace detail

// Handle to a tween; copies refer to the same tween. An empty handle ignores every call.
class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<detail::TweenData> data) : data_(std::move(data)) {}

  Tween& SetEase(Ease ease);
  // Seconds to wait before the tween starts; the start value is read when it starts.
  Tween& SetDelay(float seconds);
  Tween& OnComplete(InlineFunction<void(), detail::kCallbackBytes> callback);
  // Advance on unscaled time (runs while the game's time scale is 0).
  Tween& SetUnscaled(bool unscaled);

  // Stops the tween; with `complete`, it first jumps to its end value and runs its callback.
  void Kill(bool complete = false);
  // Running or waiting out its delay.
  bool IsActive() const;
  bool IsComplete() const;
  float Duration() const;
  float Delay() const;
  Ease GetEase() const;

 private:
  std::shared_ptr<detail::TweenData> data_;
};

namespace tween_detail {
template <class V>
V Lerp(const V& a, const V& b, float t) {
  return a + (b - a) * t;
}
}  // namespace tween_detail

// Properties the UI toolkit's components expose, and the tweens that drive them.
template <class T>
concept FillTarget = std::derived_from<T, Object> && requires(T& t, float v) {
  { t.FillAmount() } -> std::convertible_to<float>;
  t.SetFillAmount(v);
};
template <class T>
concept AlphaTarget = std::derived_from<T, Object> && requires(T& t, float v) {
  { t.Alpha() } -> std::convertible_to<float>;
  t.SetAlpha(v);
};
template <class T>
concept ColorTarget = std::derived_from<T, Object> && requires(T& t, glm::vec4 c) {
  { t.Color() } -> std::convertible_to<glm::vec4>;
  t.SetColor(c);
};

class Tweens {
 public:
  // Generic tween of a property read by `get` and written by `set`. `target` (may be null)
  // is what Kill(target) matches and whose destruction ends the tween; the getter and setter
  // are only called while it lives.
  template <class V>
  static Tween To(const Object* target, std::function<V()> get, std::function<void(const V&)> set, V end,
                  float duration) {
    auto data = Make(target, duration);
    data->drive = [get = std::move(get), set = std::move(set), start = V{}, end](bool begin, float t) mutable {
      if (begin) {
        start = get();
        get = nullptr;  // read once
      } else {
        set(tween_detail::Lerp(start, end, t));
      }
    };
    return Add(std::move(data));
  }

  // Node tweens: world position, local position, local x, local scale.
  static Tween Move(Node& node, const glm::vec3& end, float duration);
  static Tween LocalMove(Node& node, const glm::vec3& end, float duration);
  static Tween LocalMoveX(Node& node, float end, float duration);
  static Tween LocalMoveY(Node& node, float end, float duration);
  static Tween Scale(Node& node, const glm::vec3& end, float duration);
  static Tween Scale(Node& node, float end, float duration) { return Scale(node, glm::vec3(end), duration); }

  // Fill amount of an image-like component.
  template <FillTarget T>
  static Tween Fill(T& target, float end, float duration) {
    T* t = &target;
    return To<float>(
        t, [t] { return static_cast<float>(t->FillAmount()); }, [t](const float& v) { t->SetFillAmount(v); }, end,
        duration);
  }
  // Alpha of a group-alpha component, or the alpha channel of a coloured one.
  template <class T>
    requires AlphaTarget<T> || ColorTarget<T>
  static Tween Fade(T& target, float end, float duration) {
    T* t = &target;
    if constexpr (AlphaTarget<T>) {
      return To<float>(
          t, [t] { return static_cast<float>(t->Alpha()); }, [t](const float& v) { t->SetAlpha(v); }, end, duration);
    } else {
      return To<float>(
          t, [t] { return static_cast<glm::vec4>(t->Color()).a; },
          [t](const float& v) {
            glm::vec4 c = t->Color();
            c.a = v;
            t->SetColor(c);
          },
          end, duration);
    }
  }
  // Colour (r, g, b, a) of a coloured component.
  template <ColorTarget T>
  static Tween Colour(T& target, const glm::vec4& end, float duration) {
    T* t = &target;
    return To<glm::vec4>(
        t, [t] { return static_cast<glm::vec4>(t->Color()); }, [t](const glm::vec4& v) { t->SetColor(v); }, end,
        duration);
  }

  // Stops every tween of `target`; with `complete`, each first jumps to its end and calls back.
  // Returns how many were stopped.
  static int Kill(const Object& target, bool complete = false);
  // Running tweens of `target` (waiting ones included).
  static int CountOf(const Object& target);
  static bool IsTweening(const Object& target) { return CountOf(target) > 0; }
  // Stops every tween without callbacks (scene teardown, tests).
  static void KillAll();
  // Tweens still running or waiting.
  static int ActiveCount();

 private:
  static std::shared_ptr<detail::TweenData> Make(const Object* target, float duration);
  static Tween Add(std::shared_ptr<detail::TweenData> data);
};

}  // namespace engine
