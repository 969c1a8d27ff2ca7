/*
 * Hooks a button's click to SoundMgr at Start.
 */
#include "audio/SoundItem.h"

#include "audio/SoundMgr.h"
#include "engine/ui/Selectable.h"

void SoundItem::Start() {
  if (soundName.empty()) return;
  auto* button = GetComponent<engine::ui::Button>();
  if (button == nullptr) return;
  // Copies the name, so later changes to soundName don't affect clicks.
  button->onClick.AddListener([name = soundName] {
    if (SoundMgr* mgr = SoundMgr::Instance()) mgr->PlaySound_Path(name, 1.f);
  });
}
