/*
 * Generates one concrete store per table by filling in the hooks of the generic LocalModel: row
 * creation, key and class name.
 */
#pragma once
// One store per table, keyed by the row's ID.
#include <memory>
#include <string>

#include "tables/Bean/Beans.h"
#include "tables/LocalModel.h"

namespace LocalModels::ModelImpl {

// initialise() makes virtual calls, which reach these overrides from this constructor but would
// not from the base class's. Rows sharing an ID all stay in the list, while the index keeps the
// last one.
#define SF_DECLARE_MODEL_IMPL(Table)                                                                    \
  class Table##ModelImpl final : public LocalModel<Bean::Table, int> {                                   \
   public:                                                                                               \
    Table##ModelImpl() { initialise(); }                                                                 \
    std::unique_ptr<Bean::Table> GetBuilder() override { return std::make_unique<Bean::Table>(); }       \
    int GetBeanKey(const Bean::Table& bean) const override { return bean.ID(); }                         \
    std::string ClassName() const override { return "LocalModels.ModelImpl." #Table "ModelImpl"; }       \
  };

SF_DECLARE_MODEL_IMPL(Level_Inf)
SF_DECLARE_MODEL_IMPL(Level_Map)
SF_DECLARE_MODEL_IMPL(Level_MapItem)
SF_DECLARE_MODEL_IMPL(Mat_Item)
SF_DECLARE_MODEL_IMPL(Mat_Map)

#undef SF_DECLARE_MODEL_IMPL

}  // namespace LocalModels::ModelImpl
