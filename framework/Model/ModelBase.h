#pragma once
// Base of the persistent models: each loads its record at Init and writes it back with Save,
// and may announce changes under text keys.
#include <string>

#include "framework/Extends/EventDispatcher.h"

namespace Orvex::Model {

class ModelBase : public Extends::EventDispatcher<std::string> {
 public:
  ~ModelBase() override = default;
  virtual void Init() = 0;
  virtual void Save() = 0;
};

}  // namespace Orvex::Model
