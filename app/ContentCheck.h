#pragma once
// The content check before any mode starts: every table (both game types' level tables and the
// material tables) decodes to its last byte with the values its readers expect, and every
// scene, layout, prefab and sound the game loads or names loads through the real loaders.
#include <string>

namespace stepfight {

// The first problem as one line naming the file, the row or node and field, and what is
// wrong; "" when the content is sound. Loaded assets stay in the resource cache.
std::string FindContentProblem();

// FindContentProblem, said through CannotStart when there is one (after `context`, which says
// what the content is, e.g. a theme set's name): 0, or CannotStart's code.
int CheckContent(const std::string& context = "");

}  // namespace stepfight
