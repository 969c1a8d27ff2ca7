/*
 * Supplies the event list shared by the test components, and the registration through which prefab
 * and scene files can name those components and their fields.
 */
#include "TestTypes.h"

#include "engine/core/ComponentRegistry.h"

namespace restest {

std::vector<std::string>& Events() {
  // One list for the whole process, made on first use; the fixture clears it before each test.
  static std::vector<std::string> events;
  return events;
}

void RegisterTestTypes() {
  using engine::ComponentRegistry;
  auto& registry = ComponentRegistry::Instance();
  registry.Register<Probe>("Probe").Field("label", &Probe::label).Field("count", &Probe::count).Field("tint", &Probe::tint).Field("mode", &Probe::mode);
  registry.Register<LoudProbe>("LoudProbe").Base("Probe").Field("volume", &LoudProbe::volume);
  registry.Register<Linker>("Linker")
      .Field("target", &Linker::target)
      .Field("probe", &Linker::probe)
      .Field("anyProbe", &Linker::anyProbe)
      .Field("list", &Linker::list)
      .Setter<engine::Ref<Probe>>("viaSetter", [](Linker& l, const engine::Ref<Probe>& p) {
        l.viaSetter = p;
        ++l.setterCalls;
      });
  // The name that a node's "rect" entry is looked up by.
  registry.Register<TestRect>("RectTransform").Field("size", &TestRect::size);
}

}  // namespace restest
