#pragma once
// Component types the resource tests author in their prefab and scene files.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"

namespace restest {

// Hook calls of every Probe, as "<node>.<hook>".
std::vector<std::string>& Events();

class Probe : public engine::Component {
 public:
  std::string label;
  int count = 0;
  glm::vec4 tint{1.f};
  enum class Mode { Off, On, Auto };
  Mode mode = Mode::Off;
  void Awake() override { Record("Awake"); }
  void OnEnable() override { Record("OnEnable"); }
  void Start() override { Record("Start"); }
  void OnDestroy() override { Record("OnDestroy"); }

 private:
  void Record(const char* hook) { Events().push_back(GetNode().Name() + "." + hook); }
};

// A registered type that inherits Probe's authored fields.
class LoudProbe : public Probe {
 public:
  float volume = 0.f;
};

class Linker : public engine::Component {
 public:
  engine::Ref<engine::Node> target;
  engine::Ref<Probe> probe;
  engine::Ref<engine::Component> anyProbe;  // needs the "component" name to pick the right one
  std::vector<engine::Ref<engine::Node>> list;
  engine::Ref<Probe> viaSetter;
  int setterCalls = 0;
  bool refsSetInAwake = false;
  void Awake() override { refsSetInAwake = static_cast<bool>(probe) && static_cast<bool>(target); }
};

// Stands in for the UI's layout rectangle.
class TestRect : public engine::Component {
 public:
  glm::vec2 size{0.f};
};

// Registers the types above (and "RectTransform") with the component registry.
void RegisterTestTypes();

}  // namespace restest
