/*
 * Swaps the held ad configuration for the one at a path.
 */
#include "ads/TableManager.h"

#include "engine/core/Resources.h"

void TableManager::SetAdCfgPath(const std::string& path) {
  // The leading :: names the type, which the member AdCfg hides here.
  AdCfg = path.empty() ? nullptr : engine::Resources::Load<::AdCfg>(path);
}
