#pragma once
// What the program shows first: the game's scene "Level" when it is installed, otherwise a
// preview (a camera, a light, a short track with a figure, and the framework's main panel).
namespace engine {
class App;
}
namespace stepfight {
void SetUpStartScene(engine::App& app);
}
