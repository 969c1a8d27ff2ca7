/*
 * Generates the table facades from one macro. Constructing a facade builds its store, which reads
 * and indexes the file before the constructor returns; lookups then forward to that store.
 */
#pragma once
// Table facades: each owns its store, loaded when the facade is created.
#include <memory>
#include <vector>

#include "tables/ModelImpl/ModelImpls.h"

namespace LocalModels::Model {

// Returned rows belong to the store, so pointers to them last only as long as the facade. An
// unknown id gives nullptr.
#define SF_DECLARE_MODEL(Table)                                                                      \
  class Table##Model {                                                                               \
   public:                                                                                           \
    Table##Model() : modelImpl(std::make_unique<ModelImpl::Table##ModelImpl>()) {}                   \
    const Bean::Table* GetElementById(int id) const { return modelImpl->GetElementById(id); }        \
    const std::vector<std::unique_ptr<Bean::Table>>& GetAllElements() const {                        \
      return modelImpl->GetAllElement();                                                             \
    }                                                                                                \
    std::unique_ptr<ModelImpl::Table##ModelImpl> modelImpl;                                          \
  };

// Each name is pasted into both a Bean row class and a ModelImpl store, so both must exist.
SF_DECLARE_MODEL(Level_Inf)
SF_DECLARE_MODEL(Level_Map)
SF_DECLARE_MODEL(Level_MapItem)
SF_DECLARE_MODEL(Mat_Item)
SF_DECLARE_MODEL(Mat_Map)

#undef SF_DECLARE_MODEL

}  // namespace LocalModels::Model
