/*
 * Passes the flush on to the engine's preference store, for Save or a direct caller.
 */
#include "framework/Manager/LocalStorageManager.h"

namespace Orvex::Manager {

void LocalStorageManager::SaveToDisk() { engine::Prefs::Save(); }

}  // namespace Orvex::Manager
