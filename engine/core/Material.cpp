/*
 * Builds a material from its JSON object and answers lookups of its named numbers and colours.
 * Decoding walks the top-level keys, sends colours through the shared field codec and throws a
 * LoadError at the first wrong type or unknown key, so a partly read material is never returned.
 * Keys that are absent leave the defaults of Material in place.
 */
#include "engine/core/Material.h"

#include "engine/core/ComponentRegistry.h"

namespace engine {

namespace {
// Lets the shared colour codec name the file and field in its errors.
class FileContext : public RefResolver {
 public:
  explicit FileContext(std::string file) : file_(std::move(file)) {}
  Node* ResolveNode(const std::string&) override { return nullptr; }
  // Runs the assignment at once, since Decode has no later pass in which to run it.
  void Defer(std::function<void()> assign) override { assign(); }
  std::string Where(const std::string& field) const override { return file_ + ": " + field; }

 private:
  std::string file_;
};
}  // namespace

float Material::GetFloat(const std::string& name, float fallback) const {
  auto it = floats_.find(name);
  // The fallback stands in only for a missing name; a stored 0 is returned as 0.
  return it == floats_.end() ? fallback : it->second;
}

glm::vec4 Material::GetColor(const std::string& name, const glm::vec4& fallback) const {
  auto it = colors_.find(name);
  return it == colors_.end() ? fallback : it->second;
}

std::shared_ptr<Material> AssetKind<Material>::Decode(const AssetSource& src) {
  const nlohmann::json j = nlohmann::json(src.Json());
  FileContext where(src.fileName);
  if (!j.is_object()) throw LoadError(src.fileName + ": expected a material object");
  auto m = std::make_shared<Material>(src.path);
  auto text = [&](const nlohmann::json& v, const std::string& field) {
    if (!v.is_string()) throw LoadError(where.Where(field) + ": expected a string");
    return v.get<std::string>();
  };
  auto object = [&](const nlohmann::json& v, const std::string& field) {
    if (!v.is_object()) throw LoadError(where.Where(field) + ": expected an object");
  };
  auto colour = [&](const nlohmann::json& v, const std::string& field) {
    glm::vec4 c;
    // A LoadError from the codec goes on unchanged, while other standard exceptions become a
    // LoadError that names the file and field, such as "colors.emission".
    try {
      FieldCodec<glm::vec4>::Read(v, c, where, field);
    } catch (const LoadError&) {
      throw;
    } catch (const std::exception& e) {
      throw LoadError(where.Where(field) + ": " + e.what());
    }
    return c;
  };
  for (auto& [key, value] : j.items()) {
    if (key == "color") {
      m->SetColor(colour(value, key));
    } else if (key == "shader") {
      m->SetShader(text(value, key));
    } else if (key == "texture") {
      m->SetTexture(text(value, key));
    } else if (key == "floats") {
      object(value, key);
      for (auto& [name, v] : value.items()) {
        // Integers pass as well as fractions, so 1 and 0.5 both load; a quoted "0.5" is rejected.
        if (!v.is_number()) throw LoadError(where.Where(key + "." + name) + ": expected a number");
        m->SetFloat(name, v.get<float>());
      }
    } else if (key == "colors") {
      object(value, key);
      // The overload with a name fills the map of named colours and leaves the main colour alone.
      for (auto& [name, v] : value.items()) m->SetColor(name, colour(v, key + "." + name));
    } else {
      throw LoadError(where.Where(key) + ": unknown field");
    }
  }
  return m;
}

}  // namespace engine
